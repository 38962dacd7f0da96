// Without a reachable display (X11 or Wayland) or a platform the toolkit can
// start, the first window ends the program with one line that says why, and
// exit code 1; Qt never gets to abort.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

namespace {

MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

void MakeAWindow() {
    const HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "WinQtPlain", PlainProc, 0, 0);
    WinCreateWindow(HWND_DESKTOP, "WinQtPlain", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    std::exit(0);
}

struct Case {
    const char* name;
    const char* platform;  // QT_QPA_PLATFORM, null for unset
    const char* display;   // DISPLAY, null for unset
    const char* wayland;   // WAYLAND_DISPLAY, null for unset
    const char* says;
};

void SetOrUnset(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

class NoDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(NoDisplay, EndsWithOneLineAndCodeOne) {
    const Case& c = GetParam();
    EXPECT_EXIT(
        {
            SetOrUnset("QT_QPA_PLATFORM", c.platform);
            SetOrUnset("DISPLAY", c.display);
            SetOrUnset("WAYLAND_DISPLAY", c.wayland);
            MakeAWindow();
        },
        ::testing::ExitedWithCode(1),
        "^" + std::string(program_invocation_short_name) + ": cannot open the display: " + c.says + "[^\n]*\n$");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        Case{"Unset", nullptr, nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        Case{"XcbChosen", "xcb", nullptr, nullptr, "DISPLAY is not set"},
        Case{"NoServer", nullptr, ":97", nullptr, "no X server accepts a connection on DISPLAY=:97"},
        Case{"NoCompositor", nullptr, nullptr, "wayland-97",
             "no Wayland compositor accepts a connection on WAYLAND_DISPLAY=wayland-97"},
        Case{"WaylandChosen", "wayland", ":97", nullptr,
             "no Wayland compositor accepts a connection on WAYLAND_DISPLAY=wayland-0"},
        Case{"NoSuchPlatform", "nonesuch", nullptr, nullptr,
             "the toolkit could not start its platform \"nonesuch\" \\(This application failed to start"}),
    [](const ::testing::TestParamInfo<Case>& caseInfo) { return caseInfo.param.name; });

}  // namespace
