// Shared pieces of the Qt module's tests: the main thread's queue, a small
// resource table made in the test, a watchdog, message loops with an end
// condition, message records and window images.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/support/testing.h"
#include "tests/support/window_driver.h"

namespace winqt {

// WinInitialize and WinCreateMsgQueue for this thread, once.
void InitMainThread();

// A 24-bit BMP file of cx * cy pixels; rgb(x, y) with y from the bottom.
std::vector<BYTE> MakeBmp(LONG cx, LONG cy, const std::function<ULONG(LONG, LONG)>& rgb);

// Makes these the program's resources; they stay for the process.
void UseResources(std::vector<const DLGTEMPLATE_DEF*> dialogs, std::vector<std::pair<ULONG, std::vector<BYTE>>> bitmaps);

// Ends the process when a test runs longer than its limit.
using Watchdog = tdtest::Watchdog;

// Gets and dispatches messages until done() holds (checked after every
// message, and at least every few milliseconds); false when WM_QUIT came.
bool RunUntil(const std::function<bool()>& done);
// Runs the loop for twenty more rounds (each at least a timer tick) after
// the last recorded message, so that pending work, Qt's events included, is
// done.
void Settle();

struct Message {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};
// A failing check shows "{hwnd 3, WM_COMMAND, 0x5, 0x0}".
void PrintTo(const Message& m, std::ostream* os);
// Messages that recording procedures saw, in order.
std::vector<Message>& Recorded();
// How many recorded messages match.
size_t CountRecorded(ULONG msg, HWND hwnd = 0);

// The window's image as shown (children included), row 0 at the bottom.
using tdtest::Grab;
using tdtest::Image;

// A scratch path of the test.
std::string ScratchPath(const std::string& name);

}  // namespace winqt
