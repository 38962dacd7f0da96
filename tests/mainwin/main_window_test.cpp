// The main window with a recording queue controller: its buttons, the open
// dialog, drops, deleting the current song's file, the background and
// closing.
#include "ui/main/main_window.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "player/launcher.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/mainwin/fake_controller.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_harness.h"
#include "tests/support/window_driver.h"
#include "ui/display/info_zone.h"
#include "ui/main/queue_display.h"

// Three calls of the layer are watched on their way: the release of file
// dialog lists; the drawing of part of a bitmap (only the background is
// drawn that way), whose rectangle shows what the window asked for even
// where the frame's border covers it on screen; and the default dialog
// procedure's WM_TRACKFRAME, which starts moving the window.
namespace {

// What one watched draw asked for. The values are copied, since the pointers passed in belong to
// the caller.
struct PartialDraw {
    RECTL src;
    POINTL dst;
};
// One WM_TRACKFRAME: the window it was meant for and the flags from its first parameter.
struct TrackFrame {
    HWND hwnd;
    ULONG flTrack;
};
// SetUp resets only this counter; a test that reads one of the two vectors below clears it first.
int g_cFreedLists = 0;
std::vector<PartialDraw> g_partialDraws;
std::vector<TrackFrame> g_trackFrames;

// Looks up the definition that comes after this program's own in the search order, so the layer
// has to be a shared library. The result is null when the symbol is not found, which SetUp checks
// before any test relies on it.
template <typename PFN>
PFN RealCall(const char* pszSymbol) {
    return reinterpret_cast<PFN>(dlsym(RTLD_NEXT, pszSymbol));
}

using PFNFREELIST = BOOL (*)(PAPSZ);
using PFNDRAWBITMAP = BOOL (*)(HPS, HBITMAP, const RECTL*, const POINTL*, LONG, LONG, ULONG);
// These are mangled C++ names, which spell out the parameter types: 18 is the length of the
// function's name and PPc means char**. If a signature in the layer changes, its string must
// change too, or the lookup gives null.
const PFNFREELIST pfnFreeList = RealCall<PFNFREELIST>("_Z18WinFreeFileDlgListPPc");
const PFNDRAWBITMAP pfnDrawBitmap = RealCall<PFNDRAWBITMAP>("_Z13WinDrawBitmapmmPK5RECTLPK6POINTLiij");
const PFNWP pfnDefDlgProc = RealCall<PFNWP>("_Z13WinDefDlgProcjjPvS_");

}  // namespace

// Has the layer's own signature and stands outside the unnamed namespace, so the window's calls
// arrive here first. It passes the list on, so it is still released.
BOOL WinFreeFileDlgList(PAPSZ papszFQFilename) {
    ++g_cFreedLists;
    return pfnFreeList(papszFQFilename);
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const POINTL* pptlDst, LONG clrFore,
                   LONG clrBack, ULONG fl) {
    // A draw without a source rectangle or a destination point is passed on but not recorded.
    if (prclSrc && pptlDst) g_partialDraws.push_back({*prclSrc, *pptlDst});
    return pfnDrawBitmap(hps, hbm, prclSrc, pptlDst, clrFore, clrBack, fl);
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Recorded before it is passed on, so the entry exists even while the default procedure is
    // still at work.
    if (msg == WM_TRACKFRAME) g_trackFrames.push_back({hwnd, LONGFROMMP(mp1)});
    return pfnDefDlgProc(hwnd, msg, mp1, mp2);
}

namespace {

using fakequeue::Calls;
using tdtest::Image;

constexpr ULONG kErrorStyle = MB_OK | MB_MOVEABLE;
constexpr ULONG kQuestionStyle = MB_YESNO | MB_MOVEABLE;

// The players' extension lists, as records of the settings store.
void SetPlayers(const std::vector<const char*>& lists) {
    // Replaces the players instead of adding to them; an empty vector leaves none, which TearDown
    // uses.
    ClearPlayers();
    for (const char* pszList : lists) AppendPlayer(NewPlayer("player", "/usr/bin", "", pszList));
}

// A path of exactly cch bytes.
std::string PathOfLength(size_t cch) {
    // The name is filled up with n, and the 4 is the length of ".mp3": with a folder part of 40
    // bytes, a cch of 260 gives 216 of them. cch must be at least the folder part plus 4, as the
    // unsigned subtraction would wrap otherwise. No file is created.
    std::string path = tdtest::Scratch("long/");
    path += std::string(cch - path.size() - 4, 'n') + ".mp3";
    return path;
}

// Walks the children from the top of the stacking order down. The right and top edges come out
// exclusive: the display at x 6 with width 313 gives xRight 319.
std::vector<RECTL> ChildRects(HWND hwnd) {
    std::vector<RECTL> rects;
    for (HWND hwndChild = WinQueryWindow(hwnd, QW_TOP); hwndChild;
         hwndChild = WinQueryWindow(hwndChild, QW_NEXT)) {
        SWP swp = {};
        WinQueryWindowPos(hwndChild, &swp);
        rects.push_back({swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy});
    }
    return rects;
}

// Shows the part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps to 0,
// so the whole path would be shown.
std::string TooLongText(const std::string& path) {
    return "The file name is too long to be queued:\n" + path.substr(path.rfind('/') + 1) +
           "\n(Move the file to a folder with a shorter path.)";
}

// The left and bottom edges belong to the rectangle, the right and top ones do not: {3, 3, 323,
// 107} holds x from 3 to 322.
bool Inside(const RECTL& r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// Checks that the window shows expected(x, y) inside its border, wherever
// no child window lies.
void ExpectBackground(HWND hwnd, const std::function<ULONG(LONG, LONG)>& expected) {
    const std::vector<RECTL> children = ChildRects(hwnd);
    const Image shown = tdtest::Grab(hwnd);
    int cWrong = 0;
    // The window is 326 by 110 with a border of 3, so its inside runs from 3 up to, but not
    // including, 323 and 107.
    for (LONG y = 3; y < 107; ++y) {
        for (LONG x = 3; x < 323; ++x) {
            if (std::any_of(children.begin(), children.end(), [x, y](const RECTL& r) { return Inside(r, x, y); }))
                continue;
            // The counter is touched only for a wrong pixel and only the first is reported, so a
            // wholly wrong background gives one failure instead of thousands.
            if (shown.At(x, y) != expected(x, y) && cWrong++ == 0) {
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << shown.At(x, y) << ", not "
                              << expected(x, y);
            }
        }
    }
}

// Loads the real main window for each test, with the queue controller, message boxes and file
// dialog replaced by recording ones. Tests act through clicks, keys, drops or messages, run the
// loop until something has been recorded, and then compare the records.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A null pointer here would otherwise be called as soon as the window draws or handles a
        // message.
        ASSERT_TRUE(pfnFreeList && pfnDrawBitmap && pfnDefDlgProc)
            << "the watched calls of the layer are not found";
        GenOptions.fNewAction = 1;
        GenOptions.fAutoPlay = 1;
        GenOptions.fConfirmDel = 1;
        GenOptions.fBMP_BG = 1;
        swpWinPos = SWP{};
        // The window writes its place to this profile when it closes, and closes the handle
        // itself.
        hINIFile = PrfOpenProfile(hab, "Tunedeck.INI");
        // Where the open dialog starts and where the Trash is: nothing
        // remembered, an empty home folder of the test's own (tests/
        // run_test.sh gives it one, without XDG_MUSIC_DIR and XDG_DATA_HOME)
        // and no music folder. The environment stays as it is: the
        // toolkit's threads read it.
        KeepLastFolder("");
        home_ = std::getenv("HOME");
        // Deletes everything under HOME before each test, so these tests must never run with a
        // real home folder.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        SharedHwnd = nullptr;
        fakequeue::Reset();
        tdtest::ResetBoxes();
        tdtest::ResetFileDlgLog();
        tdtest::ResetQuit();
        g_cFreedLists = 0;
        m_hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
        ASSERT_NE(m_hwndMain, NULLHANDLE);
        // Messages left over from loading are handled first and what they recorded is dropped, so
        // a test finds only its own calls.
        tdtest::Settle();
        Calls().clear();
    }
    void TearDown() override {
        // A test may have destroyed the window already, and one that closed it leaves the profile
        // handle null; both are checked so that nothing is released twice.
        if (WinIsWindow(hab, m_hwndMain)) WinDestroyWindow(m_hwndMain);
        if (hINIFile != NULLHANDLE) PrfCloseProfile(hINIFile);
        hINIFile = NULLHANDLE;
        SetPlayers({});
        fakequeue::Reset();
    }

    // The value of HOME, without a slash at the end; expected paths are built by appending to it.
    std::string home_;

    HWND Button(ULONG id) { return WinWindowFromID(m_hwndMain, id); }
    // The folder the open dialog starts in, from its initial name.
    std::string OpenDialogFolder() {
        // The reset also drops any file set to be chosen, so this dialog is cancelled and asking
        // for the folder does not change which one is remembered. An initial name of "/tmp/h/"
        // gives the folder "/tmp/h".
        tdtest::ResetFileDlgLog();
        Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
        const std::string full = tdtest::FileDlgLog().fullFile;
        return full.substr(0, full.rfind('/'));
    }
    // Clicks a button and runs the loop until pred holds.
    void Click(ULONG id, const std::function<bool()>& pred) {
        // pred should depend on something the click causes, as one that already holds ends the
        // wait early. Settle then handles what is still queued, so that unexpected extra effects
        // are recorded too. A failed ASSERT leaves only this helper, not the test that called it.
        HWND hwndButton = Button(id);
        ASSERT_NE(hwndButton, NULLHANDLE) << "button " << id;
        PlatTestClick(hwndButton);
        tdtest::RunLoopUntil(pred);
        tdtest::Settle();
    }
    // Clicks a button whose command first asks the controller something.
    void ClickAndWaitForController(ULONG id) {
        // Calls() must be empty beforehand, or the wait ends before the click has had any effect.
        Click(id, [] { return !Calls().empty(); });
    }

    static void ExpectAdds(const std::vector<std::string>& paths) {
        // The size is asserted first because the loop indexes Calls(). The order counts as well.
        ASSERT_EQ(Calls().size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(Calls()[i].cmd, ULONG(QCMD_ADD));
            EXPECT_TRUE(Calls()[i].fString);
            // An entry is the path with a quote in front and none behind it.
            EXPECT_EQ(Calls()[i].song, "\"" + paths[i]);
        }
    }

    // Presses the settings button and runs the loop until done holds. A
    // probe window of class pszProbeClass, with procedure pfnProbe, gets a
    // timer tick at every step of the test clock, also inside the
    // notebook's loop.
    void PressSettings(PCSZ pszProbeClass, PFNWP pfnProbe, const std::function<bool()>& done) {
        WinRegisterClass(hab, pszProbeClass, pfnProbe, 0, 0);
        HWND hwndProbe = WinCreateWindow(HWND_OBJECT, pszProbeClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE,
                                         HWND_BOTTOM, 1, nullptr, nullptr);
        // The timer runs on the test clock, which stands still unless it is moved; the thread
        // below moves it.
        WinStartTimer(hab, hwndProbe, 1, 1);
        std::atomic<bool> fStop{false};
        // The notebook runs its own message loop while the click is being handled, so this thread
        // cannot move the clock meanwhile. The helper thread adds 1 to it about every 5 real
        // milliseconds, which lets the probe's timer fire in there.
        std::thread clock([&fStop] {
            while (!fStop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                tdtest::SetClock(tdtest::Now() + 1);
            }
        });
        PlatTestClick(Button(PB_SETTINGS));
        tdtest::RunLoopUntil(done);
        // The thread uses fStop by reference, so it has to be joined before this function returns;
        // destroying a std::thread that was not joined would also end the program.
        fStop.store(true);
        clock.join();
        WinDestroyWindow(hwndProbe);
    }

    tdtest::Watchdog m_watchdog;
    HWND m_hwndMain = NULLHANDLE;
};

// SetUp zeroes swpWinPos, so place and size are both saved as 0. The window takes the place but
// must still come up at 326 by 110.
TEST_F(MainWindow, TakesTheSavedPlaceAndItsFixedSize) {
    SWP swp = {};
    ASSERT_TRUE(WinQueryWindowPos(m_hwndMain, &swp));
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
    EXPECT_EQ(swp.cx, 326);
    EXPECT_EQ(swp.cy, 110);
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    ASSERT_NE(hwndDisplay, NULLHANDLE);
    ASSERT_TRUE(WinQueryWindowPos(hwndDisplay, &swp));
    // The display ends at 6 + 313 = 319 and 42 + 62 = 104, inside the border's inner edges at 323
    // and 107.
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{6, 42, 313, 62}));
}

TEST_F(MainWindow, ButtonsSendTheirQueueCommands) {
    const std::pair<ULONG, ULONG> cases[] = {
        {PB_PREV, QCMD_PREV}, {PB_PLAY, QCMD_PLAY}, {PB_STOP, QCMD_STOP}, {PB_NEXT, QCMD_NEXT}};
    for (const auto& [id, cmd] : cases) {
        SCOPED_TRACE(testing::Message() << "button " << id);
        // Emptied in each round, because the wait in ClickAndWaitForController ends on the first
        // recorded call.
        Calls().clear();
        ClickAndWaitForController(id);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].hwnd, m_hwndMain);
        EXPECT_EQ(Calls()[0].cmd, cmd);
        // These commands come with a null string, not an empty one.
        EXPECT_FALSE(Calls()[0].fString);
    }
}

// The buttons show only bitmaps: each has a tool tip, and a screen reader
// names it.
TEST_F(MainWindow, ButtonsHaveToolTipsAndAccessibleNames) {
    using ::testing::HasSubstr;
    // The order matters, since the checks below pick tool tips by their index: 0 is Previous and 3
    // is Next.
    const std::pair<ULONG, const char*> buttons[] = {
        {PB_PREV, "Previous"}, {PB_PLAY, "Play"},         {PB_STOP, "Stop"}, {PB_NEXT, "Next"},
        {PB_DELETE, "Delete"}, {PB_SETTINGS, "Settings"}, {PB_OPEN, "Open"}, {PB_CLOSE, "Close"},
    };
    std::vector<std::string> toolTips;
    for (const auto& [id, pszName] : buttons) {
        SCOPED_TRACE(pszName);
        const std::optional<tdtest::Hint> hint = tdtest::ReadHint(Button(id));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->name, pszName);
        EXPECT_NE(hint->toolTip, "");
        EXPECT_EQ(hint->description, hint->toolTip);
        toolTips.push_back(hint->toolTip);
    }
    // The playing buttons name their keys.
    EXPECT_THAT(toolTips[0], HasSubstr("media key Previous"));
    EXPECT_THAT(toolTips[1], HasSubstr("media key Play"));
    EXPECT_THAT(toolTips[1], HasSubstr("P or media key Pause pauses and resumes"));
    EXPECT_THAT(toolTips[2], HasSubstr("media key Stop"));
    EXPECT_THAT(toolTips[3], HasSubstr("media key Next"));
    // std::unique compares neighbours only, so the texts are sorted first. That loses the order of
    // the buttons, so the checks by index have to come before it.
    std::sort(toolTips.begin(), toolTips.end());
    EXPECT_EQ(std::unique(toolTips.begin(), toolTips.end()), toolTips.end())
        << "two buttons share a tool tip";
}

TEST_F(MainWindow, HandsQueueMessagesToTheController) {
    const char* pszEntry = "\"/music/a song.mp3";
    // Sent, not posted: it is handled before the call returns and so is recorded ahead of the
    // song's end, which has to wait for the loop.
    WinSendMsg(m_hwndMain, WM_QUEUECMD, MPFROMP(pszEntry), MPFROMSHORT(QCMD_ADD));
    WinPostMsg(m_hwndMain, WM_SONGDONE, nullptr, nullptr);
    tdtest::RunLoopUntil([] { return Calls().size() == 2; });
    EXPECT_EQ(Calls()[0].hwnd, m_hwndMain);
    EXPECT_EQ(Calls()[0].cmd, ULONG(QCMD_ADD));
    EXPECT_EQ(Calls()[0].song, pszEntry);
    EXPECT_EQ(Calls()[1].hwnd, m_hwndMain);
    EXPECT_EQ(Calls()[1].cmd, ULONG(QCMD_ENDED));
}

// The queue commands that Calls() recorded, in order.
std::vector<ULONG> Commands() {
    std::vector<ULONG> cmds;
    for (const fakequeue::Call& call : Calls()) cmds.push_back(call.cmd);
    return cmds;
}

// A player that fails again stops the queue; a queue that the user stopped
// meanwhile stays as it is, since a Stop of a stopped queue empties it.
TEST_F(MainWindow, APlayerFailingStopsOnlyAQueueThatStillPlays) {
    const struct {
        ULONG ulStatus;
        bool fStops;
    } cases[] = {
        {QSTAT_PLAYING, true},
        {QSTAT_SWITCHING, true},
        {QSTAT_STOPPED, false},
        {QSTAT_EMPTY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ulStatus);
        // Reset sets the state back to empty, so the case's own state has to be set after it.
        fakequeue::Reset();
        fakequeue::SetState(c.ulStatus, FALSE);
        WinPostMsg(m_hwndMain, WM_PLAYERFAILING, nullptr, nullptr);
        // A song's end after it marks when the failure has been handled.
        WinPostMsg(m_hwndMain, WM_SONGDONE, nullptr, nullptr);
        // Both messages are posted to the same window and handled in order. Once QCMD_ENDED is
        // recorded, a QCMD_STOP either stands before it or will not come, so the cases that expect
        // none need no guessed delay.
        tdtest::RunLoopUntil([] {
            const std::vector<ULONG> cmds = Commands();
            return std::find(cmds.begin(), cmds.end(), ULONG(QCMD_ENDED)) != cmds.end();
        });
        const std::vector<ULONG> cmds = Commands();
        const bool fStopped = std::find(cmds.begin(), cmds.end(), ULONG(QCMD_STOP)) != cmds.end();
        EXPECT_EQ(fStopped, c.fStops);
    }
}

// What the desktop's media controls ask becomes the queue command that
// means it in the state the controller is in.
// The display shows the queue as the controller tells the main window, and
// the song's player once its launcher names it.
TEST_F(MainWindow, TheDisplayShowsWhatTheControllerAndTheLauncherTell) {
    // The window has to hand its own view to the controller when it loads; the fake only keeps the
    // pointer.
    ASSERT_EQ(fakequeue::View(), &DisplayView);
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    // Asks the display by a sent message, so the local struct is filled when the call returns. A
    // missing player becomes "?", which matches neither expected text.
    const auto shown = [hwndDisplay] {
        IZ_SHOWN izShown = {};
        WinSendMsg(hwndDisplay, WM_IZ_QUERYSHOWN, MPFROMP(&izShown), nullptr);
        return std::pair<LONG, std::string>(izShown.lSeconds, izShown.pszPlayer ? izShown.pszPlayer : "?");
    };
    // The posted message carries bare pointers and is handled later, so the texts are static and
    // stay valid until then.
    static const char szSong[] = "a song.mp3";
    static const char szPlayer[] = "fake player";
    WinPostMsg(m_hwndMain, WM_SONGPLAYER, MPFROMP(szSong), MPFROMP(szPlayer));
    tdtest::RunLoopUntil([&] { return shown().second == szPlayer; });
    EXPECT_EQ(shown().second, szPlayer);
    EXPECT_EQ(PlatTestRunningTimers(hwndDisplay), 1u) << "the time counts from the player's start";

    // Calls the display through the view, as the controller does; a null song means that nothing
    // plays, so the idle text returns and the clock's timer stops.
    fakequeue::View()->pfnSong(m_hwndMain, nullptr);
    EXPECT_EQ(shown().second, IZ_IDLE_CREDIT);
    EXPECT_EQ(PlatTestRunningTimers(hwndDisplay), 0u);
}

// QCMD_PAUSE is a toggle: it both pauses and resumes. The window must therefore look at the
// controller's state first, and a Pause for a song that is already paused must send nothing, or
// the song would play on.
TEST_F(MainWindow, MediaActionsBecomeTheQueueCommandsThatMeanThem) {
    struct Case {
        const char* name;
        ULONG status;
        BOOL paused;
        ULONG action;
        std::vector<ULONG> cmds;
    };
    const ULONG PLAYING = QSTAT_PLAYING, STOPPED = QSTAT_STOPPED, EMPTY = QSTAT_EMPTY;
    const Case cases[] = {
        {"Play while stopped plays", STOPPED, FALSE, MEDIA_PLAY, {QCMD_PLAY}},
        {"Play while paused goes on", PLAYING, TRUE, MEDIA_PLAY, {QCMD_PAUSE}},
        {"Play while playing", PLAYING, FALSE, MEDIA_PLAY, {QCMD_PLAY}},
        {"Pause while playing pauses", PLAYING, FALSE, MEDIA_PAUSE, {QCMD_PAUSE}},
        {"Pause while paused stays paused", PLAYING, TRUE, MEDIA_PAUSE, {}},
        {"Pause while stopped", STOPPED, FALSE, MEDIA_PAUSE, {}},
        {"PlayPause while playing pauses", PLAYING, FALSE, MEDIA_PLAYPAUSE, {QCMD_PAUSE}},
        {"PlayPause while paused goes on", PLAYING, TRUE, MEDIA_PLAYPAUSE, {QCMD_PAUSE}},
        {"PlayPause while stopped plays", STOPPED, FALSE, MEDIA_PLAYPAUSE, {QCMD_PLAY}},
        {"Stop while playing stops", PLAYING, FALSE, MEDIA_STOP, {QCMD_STOP}},
        {"Stop while switching stops", QSTAT_SWITCHING, FALSE, MEDIA_STOP, {QCMD_STOP}},
        {"Stop while stopped keeps the queue", STOPPED, FALSE, MEDIA_STOP, {}},
        {"Stop while empty", EMPTY, FALSE, MEDIA_STOP, {}},
        {"Next", PLAYING, FALSE, MEDIA_NEXT, {QCMD_NEXT}},
        {"Previous", STOPPED, FALSE, MEDIA_PREVIOUS, {QCMD_PREV}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakequeue::SetState(c.status, c.paused);
        Calls().clear();
        WinPostMsg(m_hwndMain, WM_MEDIACMD, MPFROMLONG(c.action), nullptr);
        // Some rows expect no command, so there is no call to wait for; the loop is run until it
        // is idle instead.
        tdtest::Settle();
        EXPECT_EQ(Commands(), c.cmds);
    }
}

// Keys the focused button does not take reach the window: P (either case)
// and the media keys; Space still presses the button.
TEST_F(MainWindow, ThePauseKeyAndTheMediaKeysWorkBesideTheFocusedButton) {
    fakequeue::SetState(QSTAT_PLAYING, FALSE);
    // The fake does not act on QCMD_PAUSE, so the state is still "playing, not paused" for the
    // second letter and for the media keys below.
    for (CHAR ch : {'p', 'P'}) {
        SCOPED_TRACE(ch);
        Calls().clear();
        PlatTestKey(Button(PB_NEXT), 0, ch);
        tdtest::RunLoopUntil([] { return !Calls().empty(); });
        tdtest::Settle();
        EXPECT_EQ(Commands(), std::vector<ULONG>{QCMD_PAUSE});
    }
    Calls().clear();
    // Space is for the button itself: it presses Next, and the window must not add a command of
    // its own.
    PlatTestKey(Button(PB_NEXT), VK_SPACE, 0);
    tdtest::RunLoopUntil([] { return !Calls().empty(); });
    tdtest::Settle();
    EXPECT_EQ(Commands(), std::vector<ULONG>{QCMD_NEXT});
    Calls().clear();
    // No call is expected, so the loop is only settled before looking.
    PlatTestKey(Button(PB_NEXT), 0, 'x');
    tdtest::Settle();
    EXPECT_TRUE(Calls().empty()) << "another key did something";

    // The Play key works as play/pause. In the state set above it gives QCMD_PAUSE, whereas the
    // desktop's MEDIA_PLAY gives QCMD_PLAY in the same state.
    const std::pair<USHORT, ULONG> mediaKeys[] = {{VK_MEDIA_PLAY, QCMD_PAUSE},
                                                  {VK_MEDIA_PAUSE, QCMD_PAUSE},
                                                  {VK_MEDIA_STOP, QCMD_STOP},
                                                  {VK_MEDIA_NEXT, QCMD_NEXT},
                                                  {VK_MEDIA_PREV, QCMD_PREV}};
    for (const auto& [vkey, cmd] : mediaKeys) {
        SCOPED_TRACE(vkey);
        Calls().clear();
        WinPostMsg(m_hwndMain, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, vkey));
        // The release is posted as well, and one command is expected in all, so the window must
        // act on the press alone.
        WinPostMsg(m_hwndMain, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_KEYUP, 1), MPFROM2SHORT(0, vkey));
        tdtest::Settle();
        EXPECT_EQ(Commands(), std::vector<ULONG>{cmd});
    }
}

TEST_F(MainWindow, EitherMouseButtonStartsMovingTheWindow) {
    // The display is a child window and gets the mouse press itself, yet the window to be moved
    // must be the main one.
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    // On the background between the buttons and the display, and on the display.
    const struct {
        HWND hwnd;
        ULONG button;
        LONG x, y;
    } cases[] = {{m_hwndMain, 1, 160, 32},
                 {m_hwndMain, 2, 160, 32},
                 {hwndDisplay, 1, 100, 30},
                 {hwndDisplay, 2, 100, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " on " << c.hwnd);
        // SetUp does not empty this list, and the wait below would end at once on an entry from an
        // earlier round.
        g_trackFrames.clear();
        PlatTestMouseDown(c.hwnd, c.button, c.x, c.y);
        PlatTestMouseUp(c.hwnd, c.button, c.x, c.y);
        tdtest::RunLoopUntil([] { return !g_trackFrames.empty(); });
        tdtest::Settle();
        // A press and release together may start one move only, also when the display passes the
        // press on.
        ASSERT_EQ(g_trackFrames.size(), 1u);
        EXPECT_EQ(g_trackFrames[0].hwnd, m_hwndMain);
        EXPECT_EQ(g_trackFrames[0].flTrack, ULONG(TF_MOVE));
    }
}

TEST_F(MainWindow, EscapeDoesNotDismissTheWindow) {
    // The cancel arrives in two ways: as the Escape key on a button and as the command that the
    // key stands for.
    PlatTestKey(Button(PB_PLAY), VK_ESC, 0);
    WinPostMsg(m_hwndMain, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, 0));
    tdtest::Settle();
    tdtest::Settle();
    // The style is checked because a dismissed dialog can be hidden and still exist as a window.
    EXPECT_TRUE(WinQueryWindowULong(m_hwndMain, QWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MainWindow, OpenDialogSelectionFollowsTheQueuingMode) {
    // Each also offers to choose a folder.
    const std::pair<ULONG, ULONG> cases[] = {{0, 0x10101}, {1, 0x10501}, {2, 0x10501}};
    for (const auto& [fNewAction, fl] : cases) {
        SCOPED_TRACE(testing::Message() << "fNewAction " << fNewAction);
        GenOptions.fNewAction = fNewAction;
        // Sets the count back to 0, so that the wait for 1 is for this round's dialog.
        tdtest::ResetFileDlgLog();
        Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
        EXPECT_EQ(tdtest::FileDlgLog().fl, fl);
        EXPECT_EQ(tdtest::FileDlgLog().title, "Select a song");
    }
    EXPECT_TRUE(Calls().empty()) << "cancelled dialogs queue nothing";
}

TEST_F(MainWindow, OpenDialogQueuesTheChosenFiles) {
    const std::string a = tdtest::WriteFile(tdtest::Scratch("music/one.mp3"), "1");
    const std::string b = tdtest::WriteFile(tdtest::Scratch("music/two tone.mp3"), "2");
    const std::string c = tdtest::WriteFile(tdtest::Scratch("music/three.wav"), "3");

    GenOptions.fNewAction = 0;
    // What the replaced dialog returns. It is set after a reset, which would drop it, and before
    // the click that opens the dialog.
    tdtest::FileDlgLog().choose = {a};
    Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
    ExpectAdds({a});
    // In mode 0 the one chosen file comes back without a list, so there is nothing to release.
    EXPECT_EQ(g_cFreedLists, 0);

    Calls().clear();
    tdtest::ResetFileDlgLog();
    GenOptions.fNewAction = 1;
    // Deliberately not in alphabetical order: the songs must be queued in the order in which the
    // dialog returns them.
    tdtest::FileDlgLog().choose = {b, a, c};
    Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
    ExpectAdds({b, a, c});
    EXPECT_EQ(g_cFreedLists, 1) << "the list of chosen files is released once";
    EXPECT_TRUE(tdtest::Boxes().shown.empty());
}

TEST_F(MainWindow, OpenDialogRefusesNamesTooLongForAnEntry) {
    // The two lengths on either side of the limit: CCHMAXPATH bytes still fit, one more does not.
    // Neither file exists, so it is the name alone that decides.
    const std::string fits = PathOfLength(CCHMAXPATH);
    const std::string tooLong = PathOfLength(CCHMAXPATH + 1);
    const std::string shortOne = tdtest::Scratch("short.mp3");

    // Mode 0 gets a single name from the dialog and mode 1 a list, so the check is needed on both
    // ways.
    for (ULONG fNewAction : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "fNewAction " << fNewAction);
        GenOptions.fNewAction = fNewAction;
        Calls().clear();
        tdtest::ResetBoxes();
        tdtest::ResetFileDlgLog();
        tdtest::FileDlgLog().choose = {tooLong};
        Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
        EXPECT_TRUE(Calls().empty());
        ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
        EXPECT_EQ(tdtest::Boxes().shown[0].caption, "Tunedeck: Error!");
        EXPECT_EQ(tdtest::Boxes().shown[0].style, kErrorStyle);
        EXPECT_EQ(tdtest::Boxes().shown[0].text, TooLongText(tooLong));
    }

    Calls().clear();
    tdtest::ResetBoxes();
    tdtest::ResetFileDlgLog();
    // The name that is too long stands in the middle: it must not stop the one after it, and it
    // brings a single box.
    tdtest::FileDlgLog().choose = {shortOne, tooLong, fits};
    Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
    ExpectAdds({shortOne, fits});
    EXPECT_EQ(tdtest::Boxes().shown.size(), 1u);
}

// The dialog shows a name that is not valid text changed (U+FFFD where it
// could not read it); the changed name would be another file, so such files
// are left out and named once, and the others are queued.
TEST_F(MainWindow, OpenDialogNamesFilesWhoseNamesAreNotValidText) {
    const std::string good = tdtest::WriteFile(tdtest::Scratch("music/good.mp3"), "1");
    // The three bytes are U+FFFD in UTF-8, the replacement sign the dialog would have put in. No
    // such file is written, as the name itself must cause the refusal.
    const std::string changed = tdtest::Scratch("music/bad\xEF\xBF\xBD.mp3");
    GenOptions.fNewAction = 1;
    struct Row {
        std::vector<std::string> choose;
        std::vector<std::string> queued;
    };
    // The first row checks that a valid name after the changed one is still queued; in the second
    // nothing is left to queue.
    for (const Row& row : {Row{{changed, good}, {good}}, Row{{changed}, {}}}) {
        SCOPED_TRACE(row.choose.size());
        Calls().clear();
        tdtest::ResetBoxes();
        tdtest::ResetFileDlgLog();
        tdtest::FileDlgLog().choose = row.choose;
        Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
        if (row.queued.empty()) {
            EXPECT_TRUE(Calls().empty());
        } else {
            ExpectAdds(row.queued);
        }
        ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
        EXPECT_EQ(tdtest::Boxes().shown[0].caption, "Tunedeck: Error!");
        EXPECT_EQ(tdtest::Boxes().shown[0].text,
                  "The name of this file is not valid text, so it cannot be opened from the dialog:\n" +
                      changed + "\nDrop the file on the window instead.");
    }
}

// The open dialog starts in the songs' folder and offers named filters: the
// songs (every player's patterns, each once, and the lists'), the lists, and
// every file.
TEST_F(MainWindow, TheOpenDialogOffersNamedFilters) {
    const std::string folder = home_ + "/";
    const std::string lists = "*.M3U;*.M3U8;*.PLS";
    // Patterns keep the order in which they first appear. In the second row *.MP3 and *.OGG come
    // from both players but are listed once, followed by *.FLAC. Players with an empty list add
    // nothing, not even a stray semicolon.
    const struct {
        std::vector<const char*> lists;
        std::string songs;
    } cases[] = {
        {{"*.MP3;", "*.OGG;*.WAV;"}, "*.MP3;*.OGG;*.WAV;" + lists},
        {{"*.MP3;*.OGG;", "*.MP3;*.OGG;*.FLAC;"}, "*.MP3;*.OGG;*.FLAC;" + lists},
        {{"*.MP3;"}, "*.MP3;" + lists},
        {{}, lists},
        {{"", ""}, lists},
        {{"", "*.FLAC;", ""}, "*.FLAC;" + lists},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "songs " << c.songs);
        SetPlayers(c.lists);
        tdtest::ResetFileDlgLog();
        Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
        // The initial name is the folder with a slash and no file name after it.
        EXPECT_EQ(tdtest::FileDlgLog().fullFile, folder);
        EXPECT_EQ(tdtest::FileDlgLog().filters,
                  (std::vector<std::string>{"Songs (" + c.songs + ")", "Song lists (" + lists + ")",
                                            "All files (*)"}));
    }
}

// Goes through the sources of the start folder in turn, from the weakest to the strongest: home,
// the user's music folder, then the folder last used. The steps build on each other, so their
// order matters.
TEST_F(MainWindow, TheOpenDialogStartsWhereTheSongsAre) {
    const std::string songs = home_ + "/Songs";
    const std::string player = tdtest::Scratch("player");
    for (const std::string& dir : {songs, player}) std::filesystem::create_directories(dir);
    // A player's folder is the current one while a song plays.
    ASSERT_EQ(chdir(player.c_str()), 0);

    EXPECT_EQ(OpenDialogFolder(), home_) << "no music folder: the home folder";
    // Written while the window is open: the list has to be read again when the dialog opens, and
    // $HOME in it replaced by the home folder.
    tdtest::WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n");
    EXPECT_EQ(OpenDialogFolder(), songs) << "the music folder of the user's folder list";

    const std::string chosen = tdtest::WriteFile(tdtest::Scratch("chosen/one.wav"), "1");
    tdtest::ResetFileDlgLog();
    tdtest::FileDlgLog().choose = {chosen};
    Click(PB_OPEN, [] { return tdtest::FileDlgLog().count == 1; });
    EXPECT_EQ(OpenDialogFolder(), tdtest::Scratch("chosen")) << "the folder of the song last opened";

    const std::string dropped = tdtest::WriteFile(tdtest::Scratch("dropped/two.wav"), "2");
    PCSZ paths[] = {dropped.c_str()};
    ASSERT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 1));
    tdtest::Settle();
    EXPECT_EQ(OpenDialogFolder(), tdtest::Scratch("dropped")) << "the folder of the song last dropped";

    // The remembered folder vanishes, and the next choice must be the music folder rather than the
    // home folder.
    std::filesystem::remove_all(tdtest::Scratch("dropped"));
    EXPECT_EQ(OpenDialogFolder(), songs) << "a remembered folder that is gone";
    // Leaves the player's folder again, since the working folder belongs to the whole process.
    ASSERT_EQ(chdir(std::getenv("TD_TEST_TMP")), 0);
}

// XDG_MUSIC_DIR comes before the user's folder list. This process's
// environment is not changed while the toolkit's threads read it, so the
// test runs again in a process of its own that starts with the variable.
TEST_F(MainWindow, TheMusicFolderOfTheEnvironmentComesBeforeTheList) {
    const std::string music = home_ + "/Music";
    // True in the first run only. The second process has the variable, skips this block and does
    // the real check below.
    if (!std::getenv("XDG_MUSIC_DIR")) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The link leads to the running test program itself, wherever it was started from.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // Names this one test, so the second process does not run the whole suite.
        const std::string filter =
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        tdtest::ChildSetup setup;
        setup.env = {{"XDG_MUSIC_DIR", music}};
        const tdtest::Exit run = tdtest::Run({self, filter}, setup, std::chrono::seconds(60));
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        // gtest also exits with 0 when a filter matches nothing, so the exit code alone would not
        // show that the test ran.
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        return;
    }
    const std::string songs = home_ + "/Songs";
    // Both folders exist, so it is the order of precedence that decides and not a missing folder.
    for (const std::string& dir : {music, songs}) std::filesystem::create_directories(dir);
    tdtest::WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n");
    EXPECT_EQ(OpenDialogFolder(), music);
}

TEST_F(MainWindow, DropQueuesTheFilesAsTheQueuingModeSays) {
    const std::string a = tdtest::WriteFile(tdtest::Scratch("drop/a.mp3"), "a");
    const std::string b = tdtest::WriteFile(tdtest::Scratch("drop/b b.mp3"), "b");
    const std::string c = tdtest::WriteFile(tdtest::Scratch("drop/c.ogg"), "c");
    PCSZ paths[] = {a.c_str(), b.c_str(), c.c_str()};
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);

    // In each row all three files are expected, in the order dropped: unlike the open dialog, a
    // drop is not limited by the mode. The last two rows drop on the display, which has to count
    // as the main window.
    const struct {
        ULONG fNewAction;
        HWND hwndTarget;
        std::vector<std::string> queued;
    } cases[] = {
        {0, m_hwndMain, {a, b, c}},  {1, m_hwndMain, {a, b, c}},  {2, m_hwndMain, {a, b, c}},
        {0, hwndDisplay, {a, b, c}}, {1, hwndDisplay, {a, b, c}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << "fNewAction " << cs.fNewAction << " on " << cs.hwndTarget);
        GenOptions.fNewAction = cs.fNewAction;
        Calls().clear();
        EXPECT_TRUE(PlatTestDropFiles(cs.hwndTarget, paths, 3));
        const size_t n = cs.queued.size();
        // Waits for at least n calls; Settle then lets any surplus arrive, which the size check in
        // ExpectAdds would report.
        tdtest::RunLoopUntil([n] { return Calls().size() >= n; });
        tdtest::Settle();
        ExpectAdds(cs.queued);
    }
}

// A dropped folder stands for the songs in it, a dropped list for its
// entries; what was left out is said once.
TEST_F(MainWindow, DropQueuesFoldersAndListsAsTheSongsTheyHold) {
    // The players' patterns decide which files of a folder are songs, so cover.jpg is left out.
    // They are in capitals and still have to match the lower-case names.
    SetPlayers({"*.MP3;*.OGG;"});
    const std::string album = tdtest::Scratch("album");
    for (const char* name : {"Track 10.mp3", "Track 9.ogg", "cover.jpg", "CD2/01.mp3"})
        tdtest::WriteFile(album + "/" + name, "x");
    // The # lines are no entries. The relative one is taken from the list's own folder, the
    // absolute one stays as it is, and the two web addresses are dropped. The listed files do not
    // exist, so entries are queued without looking for them.
    const std::string list = tdtest::WriteFile(tdtest::Scratch("lists/mix.m3u8"),
                                               "#EXTM3U\n#EXTINF:1,x\nsub/a.mp3\nhttp://radio.example/x.mp3\n"
                                               "https://radio.example/y.mp3\n/abs/b.ogg\n");
    PCSZ paths[] = {album.c_str(), list.c_str()};
    GenOptions.fNewAction = 1;
    EXPECT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 2));
    // Three songs of the folder and two of the list make 5 calls, and the box has to have been
    // shown as well.
    tdtest::RunLoopUntil([] { return Calls().size() >= 5 && !tdtest::Boxes().shown.empty(); });
    tdtest::Settle();
    // The subfolder's song comes first, and numbers within names are compared by value, so Track 9
    // stands before Track 10.
    ExpectAdds({album + "/CD2/01.mp3", album + "/Track 9.ogg", album + "/Track 10.mp3",
                tdtest::Scratch("lists/sub/a.mp3"), "/abs/b.ogg"});
    ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
    EXPECT_EQ(tdtest::Boxes().shown[0].text,
              "2 entries of the song lists were left out: they are web addresses, not files on this "
              "computer. Tunedeck queues only files.");
}

TEST_F(MainWindow, DropRefusesNamesTooLongForAnEntry) {
    const std::string fits = PathOfLength(CCHMAXPATH);
    const std::string tooLong = PathOfLength(CCHMAXPATH + 1);
    // The refused name comes first, so queuing has to go on after it.
    PCSZ paths[] = {tooLong.c_str(), fits.c_str()};
    EXPECT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 2));
    tdtest::RunLoopUntil([] { return !Calls().empty(); });
    tdtest::Settle();
    ExpectAdds({fits});
    ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
    EXPECT_EQ(tdtest::Boxes().shown[0].caption, "Tunedeck: Error!");
    EXPECT_EQ(tdtest::Boxes().shown[0].text, TooLongText(tooLong));
}

TEST_F(MainWindow, DeleteAsksAsConfiguredAndReportsFailures) {
    // One row for each way a delete can go: answers feeds the boxes, boxes lists what must be
    // shown, and fDeleted says whether the file ends up in the Trash. Of the values tried for
    // fConfirmDel, only 1 brings the question; 0 and 2 delete without asking.
    const struct {
        const char* name;
        bool fSong;
        bool fFileExists;
        ULONG fConfirmDel;
        std::deque<ULONG> answers;
        std::vector<tdtest::ShownBox> boxes;
        bool fDeleted;
    } cases[] = {
        {"no song",
         false,
         true,
         1,
         {},
         {{"Like DUH!!\nThere is no file to delete!", "Tunedeck: Error!", kErrorStyle}},
         false},
        {"asked, no",
         true,
         true,
         1,
         {MBID_NO},
         {{"Delete the song!\nmy song.mp3\nAre you sure?", "Tunedeck: Warning!", kQuestionStyle}},
         false},
        {"asked, yes",
         true,
         true,
         1,
         {MBID_YES},
         {{"Delete the song!\nmy song.mp3\nAre you sure?", "Tunedeck: Warning!", kQuestionStyle}},
         true},
        {"not asked (2)", true, true, 2, {}, {}, true},
        {"not asked (0)", true, true, 0, {}, {}, true},
        {"file gone",
         true,
         false,
         0,
         {},
         {{"Unable to delete, delete error = 2..\n(Have you deleted the file already?)", "Tunedeck: Error!",
           kErrorStyle}},
         false},
    };
    const std::string path = tdtest::Scratch("del/my song.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path and some leave the file behind, so each starts by removing it.
        std::filesystem::remove(path);
        if (c.fFileExists) tdtest::WriteFile(path, "music");
        // The temporary string lasts until the end of this statement, which is enough because the
        // fake keeps a copy.
        fakequeue::SetCurrent(c.fSong ? ("\"" + path).c_str() : nullptr);
        GenOptions.fConfirmDel = c.fConfirmDel;
        tdtest::ResetBoxes();
        tdtest::Boxes().answers = c.answers;
        Calls().clear();

        ClickAndWaitForController(PB_DELETE);
        // Deleting concerns the file alone: the window may ask for the current song but must send
        // no command that changes the queue.
        ASSERT_EQ(Calls().size(), 1u) << "the queue is only asked, never changed";
        EXPECT_EQ(Calls()[0].cmd, ULONG(QCMD_CURRENT));
        ASSERT_EQ(tdtest::Boxes().shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(tdtest::Boxes().shown[i].text, c.boxes[i].text);
            EXPECT_EQ(tdtest::Boxes().shown[i].caption, c.boxes[i].caption);
            EXPECT_EQ(tdtest::Boxes().shown[i].style, c.boxes[i].style);
        }
        // For "asked, no" this is true && !false, so the file must still be there. For "file gone"
        // the first part is false, and no file may have appeared.
        EXPECT_EQ(std::filesystem::exists(path), c.fFileExists && !c.fDeleted);
        if (c.fDeleted) {
            // In the Trash, where the user can get it back.
            const std::string trash = home_ + "/.local/share/Trash";
            EXPECT_EQ(tdtest::ReadFile(trash + "/files/my song.mp3"), "music");
            // Beside the file itself the Trash keeps a record of where it came from, with the path
            // percent-encoded: the space in "my song.mp3" becomes %20.
            const std::string info = tdtest::ReadFile(trash + "/info/my song.mp3.trashinfo");
            EXPECT_NE(info.find("\nPath=" + tdtest::Scratch("del/my%20song.mp3") + "\n"), std::string::npos);
            // The next row trashes a file of the same name, which could not get the plain name
            // while this one is there.
            std::filesystem::remove_all(trash);
        }
    }
}

// Where no trash can take the song, the user may still delete it outright.
TEST_F(MainWindow, DeleteWithoutATrashAsksBeforeDeletingForGood) {
    const std::string path = tdtest::Scratch("del/my song.mp3");
    // A file where the data folder would be.
    tdtest::WriteFile(home_ + "/.local/share", "");
    // This question must appear although fConfirmDel is 0 below: that option covers the move to
    // the Trash, not a delete that cannot be undone.
    const tdtest::ShownBox question = {
        "The song cannot be moved to the Trash:\nmy song.mp3\nDelete it for good?", "Tunedeck: Warning!",
        kQuestionStyle};
    // No comes first and keeps the file; it is written anew in each round, so Yes starts from the
    // same situation.
    for (const ULONG answer : {ULONG(MBID_NO), ULONG(MBID_YES)}) {
        SCOPED_TRACE(answer == MBID_YES ? "yes" : "no");
        tdtest::WriteFile(path, "music");
        fakequeue::SetCurrent(("\"" + path).c_str());
        GenOptions.fConfirmDel = 0;
        tdtest::ResetBoxes();
        tdtest::Boxes().answers = {answer};
        Calls().clear();
        ClickAndWaitForController(PB_DELETE);
        ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
        EXPECT_EQ(tdtest::Boxes().shown[0].text, question.text);
        EXPECT_EQ(tdtest::Boxes().shown[0].caption, question.caption);
        EXPECT_EQ(tdtest::Boxes().shown[0].style, question.style);
        EXPECT_EQ(std::filesystem::exists(path), answer == MBID_NO);
        EXPECT_FALSE(std::filesystem::exists(tdtest::Scratch("files"))) << "nothing lands in the current folder";
    }
}

// Guards against working with the controller's own string after the question: the path has to be
// copied before the box opens.
TEST_F(MainWindow, DeleteWorksOnTheSongAsItWasWhenAsked) {
    const std::string path = tdtest::WriteFile(tdtest::Scratch("del/first.mp3"), "1");
    const std::string other = tdtest::WriteFile(tdtest::Scratch("del/second.mp3"), "2");
    fakequeue::SetCurrent(("\"" + path).c_str());
    GenOptions.fConfirmDel = 1;
    tdtest::Boxes().answers = {MBID_YES};
    // The queue moves on while the question is open.
    tdtest::Boxes().onShow = [&other] { fakequeue::SetCurrent(("\"" + other).c_str()); };

    // While the box is up, onShow makes the fake overwrite and free the string that the window was
    // given. The delete must still hit first.mp3, the file named in the question, and not the song
    // that is current by then.
    ClickAndWaitForController(PB_DELETE);
    EXPECT_EQ(tdtest::Boxes().shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(MainWindow, DeleteOfAFileAPlayerHoldsReportsTheLock) {
    const std::string song = tdtest::WriteFile(tdtest::Scratch("held/song.mp3"), "music");
    const char* pszQueue = "\\QUEUES\\MAINWIN_TEST.QUE";
    HQUEUE hq = 0;
    // Created before the session starts, because the session is told to report its end to this
    // queue by name.
    ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, pszQueue), NO_ERROR);

    // The player's switches in an environment of its own ("NAME=value\0...\0\0").
    std::string environment = "FAKE_PLAYER_OPEN=1";
    // Each setting ends with its own zero byte, added by hand. The second zero that closes the
    // block is the terminator that c_str() supplies.
    environment += '\0';
    environment += "FAKE_PLAYER_LOG=" + tdtest::Scratch("held/player.log");
    environment += '\0';
    // The argument list ends with a null pointer.
    PCSZ args[] = {song.c_str(), nullptr};
    STARTDATA sd = {};
    sd.Length = sizeof sd;
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = SSF_FGBG_BACK;
    sd.PgmName = FAKE_PLAYER_PATH;
    sd.PgmArgs = args;
    sd.TermQ = pszQueue;
    sd.Environment = environment.c_str();
    sd.PgmControl = SSF_CONTROL_INVISIBLE;
    ULONG idSession = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&sd, &idSession, &pid), NO_ERROR);
    // The session has started before the player has opened the song; a delete in that gap would
    // find no lock, so the test waits until the file is held.
    ASSERT_TRUE(tdtest::WaitUntil([&] { return tdtest::HoldsOpen(static_cast<long>(pid), song); }));

    fakequeue::SetCurrent(("\"" + song).c_str());
    GenOptions.fConfirmDel = 0;
    ClickAndWaitForController(PB_DELETE);
    ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
    EXPECT_EQ(tdtest::Boxes().shown[0].text, "Unable to delete, file is locked..\n(Common for MP3 players!)");
    EXPECT_EQ(tdtest::Boxes().shown[0].caption, "Tunedeck: Error!");
    EXPECT_EQ(tdtest::Boxes().shown[0].style, kErrorStyle);
    // A song that a player holds must stay where it is, not even be moved to the Trash.
    EXPECT_TRUE(std::filesystem::exists(song));

    DosStopSession(STOP_SESSION_SPECIFIED, idSession);
    REQUESTDATA request = {};
    ULONG cb = 0;
    PVOID pv = nullptr;
    BYTE bPriority = 0;
    // Waits until the end of the session is reported, so the second delete does not race with a
    // player that still holds the song. The report comes with a memory block that the reader has
    // to free.
    ASSERT_EQ(DosReadQueue(hq, &request, &cb, &pv, 0, DCWW_WAIT, &bPriority, 0), NO_ERROR);
    DosFreeMem(pv);
    DosCloseQueue(hq);

    // Once the player is gone the same delete goes through, silently.
    tdtest::ResetBoxes();
    Calls().clear();
    ClickAndWaitForController(PB_DELETE);
    EXPECT_TRUE(tdtest::Boxes().shown.empty());
    EXPECT_FALSE(std::filesystem::exists(song));
}

// Repaints parts of the window and checks each twice: by the rectangle passed to the watched draw,
// and by the pixels on screen.
TEST_F(MainWindow, BackgroundBitmapStaysInsideTheBorder) {
    const Image bmp = tdtest::ResourceImage(BMP_BACKGROUND);
    // Each pixel is drawn at its own coordinates, so the bitmap has to reach the inner right and
    // top edges, 323 and 107.
    ASSERT_GE(bmp.cx, 323);
    ASSERT_GE(bmp.cy, 107);
    const std::vector<RECTL> children = ChildRects(m_hwndMain);
    const RECTL inner = {3, 3, 323, 107};

    // Two of these lie wholly on the border and must cause no draw. {0, 20, 40, 41} is cut to {3,
    // 20, 40, 41}, and {300, 100, 326, 110} to {300, 100, 323, 107}.
    const RECTL updates[] = {
        {0, 0, 326, 110},                       // the whole window
        {0, 0, 3, 110},                         // only the left border strip
        {0, 107, 326, 110},   {0, 20, 40, 41},  // across the left border
        {300, 100, 326, 110},
    };
    for (const RECTL& update : updates) {
        SCOPED_TRACE(testing::Message() << "update " << update.xLeft << "," << update.yBottom << ","
                                        << update.xRight << "," << update.yTop);
        // The part of the update inside the border. For the left strip both xLeft and xRight
        // become 3, so it is empty and fDrawn is false.
        const RECTL drawn = {std::max(update.xLeft, inner.xLeft), std::max(update.yBottom, inner.yBottom),
                             std::min(update.xRight, inner.xRight), std::min(update.yTop, inner.yTop)};
        const bool fDrawn = drawn.xLeft < drawn.xRight && drawn.yBottom < drawn.yTop;
        // Painted pink first, so that a pixel which was not redrawn can be told from the bitmap;
        // the grab after it records what must stay.
        tdtest::Fill(m_hwndMain, CLR_PINK);
        const Image before = tdtest::Grab(m_hwndMain);
        g_partialDraws.clear();
        WinInvalidateRect(m_hwndMain, &update, FALSE);
        tdtest::Settle();

        ASSERT_EQ(g_partialDraws.size(), fDrawn ? 1u : 0u);
        if (fDrawn) {
            const PartialDraw& d = g_partialDraws[0];
            // The source rectangle and the destination start at the same point; a shift between
            // them would move the picture with each partial repaint.
            EXPECT_EQ((std::vector<LONG>{d.src.xLeft, d.src.yBottom, d.src.xRight, d.src.yTop}),
                      (std::vector<LONG>{drawn.xLeft, drawn.yBottom, drawn.xRight, drawn.yTop}));
            EXPECT_EQ(d.dst.x, drawn.xLeft);
            EXPECT_EQ(d.dst.y, drawn.yBottom);
        }

        // On screen: the bitmap's pixels in place, the rest as it was.
        const Image after = tdtest::Grab(m_hwndMain);
        int cWrong = 0;
        for (LONG y = 0; y < after.cy; ++y) {
            for (LONG x = 0; x < after.cx; ++x) {
                // The child windows paint themselves, so their pixels say nothing about the
                // background.
                if (std::any_of(children.begin(), children.end(),
                                [x, y](const RECTL& r) { return Inside(r, x, y); }))
                    continue;
                const ULONG expected = fDrawn && Inside(drawn, x, y) ? bmp.At(x, y) : before.At(x, y);
                if (after.At(x, y) != expected && cWrong++ == 0) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << after.At(x, y)
                                  << ", not " << expected;
                }
            }
        }
    }
}

TEST_F(MainWindow, PlainBackgroundUnlessTheOptionIsExactlyOne) {
    // The value 1 is covered by the bitmap test above, as SetUp sets it; these are values on
    // either side of it.
    for (ULONG fBMP_BG : {0u, 2u}) {
        SCOPED_TRACE(testing::Message() << "fBMP_BG " << fBMP_BG);
        GenOptions.fBMP_BG = fBMP_BG;
        // The pink shows whether the window really repaints: any of it left inside the border
        // fails the comparison with plain grey.
        tdtest::Fill(m_hwndMain, CLR_PINK);
        WinInvalidateRect(m_hwndMain, nullptr, FALSE);
        tdtest::Settle();
        ExpectBackground(m_hwndMain, [](LONG, LONG) { return 0xFFCCCCCCu; });
    }
}

TEST_F(MainWindow, SettingsButtonOpensTheNotebookModally) {
    // A probe that runs inside the notebook's loop: it looks at the windows,
    // then ends the loop as a quit would.
    static HWND s_hwndMain;
    static bool s_fOwnerDisabled;
    static HWND s_hwndNotebook;
    // The probe is passed as a plain function pointer and cannot capture, so it shares static
    // variables with the test. They keep their values between calls and are therefore set here.
    s_hwndMain = m_hwndMain;
    s_fOwnerDisabled = false;
    s_hwndNotebook = NULLHANDLE;
    PressSettings(
        "MainWinProbe",
        [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            // The main window being disabled is the sign that the notebook is up. The last
            // condition makes the probe act once, though the timer goes on ticking.
            if (msg == WM_TIMER && !WinIsWindowEnabled(s_hwndMain) && !s_hwndNotebook) {
                s_fOwnerDisabled = true;
                s_hwndNotebook = WinWindowFromID(HWND_DESKTOP, DLG_NOTEBOOK);
                WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        },
        [] { return tdtest::QuitSeen(); });

    EXPECT_TRUE(s_fOwnerDisabled) << "the main window is disabled while the notebook is open";
    EXPECT_NE(s_hwndNotebook, NULLHANDLE);
    // With the notebook's loop ended by a quit instead of a normal close, its owner must still be
    // enabled again.
    EXPECT_TRUE(WinIsWindowEnabled(m_hwndMain));
    EXPECT_FALSE(WinIsWindow(hab, s_hwndNotebook)) << "the notebook is gone";
}

// The General page's Bitmaped Background box changes the option; the
// window shows the new background as soon as the notebook closes.
TEST_F(MainWindow, ClosingTheNotebookRepaintsTheBackground) {
    // How far the probe has got: 0 before the click, 1 after it, 2 once the notebook has been told
    // to close.
    static int s_step;
    const Image bmp = tdtest::ResourceImage(BMP_BACKGROUND);
    for (ULONG fFrom : {1u, 0u}) {
        SCOPED_TRACE(testing::Message() << "fBMP_BG from " << fFrom);
        GenOptions.fBMP_BG = fFrom;
        // Puts the starting background on screen, so that the check at the end sees a real change.
        WinInvalidateRect(m_hwndMain, nullptr, FALSE);
        tdtest::Settle();
        s_step = 0;
        // Inside the notebook's loop: click the box, then close with Escape's
        // command once it shows the click.
        PressSettings(
            "MainWinBackgroundProbe",
            [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
                const HWND hwndNotebook = WinWindowFromID(HWND_DESKTOP, DLG_NOTEBOOK);
                const HWND hwndBox = WinWindowFromID(WinWindowFromID(hwndNotebook, DLG_GENERAL), CB_BMP_BG);
                // The box is found only while the notebook's General page exists; earlier and
                // later ticks do nothing.
                if (msg == WM_TIMER && hwndBox) {
                    // Box and option agree until the click takes effect. Once they differ, the box
                    // has changed and the option has not yet, so closing too early, with nothing
                    // to apply, is ruled out.
                    const bool fChecked = SHORT1FROMMR(WinSendMsg(hwndBox, BM_QUERYCHECK, nullptr, nullptr));
                    if (s_step == 0) {
                        PlatTestClick(hwndBox);
                        s_step = 1;
                    } else if (s_step == 1 && fChecked != BitmapBackgroundOn()) {
                        WinSendMsg(hwndNotebook, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
                        s_step = 2;
                    }
                }
                return WinDefWindowProc(hwnd, msg, mp1, mp2);
            },
            [this] { return s_step == 2 && WinIsWindowEnabled(m_hwndMain); });
        // The cancel command closes the notebook but keeps what was changed on the page.
        EXPECT_EQ(GenOptions.fBMP_BG, fFrom ? 0u : 1u);
        tdtest::Settle();

        // No repaint is asked for here: the new background must come from closing the notebook.
        // Starting from 1 it is the plain grey, starting from 0 the bitmap.
        ExpectBackground(m_hwndMain, [&bmp, fFrom](LONG x, LONG y) { return fFrom ? 0xFFCCCCCCu : bmp.At(x, y); });
    }
}

// A playing mode changed on the General page shows on the display and the
// media controls when the notebook closes; another option leaves the modes,
// and so the shuffled order, alone.
TEST_F(MainWindow, ClosingTheNotebookShowsChangedModes) {
    // Static for the same reason as in the other probes: the procedure cannot capture, so the
    // control to click is passed this way.
    static ULONG s_idClicked;
    static int s_step;
    static bool s_fWas;
    // The second value is how often the modes must be shown: once for a changed playing mode, not
    // at all for the autoplay option.
    const std::pair<ULONG, int> cases[] = {{CB_SHUFFLE, 1}, {RB_REPEAT_ALL, 1}, {CB_AUTOPLAY, 0}};
    for (const auto& [id, cShown] : cases) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        // Both modes start off, so clicking shuffle or repeat-all is sure to be a change.
        GenOptions.fShuffle = 0;
        GenOptions.ulRepeat = REPEAT_OFF;
        s_idClicked = id;
        s_step = 0;
        // The fake's Reset leaves this counter alone, so the test measures the difference.
        const int cBefore = fakequeue::g_cShowModes;
        PressSettings(
            "MainWinModesProbe",
            [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
                const HWND hwndNotebook = WinWindowFromID(HWND_DESKTOP, DLG_NOTEBOOK);
                const HWND hwndCtl = WinWindowFromID(WinWindowFromID(hwndNotebook, DLG_GENERAL), s_idClicked);
                if (msg == WM_TIMER && hwndCtl) {
                    const bool fChecked = SHORT1FROMMR(WinSendMsg(hwndCtl, BM_QUERYCHECK, nullptr, nullptr));
                    if (s_step == 0) {
                        // The control varies from case to case, so its state before the click is
                        // remembered and compared, instead of one particular option.
                        s_fWas = fChecked;
                        PlatTestClick(hwndCtl);
                        s_step = 1;
                    } else if (s_step == 1 && fChecked != s_fWas) {
                        WinSendMsg(hwndNotebook, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
                        s_step = 2;
                    }
                }
                return WinDefWindowProc(hwnd, msg, mp1, mp2);
            },
            [this] { return s_step == 2 && WinIsWindowEnabled(m_hwndMain); });
        tdtest::Settle();
        EXPECT_EQ(fakequeue::g_cShowModes - cBefore, cShown);
        // A cross-check on the options themselves: after the autoplay click both modes must still
        // be off.
        EXPECT_EQ(GenOptions.fShuffle != 0 || GenOptions.ulRepeat != REPEAT_OFF, cShown != 0);
    }
}

TEST_F(MainWindow, CloseSavesThePlaceAndANewWindowTakesIt) {
    PVOID pvBlock = nullptr;
    // Closing the window releases the program's instance block, so the test creates one and puts
    // the window's handle in it.
    ASSERT_EQ(DosAllocSharedMem(&pvBlock, "\\SHAREMEM\\TD_HWND", 1024, PAG_COMMIT | PAG_WRITE), NO_ERROR);
    SharedHwnd = static_cast<HWND*>(pvBlock);
    *SharedHwnd = m_hwndMain;
    // SWP_MOVE alone changes the place, so the two zeros for the size are not used.
    ASSERT_TRUE(WinSetWindowPos(m_hwndMain, HWND_TOP, 50, 60, 0, 0, SWP_MOVE));

    Click(PB_CLOSE, [] { return tdtest::QuitSeen(); });
    // A second close already on its way changes nothing.
    WinSendMsg(m_hwndMain, WM_CLOSE, nullptr, nullptr);
    tdtest::Settle();
    // Both closes have been handled by now; a second quit would show as 2.
    EXPECT_EQ(tdtest::QuitCount(), 1);
    // The block it pointed into was released by the close, so the pointer must not be used again.
    SharedHwnd = nullptr;

    EXPECT_EQ(hINIFile, NULLHANDLE) << "the profile is closed";
    PVOID pvOpened = nullptr;
    EXPECT_EQ(DosGetNamedSharedMem(&pvOpened, "\\SHAREMEM\\TD_HWND", PAG_READ), ULONG(ERROR_FILE_NOT_FOUND))
        << "the instance block is released";

    // Opened anew, as the close has shut the window's own handle; what is read here had been
    // written before that.
    HINI hini = PrfOpenProfile(hab, "Tunedeck.INI");
    ULONG cb = 0;
    ASSERT_TRUE(PrfQueryProfileSize(hini, "Tunedeck", "WinPos", &cb));
    EXPECT_EQ(cb, 36u);
    SWP swp = {};
    // On input cb is the room in the buffer, so it is set again after holding the stored size.
    cb = sizeof swp;
    ASSERT_TRUE(PrfQueryProfileData(hini, "Tunedeck", "WinPos", &swp, &cb));
    PrfCloseProfile(hini);
    EXPECT_EQ(swp.x, 50);
    EXPECT_EQ(swp.y, 60);
    EXPECT_EQ(swp.cx, 326);
    EXPECT_EQ(swp.cy, 110);

    // The first window has to go before the next is loaded. LoadINI then reads the saved place
    // back into the settings that the new window starts from.
    WinDestroyWindow(m_hwndMain);
    LoadINI();
    GenOptions.fBMP_BG = 1;
    // Kept in the fixture's member, so TearDown destroys this window too.
    m_hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    ASSERT_NE(m_hwndMain, NULLHANDLE);
    tdtest::Settle();
    ASSERT_TRUE(WinQueryWindowPos(m_hwndMain, &swp));
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{50, 60, 326, 110}));
}

}  // namespace
