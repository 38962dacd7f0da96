// Driving the window system from a test in the program's own process:
// message boxes and file dialogs answered as the test scripts them and
// recorded, a message loop that runs until a condition holds, and what
// windows show (their text, a list box's items, their pixels).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tdtest {

// ---- Message boxes: once AnswerBoxes() has run, each box shown is
// recorded, onShow (when set) runs while it is on screen, and it is
// answered with the next scripted answer, or whenNoneLeft's.
struct ShownBox {
    std::string text;
    std::string caption;
    ULONG style = 0;
};
// MBID_NO for a Yes/No box, else MBID_OK.
ULONG DefaultBoxAnswer(ULONG style);
struct MessageBoxes {
    std::vector<ShownBox> shown;
    std::deque<ULONG> answers;
    std::function<void()> onShow;
    std::function<ULONG(ULONG style)> whenNoneLeft = DefaultBoxAnswer;
};
MessageBoxes& Boxes();
void AnswerBoxes();

// ---- File dialogs: once AnswerFileDialogs() has run, each dialog shown is
// recorded and chooses the next queued answer (full paths, or names in the
// dialog's directory; none cancels), or whenNoneLeft's (null: cancels).
struct ShownFileDlg {
    std::string title;
    std::string initial;  // szFullFile as the caller filled it
    std::vector<std::string> filters;  // papszITypeList, in order
    ULONG fl = 0;
};
struct FileDialogs {
    std::vector<ShownFileDlg> shown;
    std::deque<std::vector<std::string>> answers;
    std::function<std::vector<std::string>()> whenNoneLeft;
};
FileDialogs& FileDlgs();
void AnswerFileDialogs();

// ---- The calling thread's message loop. It needs a message queue.
struct LoopOptions {
    // How long it may take; the default is as long as it takes (a
    // watchdog ends a hang).
    std::chrono::milliseconds limit = std::chrono::milliseconds::max();
    // A thread posts to the loop this often, so that conditions no message
    // announces are seen too, even with a replaced timer clock.
    std::chrono::milliseconds wake = std::chrono::milliseconds(5);
    // Sees each message before it is dispatched.
    std::function<void(const QMSG&)> onMessage;
    // A WM_QUIT met on the way: true goes on, false (and null) stops.
    std::function<bool()> onQuit;
};
// Gets and dispatches messages until done() holds (checked before each
// message). False when the limit passed or WM_QUIT stopped it first.
bool DispatchUntil(const std::function<bool()>& done, const LoopOptions& options = {});

// ---- What windows show. ReadHint and Grab need the toolkit.
std::string WindowText(HWND hwnd);
// What the pointer's tool tip and a screen reader tell of a window (the
// display's description is what a screen reader reads of it); nullopt when
// the window is not presented.
struct Hint {
    std::string toolTip;
    std::string name;
    std::string description;
};
std::optional<Hint> ReadHint(HWND hwnd);
std::vector<std::string> ListItems(HWND hwndList);
// The window's image as it shows on screen, children included: cx * cy
// pixels 0xAARRGGBB, row 0 at the bottom. A failure to read it is reported;
// the pixels are then empty for no window, else all 0.
struct Image {
    LONG cx = 0;
    LONG cy = 0;
    std::vector<ULONG> pixels;
    ULONG At(LONG x, LONG y) const { return pixels[static_cast<size_t>(y) * cx + x]; }
};
Image Grab(HWND hwnd);

}  // namespace tdtest
