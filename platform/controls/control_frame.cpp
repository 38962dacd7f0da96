// WC_FRAME: top-level windows and dialogs. A frame's title is the window's
// text and its decorations are its frame flags, which the record keeps. A
// dialog's frame has its dialog procedure; a plain frame gets the default
// handling, which lets the user move it (WM_TRACKFRAME).
#include "platform/controls/controls.h"

namespace plat::core {

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat::core
