// WC_STATIC: static text aligned by the DT_ flags of its style, group boxes
// and static bitmaps ("#n" as the text). What a static shows is its style
// and the window's text, which the record keeps; it takes no input, so it
// answers no message of its own.
#include "platform/controls/controls.h"

namespace plat::core {

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat::core
