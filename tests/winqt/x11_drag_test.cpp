// Dragging a frame on a real X server (Xvfb), with no window manager and
// under openbox: a frame whose procedure answers a press of either mouse
// button with WM_TRACKFRAME follows the pointer while the button is down and
// stays where it is once that button is released, so that the next click
// reaches the frame's controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/winqt/winqt_support.h"
#include "tests/winqt/x11_support.h"

namespace {

using winqt::CountRecorded;
using winqt::GeometryOf;
using winqt::Recorded;
using winqt::RunTool;
using winqt::RunUntilSeen;

constexpr ULONG DLG_DRAG = 3200;
constexpr ULONG PB_FACE = 101, BMP_FACE = 77;
constexpr char kTitle[] = "winqt drag frame";

const DLGITEM_DEF aDrag[] = {
    {WC_FRAME, DLG_DRAG, kTitle, 50, 100, 100, 40, WS_VISIBLE | FS_DLGBORDER, FCF_TASKLIST, nullptr, 0},
    {WC_BUTTON, PB_FACE, "#77", 10, 10, 14, 11, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS,
     0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplDrag = {DLG_DRAG, aDrag, std::size(aDrag)};

MRESULT DragProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_BUTTON1DOWN:
        case WM_BUTTON2DOWN:
            WinPostMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
            break;
        case WM_TRACKFRAME:
            Recorded().push_back({hwnd, msg, mp1, mp2});
            break;
        case WM_COMMAND:
            Recorded().push_back({hwnd, msg, mp1, mp2});
            return nullptr;
        default:
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct DragCase {
    const char* name;
    bool windowManager;
    int button;  // X's number: 1 left, 3 right
};

class FrameDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(FrameDrag, EndsWhenTheButtonIsReleased) {
    const DragCase& c = GetParam();
    winqt::Watchdog watchdog(std::chrono::seconds(90));
    winqt::InitMainThread();
    winqt::UseResources({&tmplDrag}, {{BMP_FACE, winqt::MakeBmp(20, 20, [](LONG, LONG) { return 0x2020E0u; })}});
    Recorded().clear();
    std::unique_ptr<winqt::WindowManager> wm;
    if (c.windowManager) {
        wm = std::make_unique<winqt::WindowManager>();
        ASSERT_TRUE(wm->running()) << "openbox did not start";
    }

    const HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DragProc, 0, DLG_DRAG, nullptr);
    ASSERT_NE(frame, 0u);
    std::string id;
    winqt::Geometry start;
    ASSERT_TRUE(RunUntilSeen([&] {
        id = winqt::WindowNamed(kTitle);
        if (id.empty()) return false;
        // A window manager says how it frames the windows it manages.
        if (c.windowManager && RunTool({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}).find('=') == std::string::npos) {
            return false;
        }
        start = GeometryOf(id);
        return start.cx == 200;
    }));
    winqt::Settle();
    start = GeometryOf(id);
    SWP before{};
    WinQueryWindowPos(frame, &before);

    // Press on the background, move 50 right and 30 down, release there.
    const std::string button = std::to_string(c.button);
    RunTool({"xdotool", "mousemove", std::to_string(start.x + 150), std::to_string(start.y + 20), "mousedown", button});
    ASSERT_TRUE(RunUntilSeen([] { return CountRecorded(WM_TRACKFRAME) > 0; }));
    RunTool({"xdotool", "mousemove", std::to_string(start.x + 200), std::to_string(start.y + 50)});
    const winqt::Geometry dropped{start.x + 50, start.y + 30, start.cx, start.cy};
    EXPECT_TRUE(RunUntilSeen([&] { return GeometryOf(id) == dropped; }));
    RunTool({"xdotool", "mouseup", button});

    // The frame stays: a left click where its button now is presses it.
    RunTool({"xdotool", "mousemove", std::to_string(dropped.x + 20 + 14), std::to_string(dropped.y + dropped.cy - 20 - 11),
             "click", "1"});
    EXPECT_TRUE(RunUntilSeen([] { return CountRecorded(WM_COMMAND) > 0; })) << "the click did not reach the frame";
    EXPECT_EQ(GeometryOf(id), dropped);
    SWP after{};
    WinQueryWindowPos(frame, &after);
    EXPECT_EQ(after.x, before.x + 50);
    EXPECT_EQ(after.y, before.y - 30);

    WinDestroyWindow(frame);
    winqt::Settle();
}

INSTANTIATE_TEST_SUITE_P(ButtonsAndWindowManagers, FrameDrag,
                         ::testing::Values(DragCase{"LeftNoWindowManager", false, 1},
                                           DragCase{"RightNoWindowManager", false, 3},
                                           DragCase{"LeftUnderOpenbox", true, 1},
                                           DragCase{"RightUnderOpenbox", true, 3}),
                         [](const ::testing::TestParamInfo<DragCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
