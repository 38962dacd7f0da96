// What the toolkit shows of a window, read back through the test hooks
// that need it.
#include <gtest/gtest.h>

#include "tests/support/testing.h"
#include "tests/support/window_driver.h"

namespace tdtest {

std::optional<Hint> ReadHint(HWND hwnd) {
    char szToolTip[1024], szName[1024], szDescription[1024];
    if (!PlatTestQueryHint(hwnd, szToolTip, szName, szDescription, sizeof szName)) return std::nullopt;
    return Hint{szToolTip, szName, szDescription};
}

std::vector<ULONG> GrabPixels(HWND hwnd, LONG& cx, LONG& cy) {
    cx = cy = 0;
    SWP swp{};
    if (!WinQueryWindowPos(hwnd, &swp)) {
        ADD_FAILURE() << "no window " << hwnd << " to grab";
        return {};
    }
    cx = swp.cx;
    cy = swp.cy;
    std::vector<ULONG> pixels(static_cast<size_t>(cx) * cy);
    EXPECT_TRUE(PlatTestGrabWindow(hwnd, pixels.data(), cx, cy)) << "grab of window " << hwnd;
    return pixels;
}

}  // namespace tdtest
