// What the display, main-window and hostile-name tests share: the process
// set-up, an injected timer clock, a message loop that stops when a
// condition holds and notes what it met, answered message boxes and file
// dialogs, and window images compared.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/testing.h"
#include "tests/support/test_support.h"
#include "tests/support/window_driver.h"

namespace tdtest {

// ---- The process: anchor block and queue (in hab), the program's
// resources, the display's class as start-up registers it, the test classes
// and the injected clock. Set up once, before the first test, in every
// process that links this harness.

// The timer clock the window system follows (milliseconds).
uint64_t Now();
void SetClock(uint64_t ms);

// ---- The message loop.

// Dispatches messages until done() holds (checked before each wait; the
// loop is woken regularly so that conditions outside the window system are
// seen too). A WM_QUIT met on the way is noted (QuitSeen) and the loop goes
// on; the watched window's ticks are counted.
void RunLoopUntil(const std::function<bool()>& done);
// Dispatches everything that is pending, painting included. Moves the clock
// on by 1 ms.
void Settle();
// Whether a WM_QUIT ended a WinGetMsg since the last ResetQuit, and how
// many did.
bool QuitSeen();
int QuitCount();
void ResetQuit();

// Counts the WM_TIMER messages the loop dispatches to hwnd.
void WatchTimer(HWND hwnd);
int TimerTicks();
// Moves the clock to t (settling just before it, where no tick may come) and
// dispatches until the watched window's timer has ticked. Fails the test
// when the window ticked before t or more than once.
void TickAt(uint64_t t);
// Moves the clock to t and dispatches what is pending; fails the test when
// the watched window's timer ticked meanwhile.
void PassTimeUntil(uint64_t t);

// ---- Windows of the tests.

// A top-level window of a plain class (it paints nothing itself) that
// reports what its children send it.
HWND CreateHost(LONG cx, LONG cy);
// A child window of the same plain class, used as a canvas.
HWND CreateCanvas(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy);
// Called with every WM_BUTTON1DOWN, WM_BUTTON2DOWN and DM_DROP a host gets.
void OnHostMessage(std::function<void(HWND, ULONG, MPARAM, MPARAM)> fn);
// Names of the plain class for hosts and canvases, and of a display class
// without CS_SYNCPAINT (its paint waits for the message loop).
extern const char* const kPlainClass;
extern const char* const kDeferredDisplayClass;

// ---- Images (Image, Grab: window_driver.h) of bitmaps.
HBITMAP LoadBitmap(ULONG idBitmap);
Image BitmapImage(HBITMAP hbm);
Image ResourceImage(ULONG idBitmap);

// Fills the whole window's image with a colour through WinGetPS.
void Fill(HWND hwnd, LONG lColor);

// The image shows bmp with its lower left corner at (x, y).
::testing::AssertionResult ShowsAt(const Image& img, const Image& bmp, LONG x, LONG y);
// Both images agree inside rcl.
::testing::AssertionResult SameInside(const Image& a, const Image& b, const RECTL& rcl);
// Both images agree everywhere outside the rectangles.
::testing::AssertionResult SameOutside(const Image& a, const Image& b, const std::vector<RECTL>& except);
// Every pixel inside rcl has the colour.
::testing::AssertionResult AllInside(const Image& img, const RECTL& rcl, ULONG color);

// ---- Message boxes (Boxes()): ResetBoxes forgets what showed and the
// answers left.
void ResetBoxes();

// ---- File dialogs: each one shown is counted, the last one kept, and
// answered with the files in choose (none: cancelled).
struct FileDialogLog {
    int count = 0;
    ULONG fl = 0;
    std::string title;
    std::string fullFile;
    std::vector<std::string> filters;
    std::vector<std::string> choose;
};
FileDialogLog& FileDlgLog();
void ResetFileDlgLog();

}  // namespace tdtest
