/*
 * Runs the settings notebook modally and feeds it a list of steps from inside its own message
 * loop. RunNotebook publishes a Run through g_pRun, starts a timer on a driver window and blocks
 * in WinDlgBox; the timer messages reach Tick, which starts at most one step per tick or gives the
 * run up. A second thread ends the process if a run outlives a hard time limit. InitWindowSystem
 * has to come first, since it creates the driver window, and then LoadProfile, which clears what
 * an earlier test left behind.
 */
#include "tests/notebook/notebook_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/globals.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"
#include "tests/support/testing.h"
#include "tests/support/window_driver.h"
#include "ui/notebook/notebook.h"

namespace nbtest {

namespace {

// Milliseconds per tick, so the 1500 ticks a step may wait come to about 15 seconds, well inside
// the hard limit.
constexpr ULONG msTick = 10;
// Ticks between two steps: the second one comes only after the loop has
// waited for input once, so what a step's input caused is handled first.
constexpr int cSettleTicks = 2;
// A step that is not ready after this many ticks has hung.
constexpr int cMaxWaitTicks = 1500;
// Kills a test whose message loop stopped turning altogether.
constexpr auto tHardLimit = std::chrono::seconds(120);

// ---- Hard watchdog

// Never destroyed: its thread waits on it until the process ends.
struct Watchdog {
    // Guards the fields below, which the test thread writes and the watchdog thread reads.
    std::mutex mutex;
    std::condition_variable cv;
    bool fArmed = false;
    std::chrono::steady_clock::time_point deadline;
    // The step started last, printed when time runs out.
    std::string what;
};
// Either thread may be the first to call this; a function-local static is initialised once even
// then.
Watchdog& TheWatchdog() {
    static Watchdog* pWatchdog = new Watchdog;
    return *pWatchdog;
}

// Sleeps without a limit while unarmed and until the deadline while armed. Every wake-up goes
// round the loop and reads both fields afresh, so spurious wake-ups do no harm.
void WatchdogThread() {
    Watchdog& dog = TheWatchdog();
    std::unique_lock lock(dog.mutex);
    for (;;) {
        if (!dog.fArmed) {
            dog.cv.wait(lock);
        } else if (dog.cv.wait_until(lock, dog.deadline) == std::cv_status::timeout && dog.fArmed &&
                   std::chrono::steady_clock::now() >= dog.deadline) {
            // A timeout alone does not get here: the run may have ended, or a new one moved the
            // deadline, while this thread was getting the mutex back.
            std::fprintf(stderr, "watchdog: the notebook hung at step \"%s\"\n", dog.what.c_str());
            // _Exit need not flush streams, so the message is pushed out first.
            std::fflush(stderr);
            // Skips destructors and exit handlers, which might wait for the thread that hangs.
            std::_Exit(3);
        }
    }
}

// The deadline covers a whole run, as starting a step does not move it. The notify makes the
// thread swap its unlimited wait for a timed one, or the reverse.
void ArmWatchdog(bool fArm) {
    Watchdog& dog = TheWatchdog();
    std::lock_guard lock(dog.mutex);
    dog.fArmed = fArm;
    dog.deadline = std::chrono::steady_clock::now() + tHardLimit;
    dog.cv.notify_all();
}

// Needs no notify: the thread reads the text only when the deadline has passed.
void NoteWatchdogStep(const std::string& what) {
    Watchdog& dog = TheWatchdog();
    std::lock_guard lock(dog.mutex);
    dog.what = what;
}

// ---- The step driver

struct Run {
    // Borrowed from the caller of RunNotebook, whose vector outlives the modal loop.
    const std::vector<Step>* pSteps = nullptr;
    // Index of the next step to start; size() once all have started, size() + 1 when the run was
    // abandoned.
    size_t iNext = 0;
    int cSettle = 0;
    // Ticks for which the next step has been found not ready.
    int cWaited = 0;
    int cAfterLast = 0;
};
// Points at a local of RunNotebook, and is null between runs.
Run* g_pRun = nullptr;
HWND g_hwndDriver = NULLHANDLE;

void Abandon(PCSZ pszWhy) {
    ADD_FAILURE() << pszWhy;
    // One past the finished state: Tick then does nothing more, and RunNotebook does not report a
    // second failure for the steps left out.
    g_pRun->iNext = g_pRun->pSteps->size() + 1;
    if (HWND hwndWarning = WarningDialog()) {
        WinDismissDlg(hwndWarning, PB_WARN_CANCEL);
    }
    if (HWND hwndBook = Notebook()) {
        // The value given here becomes the result of WinDlgBox, and so of RunNotebook.
        WinDismissDlg(hwndBook, DID_ERROR);
    }
}

// The checks run in a fixed order: finished, settling, unexpected warning, not ready, and only
// then the step itself.
void Tick() {
    Run& run = *g_pRun;
    const std::vector<Step>& steps = *run.pSteps;
    if (run.iNext >= steps.size()) {
        if (run.iNext == steps.size() && Notebook() && ++run.cAfterLast > cMaxWaitTicks) {
            Abandon("the notebook stayed open after the last step");
        }
        return;
    }
    // After a step at tick 10, ticks 11 and 12 count down from 2 to 0 and tick 13 is the first
    // that can start the next one.
    if (run.cSettle > 0) {
        --run.cSettle;
        return;
    }
    const Step& step = steps[run.iNext];
    // An unexpected warning fails the run at once, under the name of the step it would have
    // disturbed. The steps from AnswerWarning are let through.
    if (WarningDialog() && !step.answersWarning) {
        Abandon(("a warning showed before step: " + step.what).c_str());
        return;
    }
    if (step.ready && !step.ready()) {
        if (++run.cWaited > cMaxWaitTicks) {
            Abandon(("this step never became ready: " + step.what).c_str());
        }
        return;
    }
    run.cWaited = 0;
    run.cSettle = cSettleTicks;
    // Advanced before the action runs. If the action opens a modal loop, ticks enter this function
    // again from there, and would start the same step a second time.
    ++run.iNext;
    NoteWatchdogStep(step.what);
    // Failures inside the action are reported with the step's name.
    SCOPED_TRACE(step.what);
    // The action may run a modal loop of its own, in which later steps go on.
    std::function<void()> act = step.act;
    act();
}

// Whichever message loop is turning dispatches the timer message, so steps also go on inside a
// dialog that the notebook opens.
MRESULT DriverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER && g_pRun) {
        Tick();
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// LoadProfile deletes this whole folder, so XDG_CONFIG_HOME must name a place the tests may empty.
std::string ConfigDir() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    return std::string(pszConfig ? pszConfig : "") + "/tunedeck";
}

}  // namespace

void InitWindowSystem() {
    static bool fDone = false;
    if (fDone) {
        return;
    }
    fDone = true;
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    RegisterResources();
    WinRegisterClass(hab, "TDTestDriver", DriverProc, 0, 0);
    // A child of HWND_OBJECT never shows, but it gets messages, which is all the timer needs.
    g_hwndDriver = WinCreateWindow(HWND_OBJECT, "TDTestDriver", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 1,
                                   nullptr, nullptr);
    tdtest::AnswerFileDialogs();
    // With no answer queued the test fails, and the empty list cancels the dialog so that the run
    // can go on.
    tdtest::FileDlgs().whenNoneLeft = [] {
        ADD_FAILURE() << "a file dialog showed that the test did not expect";
        return std::vector<std::string>();
    };
    tdtest::AnswerBoxes();
    // Unlike file dialogs, a message box does not fail the test by itself; tests look at
    // MessageBoxesSeen.
    tdtest::Boxes().whenNoneLeft = [](ULONG) { return ULONG(MBID_OK); };
    std::thread(WatchdogThread).detach();
}

std::string ProfilePath() { return ConfigDir() + "/Tunedeck.INI"; }

// Writes through a handle of its own and closes it before LoadINI, so the program reads the values
// from disk. The ASSERTs leave only this function, not the test that called it.
void LoadProfile(const std::function<void(HINI)>& fill) {
    if (hINIFile) {
        PrfCloseProfile(hINIFile);
        hINIFile = NULLHANDLE;
    }
    // No key of an earlier test may survive, as tests also check that keys are missing.
    std::filesystem::remove_all(ConfigDir());
    HINI hini = PrfOpenProfile(hab, "Tunedeck.INI");
    ASSERT_NE(hini, NULLHANDLE);
    fill(hini);
    ASSERT_TRUE(PrfCloseProfile(hini));
    LoadINI();
    ASSERT_NE(hINIFile, NULLHANDLE);
    // Cleared last, so a test must queue its file answers after this call.
    tdtest::FileDlgs().answers.clear();
    tdtest::FileDlgs().shown.clear();
    tdtest::Boxes().shown.clear();
}

// Needs an open profile. The records of dialogs and boxes are kept, unlike in LoadProfile.
void ReloadProfile() {
    ASSERT_TRUE(PrfCloseProfile(hINIFile));
    hINIFile = NULLHANDLE;
    LoadINI();
}

void WriteULong(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG ul) {
    // Low byte first whatever the machine's byte order: 0x0102 is stored as 02 01 00 00.
    BYTE ab[4] = {BYTE(ul), BYTE(ul >> 8), BYTE(ul >> 16), BYTE(ul >> 24)};
    PrfWriteProfileData(hini, pszApp, pszKey, ab, sizeof ab);
}

void WritePlayer(HINI hini, int n, const PlayerDef& def) {
    std::string app = "Prog" + std::to_string(n);
    PrfWriteProfileString(hini, app.c_str(), "Program", def.player.c_str());
    PrfWriteProfileString(hini, app.c_str(), "Path", def.path.c_str());
    PrfWriteProfileString(hini, app.c_str(), "Params", def.params.c_str());
    WriteULong(hini, app.c_str(), "Options", 0);
    // The key is spelled this way in the profile; the tests read it back under the same name.
    PrfWriteProfileString(hini, app.c_str(), "Extentions", def.extensions.c_str());
}

Step Do(std::string what, std::function<void()> act) {
    return Step{std::move(what), nullptr, std::move(act)};
}

// ready is called again on each tick until it holds, so it should only look and change nothing.
Step When(std::string what, std::function<bool()> ready, std::function<void()> act) {
    return Step{std::move(what), std::move(ready), std::move(act)};
}

std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const std::vector<Step>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

ULONG RunNotebook(const std::vector<Step>& steps, HWND hwndOwner) {
    Run run;
    run.pSteps = &steps;
    g_pRun = &run;
    ArmWatchdog(true);
    // Started before WinDlgBox, which does not return until the dialog is dismissed.
    WinStartTimer(hab, g_hwndDriver, 1, msTick);
    ULONG ulResult = WinDlgBox(HWND_DESKTOP, hwndOwner, fnNoteBook, NULLHANDLE, DLG_NOTEBOOK, nullptr);
    WinStopTimer(hab, g_hwndDriver, 1);
    ArmWatchdog(false);
    // A tick still in the queue after the timer stopped finds null here instead of a Run that is
    // gone.
    g_pRun = nullptr;
    if (run.iNext < steps.size()) {
        ADD_FAILURE() << "the notebook closed before step: " << steps[run.iNext].what;
    }
    return ulResult;
}

// Also serves as the test for whether the notebook is open.
HWND Notebook() { return WinWindowFromID(HWND_DESKTOP, DLG_NOTEBOOK); }

HWND Page(int page) { return BookData1[page].FrameHwnd; }

HWND Ctl(int page, ULONG id) { return WinWindowFromID(Page(page), id); }

// PageId is read when the step runs, because steps are built before the notebook opens.
std::vector<Step> TurnTo(int page) {
    return {Do("turn to page " + std::to_string(page), [page] {
        WinSendDlgItemMsg(Notebook(), ID_NOTEBOOK, BKM_TURNTOPAGE,
                          MPFROMLONG(static_cast<ULONG>(BookData1[page].PageId)), nullptr);
    })};
}

std::vector<Step> Click(std::function<HWND()> hwnd, std::string what) {
    return {Do("click " + what, [hwnd] {
        // Looked up now for the same reason: the control does not exist yet when the step is
        // built.
        HWND hwndTarget = hwnd();
        ASSERT_NE(hwndTarget, NULLHANDLE);
        // Near the left edge: a check box takes clicks on its box and label
        // only, and a short label leaves the middle of a wide one empty.
        SWP swp{};
        WinQueryWindowPos(hwndTarget, &swp);
        // A control 200 wide is clicked at x = 8, one 10 wide at x = 5.
        LONG x = std::min<LONG>(swp.cx / 2, 8);
        PlatTestMouseDown(hwndTarget, 1, x, swp.cy / 2);
        PlatTestMouseUp(hwndTarget, 1, x, swp.cy / 2);
    })};
}

std::vector<Step> ClickCtl(int page, ULONG id) {
    return Click([page, id] { return Ctl(page, id); },
                 std::to_string(id) + " on page " + std::to_string(page));
}

std::vector<Step> CloseWithOK() {
    return Click([] { return WinWindowFromID(Notebook(), PB_NOTEBOOK_OK); }, "OK");
}

std::vector<Step> CloseWithEscape() {
    return {Do("press Escape", [] { PlatTestKey(Notebook(), VK_ESC, 0); })};
}

HWND WarningDialog() { return WinWindowFromID(HWND_DESKTOP, DLG_WARNING); }

// Makes two steps: one answers the warning, the other waits until it is gone. Without the second,
// the step that follows could find the warning still closing and be abandoned. Both carry
// answersWarning, as the warning may show while either is due.
std::vector<Step> AnswerWarning(std::string expectedPlayer, ULONG idButton) {
    Step step = When(
        "answer the warning about " + expectedPlayer, [] { return WarningDialog() != NULLHANDLE; },
        [expectedPlayer, idButton] {
            HWND hwndWarning = WarningDialog();
            EXPECT_EQ(Text(WinWindowFromID(hwndWarning, ST_WARN_PLAYER)), expectedPlayer);
            PlatTestClick(WinWindowFromID(hwndWarning, idButton));
        });
    step.answersWarning = true;
    Step gone = When(
        "the warning closes", [] { return WarningDialog() == NULLHANDLE; }, [] {});
    gone.answersWarning = true;
    return {step, gone};
}

std::string Text(HWND hwnd) { return tdtest::WindowText(hwnd); }

std::vector<std::string> ListItems(HWND hwndList) { return tdtest::ListItems(hwndList); }

LONG Selection(HWND hwndList) {
    // No selection comes back as 0xFFFF, which the cast to SHORT turns into -1.
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(hwndList, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
}

bool IsChecked(HWND hwndButton) {
    return SHORT1FROMMR(WinSendMsg(hwndButton, BM_QUERYCHECK, nullptr, nullptr)) == 1;
}

namespace {

int Lightness(ULONG argb) {
    // The plain mean of the three colour channels, with alpha ignored: pure red gives 255 / 3 =
    // 85.
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
}

}  // namespace

// Finds the box around all pixels that differ from the corner pixel, then measures ring, centre
// and inside within it. On an early return found stays false and the measurements keep their
// defaults, except perhaps page.
IndicatorLook LookOfIndicator(HWND hwndButton) {
    IndicatorLook look;
    const tdtest::Image image = tdtest::Grab(hwndButton);
    const LONG cx = image.cx, cy = image.cy;
    if (image.pixels.empty() || cx < cy) return look;
    const auto at = [&](LONG x, LONG y) { return Lightness(image.At(x, y)); };
    // The indicator is at most as wide as the control is high, and the text
    // starts right of it; a corner shows the background.
    look.page = at(0, 0);
    const LONG xLimit = cy - 2;
    // The bounds start inside out, so the first pixel found sets all four. With none found in a
    // control 20 high, x1 - x0 is -1 - 18 = -19 and the size check below fails.
    LONG x0 = xLimit, x1 = -1, y0 = cy, y1 = -1;
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < xLimit; ++x) {
            // Differences of up to 24 still count as background.
            if (std::abs(at(x, y) - look.page) <= 24) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // Both ends belong to the box, so a difference of 8 means 9 pixels.
    if (x1 - x0 < 8 || y1 - y0 < 8) return look;
    look.found = true;
    // Taking the darkest pixel along the four edges works for discs too, which touch their
    // bounding box only near the middle of each edge.
    for (LONG x = x0; x <= x1; ++x) look.ring = std::min({look.ring, at(x, y0), at(x, y1)});
    for (LONG y = y0; y <= y1; ++y) look.ring = std::min({look.ring, at(x0, y), at(x1, y)});
    const LONG xc = (x0 + x1) / 2, yc = (y0 + y1) / 2;
    for (LONG y = yc - 1; y <= yc + 1; ++y) {
        for (LONG x = xc - 1; x <= xc + 1; ++x) look.centre += at(x, y);
    }
    look.centre /= 9;
    // A box from x = 2 to x = 14 gives 12 / 2 - 2 = 4, so pixels up to 4 from its centre count.
    // The same circle is used for square boxes and leaves their corners out.
    const double rInside = (x1 - x0) / 2.0 - 2;
    for (LONG y = y0; y <= y1; ++y) {
        for (LONG x = x0; x <= x1; ++x) {
            if (std::hypot(x - (x0 + x1) / 2.0, y - (y0 + y1) / 2.0) > rInside) continue;
            ++look.cInside;
            // Each comparison adds 0 or 1; a lightness between 100 and 200 counts as neither.
            look.cLight += at(x, y) >= 200;
            look.cDark += at(x, y) <= 100;
        }
    }
    return look;
}

// GoogleTest finds this by argument-dependent lookup and uses it for PrintToString.
void PrintTo(const IndicatorLook& look, std::ostream* os) {
    *os << (look.found ? "" : "(none found) ") << "page " << look.page << ", ring " << look.ring
        << ", centre " << look.centre << ", inside " << look.cInside << " (light " << look.cLight << ", dark "
        << look.cDark << ")";
}

std::vector<Step> ExpectLegibleIndicators() {
    return {Do("the indicators are legible", [] {
        const struct {
            ULONG id;
            bool fRadio;
            bool fChecked;
        } controls[] = {
            {RB_NO_QUEUING, true, false},
            {RB_APPEND, true, true},
            {CB_AUTOPLAY, false, false},
            {CB_CONFIRM_DEL, false, true},
        };
        for (const auto& c : controls) {
            SCOPED_TRACE(testing::Message() << "control " << c.id);
            // The limits below depend on the state, so a wrong state stops the step before any
            // pixel is judged.
            ASSERT_EQ(IsChecked(Ctl(PAGE_GENERAL, c.id)), c.fChecked);
            const IndicatorLook look = LookOfIndicator(Ctl(PAGE_GENERAL, c.id));
            SCOPED_TRACE(testing::PrintToString(look));
            ASSERT_TRUE(look.found);
            EXPECT_LE(look.ring, look.page - 40) << "the ring does not show against the page";
            if (!c.fChecked) {
                EXPECT_EQ(look.cDark, 0) << "dark inside";
                // With 49 pixels inside, at least 49 * 4 / 5 = 39 must be light.
                EXPECT_GE(look.cLight, look.cInside * 4 / 5) << "not light inside";
            } else if (c.fRadio) {
                EXPECT_LE(look.centre, 100) << "no dark dot";
                EXPECT_GE(look.cLight, look.cInside / 4) << "not light around the dot";
            } else {
                // Counts dark pixels anywhere inside, since a check mark need not cross the
                // centre.
                EXPECT_GE(look.cDark, 6) << "no dark check mark";
                EXPECT_GE(look.cLight, look.cInside / 3) << "not light around the mark";
            }
        }
    })};
}

void QueueFileAnswer(std::vector<std::string> files) { tdtest::FileDlgs().answers.push_back(std::move(files)); }

std::vector<Step> WaitForFileDialogs() {
    return {When(
        "the file dialogs took their answers", [] { return FileAnswersLeft() == 0; }, [] {})};
}

std::string MakeProgram(const std::string& name) {
    std::string path = tdtest::WriteFile(tdtest::Scratch(name), "#!/bin/sh\n");
    // Adds the execute right, which a newly written file normally lacks.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

size_t FileAnswersLeft() { return tdtest::FileDlgs().answers.size(); }

// Refers to the live record, which later dialogs extend and LoadProfile empties; MessageBoxesSeen
// returns a copy.
const std::vector<FileDlgSeen>& FileDialogsSeen() { return tdtest::FileDlgs().shown; }

std::vector<MsgBoxSeen> MessageBoxesSeen() { return tdtest::Boxes().shown; }

std::string DescribePlayers() {
    std::string all;
    // Held for the whole walk, so that the list cannot change under it.
    LockPlayers();
    for (PROG_DATA* p = PlayersInfo; p; p = p->next) {
        all += std::string(p->pszPlayer) + "|" + p->pszPath + "|" + p->szParams + "|" +
               (p->pszExtentions ? p->pszExtentions : "(null)") + "\n";
    }
    UnlockPlayers();
    return all;
}

std::vector<std::string> PlayerNames() {
    std::vector<std::string> names;
    for (PROG_DATA* p = PlayersInfo; p; p = p->next) {
        names.emplace_back(p->pszPlayer);
    }
    return names;
}

}  // namespace nbtest
