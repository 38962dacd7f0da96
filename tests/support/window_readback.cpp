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

Image Grab(HWND hwnd) {
    Image image;
    SWP swp{};
    if (!WinQueryWindowPos(hwnd, &swp)) {
        ADD_FAILURE() << "no window " << hwnd << " to grab";
        return image;
    }
    image.cx = swp.cx;
    image.cy = swp.cy;
    image.pixels.resize(static_cast<size_t>(image.cx) * image.cy);
    EXPECT_TRUE(PlatTestGrabWindow(hwnd, image.pixels.data(), image.cx, image.cy))
        << "grab of window " << hwnd;
    return image;
}

}  // namespace tdtest
