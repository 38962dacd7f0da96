/*
 * Runs windows and their message loop inside gtest on a clock that the tests move, and compares
 * images pixel by pixel. A global gtest environment first registers the window classes, installs
 * the clock and arranges the answers for boxes and file dialogs. After that, time stands still
 * until SetClock or a function built on it moves it, and due timers are met as messages are
 * processed. Both ways of running the loop feed the same counters of quits and watched ticks,
 * which are process-wide and carry over from test to test until reset.
 */
#include "tests/support/ui_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>

#include "app/globals.h"
#include "resources/resources.h"
#include "ui/display/info_zone.h"

namespace tdtest {

const char* const kPlainClass = "UiTestPlain";
const char* const kDeferredDisplayClass = "UiTestDeferredInfoZone";

namespace {

const char* const kFlushClass = "UiTestFlush";
constexpr ULONG kFlushTimer = 77;

// Milliseconds. Starting at 1,000,000 leaves room to subtract a span from Now() without wrapping
// the unsigned value.
std::atomic<uint64_t> g_clock{1'000'000};
uint64_t ClockFn() { return g_clock.load(); }

HWND g_hwndFlush = NULLHANDLE;
int g_cQuit = 0;
HWND g_hwndWatched = NULLHANDLE;
int g_ticks = 0;
std::function<void(HWND, ULONG, MPARAM, MPARAM)> g_hostHook;

MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
        case DM_DROP:
            // These messages end here whether or not a hook is set; default processing does not
            // see them.
            if (g_hostHook) g_hostHook(hwnd, msg, mp1, mp2);
            return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT FlushProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Notes what the loop meets: a WM_QUIT, and the watched window's ticks.
void Note(const QMSG& qmsg) {
    // Without the NULLHANDLE test, a timer message that belongs to no window would count as a tick
    // while nothing is watched.
    if (qmsg.msg == WM_TIMER && qmsg.hwnd == g_hwndWatched && g_hwndWatched != NULLHANDLE) ++g_ticks;
}

bool NoteQuit() {
    ++g_cQuit;
    return true;
}

// Takes one message; false for WM_QUIT, which is noted.
bool GetOne(QMSG& qmsg) {
    if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) return !NoteQuit();
    Note(qmsg);
    return true;
}

std::string Hex(ULONG v) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%08X", v);
    return sz;
}

}  // namespace

// ---- Process

namespace {

void SetUpProcess() {
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    RegisterResources();
    WinRegisterClass(hab, INFOZONE_CLASS, fnInfoZone, CS_SYNCPAINT, 0);
    // The same procedure as INFOZONE_CLASS, registered without CS_SYNCPAINT.
    WinRegisterClass(hab, kDeferredDisplayClass, fnInfoZone, 0, 0);
    WinRegisterClass(hab, kPlainClass, PlainProc, 0, 0);
    WinRegisterClass(hab, kFlushClass, FlushProc, 0, 0);
    // Needs its class registered first. The window exists to own the timer that Settle waits for.
    g_hwndFlush = WinCreateWindow(HWND_OBJECT, kFlushClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                                  1, nullptr, nullptr);
    PlatTestSetClock(ClockFn);
    AnswerBoxes();
    AnswerFileDialogs();
    // A dialog takes the same files each time, and the last one is kept.
    FileDlgs().whenNoneLeft = [] {
        FileDialogLog& dlgs = FileDlgLog();
        // Relies on the dialog having been added to the shown list before this is called, as
        // back() needs a non-empty list.
        const ShownFileDlg& shown = FileDlgs().shown.back();
        ++dlgs.count;
        dlgs.fl = shown.fl;
        dlgs.title = shown.title;
        dlgs.fullFile = shown.initial;
        dlgs.filters = shown.filters;
        return dlgs.choose;
    };
}

// gtest calls SetUp when the tests are run, not during static initialization, when globals of
// other source files may not exist yet. gtest owns the registered object and deletes it.
class ProcessSetUp : public ::testing::Environment {
public:
    void SetUp() override { SetUpProcess(); }
};

::testing::Environment* const g_processSetUp = ::testing::AddGlobalTestEnvironment(new ProcessSetUp);

}  // namespace

uint64_t Now() { return g_clock.load(); }
// Only changes the time; timers that become due are met when a loop next processes messages.
void SetClock(uint64_t ms) { g_clock.store(ms); }

// ---- Message loop

void RunLoopUntil(const std::function<bool()>& done) {
    LoopOptions loop;
    loop.onMessage = Note;
    loop.onQuit = NoteQuit;
    DispatchUntil(done, loop);
}

// Starts a 1 ms timer, makes it due by moving the clock 1 ms, and dispatches whatever arrives
// before its tick. The caller's clock therefore ends one later: from 5000 to 5001.
void Settle() {
    WinStartTimer(hab, g_hwndFlush, kFlushTimer, 1);
    SetClock(Now() + 1);
    QMSG qmsg;
    for (;;) {
        // A quit is counted but does not end the settling.
        if (!GetOne(qmsg)) continue;
        if (qmsg.hwnd == g_hwndFlush && qmsg.msg == WM_TIMER && LONGFROMMP(qmsg.mp1) == kFlushTimer) break;
        WinDispatchMsg(hab, &qmsg);
    }
    // Left running, the timer would fire again whenever a test moves the clock.
    WinStopTimer(hab, g_hwndFlush, kFlushTimer);
}

bool QuitSeen() { return g_cQuit > 0; }
int QuitCount() { return g_cQuit; }
void ResetQuit() { g_cQuit = 0; }

// Starts a new count from zero. Ticks of all the window's timers are counted together, whatever
// their ids.
void WatchTimer(HWND hwnd) {
    g_hwndWatched = hwnd;
    g_ticks = 0;
}
int TimerTicks() { return g_ticks; }

void TickAt(uint64_t t) {
    const int before = g_ticks;
    // With the clock at 1000 and t at 1100, it is set to 1098 and Settle takes it to 1099, the
    // last moment at which no tick may have come. Nearer than 3 ms to t, this check of the time
    // between is skipped.
    if (Now() + 2 < t) {
        SetClock(t - 2);
        Settle();
    }
    EXPECT_EQ(g_ticks, before) << "the timer ticked before " << t;
    SetClock(t);
    RunLoopUntil([before] { return g_ticks > before; });
    EXPECT_EQ(g_ticks, before + 1) << "the timer ticked more than once at " << t;
}

void PassTimeUntil(uint64_t t) {
    const int before = g_ticks;
    // Settling moves the clock on by the last millisecond.
    if (Now() + 1 < t) SetClock(t - 1);
    Settle();
    EXPECT_EQ(g_ticks, before) << "the timer ticked before " << t;
}

// ---- Windows

HWND CreateHost(LONG cx, LONG cy) {
    return WinCreateWindow(HWND_DESKTOP, kPlainClass, "test host", WS_VISIBLE, 100, 100, cx, cy, NULLHANDLE,
                           HWND_TOP, 1, nullptr, nullptr);
}

HWND CreateCanvas(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy) {
    return WinCreateWindow(hwndParent, kPlainClass, nullptr, WS_VISIBLE, x, y, cx, cy, hwndParent, HWND_TOP,
                           2, nullptr, nullptr);
}

// The hook stays until replaced, so a test whose function captures locals by reference must pass
// an empty one before they go.
void OnHostMessage(std::function<void(HWND, ULONG, MPARAM, MPARAM)> fn) { g_hostHook = std::move(fn); }

// ---- Images

HBITMAP LoadBitmap(ULONG idBitmap) { return GpiLoadBitmap(NULLHANDLE, NULLHANDLE, idBitmap, 0, 0); }

Image BitmapImage(HBITMAP hbm) {
    Image img;
    EXPECT_TRUE(PlatTestBitmapSize(hbm, &img.cx, &img.cy)) << "bitmap " << hbm;
    // Sized before the pixels are read, as the call below fills cx * cy values. The cast widens
    // the product before it can overflow a LONG.
    img.pixels.assign(static_cast<size_t>(img.cx) * img.cy, 0);
    EXPECT_TRUE(PlatTestBitmapPixels(hbm, img.pixels.data(), img.cx, img.cy)) << "bitmap " << hbm;
    return img;
}

Image ResourceImage(ULONG idBitmap) { return BitmapImage(LoadBitmap(idBitmap)); }

void Fill(HWND hwnd, LONG lColor) {
    SWP swp = {};
    WinQueryWindowPos(hwnd, &swp);
    const RECTL rcl = {0, 0, swp.cx, swp.cy};
    HPS hps = WinGetPS(hwnd);
    WinFillRect(hps, &rcl, lColor);
    WinReleasePS(hps);
}

::testing::AssertionResult ShowsAt(const Image& img, const Image& bmp, LONG x, LONG y) {
    // The loops would compare nothing for an empty bitmap and report a match, so it is refused
    // here.
    if (bmp.cx == 0 || bmp.cy == 0) return ::testing::AssertionFailure() << "empty bitmap";
    // A bitmap 20 wide fits a 100 wide image at x 80, where it ends exactly at 100, but not at 81.
    if (x < 0 || y < 0 || x + bmp.cx > img.cx || y + bmp.cy > img.cy) {
        return ::testing::AssertionFailure() << "bitmap at (" << x << ", " << y << ") leaves the image";
    }
    int cDiffer = 0;
    std::ostringstream first;
    for (LONG j = 0; j < bmp.cy; ++j) {
        for (LONG i = 0; i < bmp.cx; ++i) {
            if (img.At(x + i, y + j) == bmp.At(i, j)) continue;
            if (cDiffer++ == 0) {
                first << "first at (" << x + i << ", " << y + j << "): " << Hex(img.At(x + i, y + j))
                      << " instead of " << Hex(bmp.At(i, j));
            }
        }
    }
    if (cDiffer == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << cDiffer << " pixels differ from the bitmap at (" << x << ", " << y << "), " << first.str();
}

::testing::AssertionResult SameInside(const Image& a, const Image& b, const RECTL& rcl) {
    if (a.cx != b.cx || a.cy != b.cy) return ::testing::AssertionFailure() << "images of different sizes";
    // The top and right edges are excluded: xLeft 10 and xRight 12 compare columns 10 and 11. An
    // empty rectangle succeeds.
    for (LONG y = rcl.yBottom; y < rcl.yTop; ++y) {
        for (LONG x = rcl.xLeft; x < rcl.xRight; ++x) {
            if (a.At(x, y) != b.At(x, y)) {
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << Hex(a.At(x, y)) << " and " << Hex(b.At(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameOutside(const Image& a, const Image& b, const std::vector<RECTL>& except) {
    if (a.cx != b.cx || a.cy != b.cy) return ::testing::AssertionFailure() << "images of different sizes";
    for (LONG y = 0; y < a.cy; ++y) {
        for (LONG x = 0; x < a.cx; ++x) {
            // Uses the same excluded edges as SameInside, so a pixel at xRight is still compared.
            // With no exceptions the whole images must match.
            const bool excepted = std::any_of(except.begin(), except.end(), [x, y](const RECTL& r) {
                return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
            });
            if (!excepted && a.At(x, y) != b.At(x, y)) {
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") changed from "
                                                     << Hex(a.At(x, y)) << " to " << Hex(b.At(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AllInside(const Image& img, const RECTL& rcl, ULONG color) {
    for (LONG y = rcl.yBottom; y < rcl.yTop; ++y) {
        for (LONG x = rcl.xLeft; x < rcl.xRight; ++x) {
            // The full 32-bit value must match, so a different top byte fails too.
            if (img.At(x, y) != color) {
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << Hex(img.At(x, y)) << ", not " << Hex(color);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- Boxes and dialogs

void ResetBoxes() { Boxes() = MessageBoxes(); }

FileDialogLog& FileDlgLog() {
    static FileDialogLog log;
    return log;
}
void ResetFileDlgLog() {
    // This also drops the files set in choose, so a test sets them after the reset.
    FileDlgLog() = FileDialogLog();
    // Only the list is cleared; replacing the whole object would lose the whenNoneLeft function
    // installed by SetUpProcess.
    FileDlgs().shown.clear();
}

}  // namespace tdtest
