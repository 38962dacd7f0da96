// The Qt module on a real X server (Xvfb, no window manager): a frame
// without a title bar and a dialog with controls map where the records
// say, a bitmap button takes a real pointer click, and WM_TRACKFRAME drags
// the frame with the pointer. X is looked at and driven with xdotool and
// xprop. With TD_SCREENSHOT_DIR set, a screenshot of the screen goes there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/winqt/winqt_support.h"
#include "tests/winqt/x11_support.h"

namespace {

using winqt::CountRecorded;
using winqt::GeometryOf;
using winqt::Recorded;
using winqt::RunTool;
using winqt::RunUntilSeen;
using winqt::WindowNamed;

constexpr ULONG DLG_MAIN = 3000, DLG_CONTROLS = 3100;
constexpr ULONG PB_FACE = 101, BMP_FACE = 77;
constexpr ULONG ID_NAME = 10, ID_LIST = 11;
constexpr LONG kScreenCy = 768;

constexpr ULONG flBitmapButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS;
constexpr ULONG flRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
const PRESPARAM_DEF aTitleFont[] = {{PP_FONTNAMESIZE, 0, "14.Helv"}, {PP_FOREGROUNDCOLOR, 0xC81E1E, nullptr}};

const DLGITEM_DEF aMain[] = {
    {WC_FRAME, DLG_MAIN, "winqt smoke main", 50, 100, 100, 40, WS_VISIBLE | FS_DLGBORDER, FCF_TASKLIST, nullptr, 0},
    {WC_BUTTON, PB_FACE, "#77", 10, 10, 14, 11, flBitmapButton, 0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplMain = {DLG_MAIN, aMain, std::size(aMain)};

const DLGITEM_DEF aControls[] = {
    {WC_FRAME, DLG_CONTROLS, "winqt smoke dialog", 200, 20, 160, 110, WS_VISIBLE | FS_DLGBORDER,
     FCF_TITLEBAR | FCF_SYSMENU, nullptr, 0},
    {WC_STATIC, 1, "Settings", 10, 92, 140, 14, WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER, 0, aTitleFont, 2},
    {WC_STATIC, 2, "Name", 10, 78, 40, 8, WS_VISIBLE | SS_TEXT | DT_LEFT, 0, nullptr, 0},
    {WC_ENTRYFIELD, ID_NAME, "Tunedeck", 50, 78, 100, 8, WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 0, nullptr, 0},
    {WC_STATIC, 3, "Queue", 6, 30, 70, 44, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, nullptr, 0},
    {WC_BUTTON, 4, "Append", 12, 56, 60, 10, flRadio, 0, nullptr, 0},
    {WC_BUTTON, 5, "Insert", 12, 44, 60, 10, flRadio, 0, nullptr, 0},
    {WC_BUTTON, 6, "Auto Play", 12, 32, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, nullptr, 0},
    {WC_LISTBOX, ID_LIST, "", 84, 30, 66, 44, WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, nullptr, 0},
    {WC_BUTTON, DID_OK, "OK", 30, 6, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFAULT | WS_GROUP, 0, nullptr, 0},
    {WC_BUTTON, DID_CANCEL, "Cancel", 90, 6, 40, 14, WS_VISIBLE | WS_TABSTOP, 0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplControls = {DLG_CONTROLS, aControls, std::size(aControls)};

MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_BUTTON1DOWN:
            Recorded().push_back({hwnd, msg, mp1, mp2});
            WinPostMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), nullptr);
            break;
        case WM_TRACKFRAME:
        case WM_COMMAND:
            Recorded().push_back({hwnd, msg, mp1, mp2});
            if (msg == WM_COMMAND) return nullptr;
            break;
        default:
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The decorations field of _MOTIF_WM_HINTS when its flags carry one; -1
// when the window asks for none in particular.
long MotifDecorations(const std::string& id) {
    const std::string text = RunTool({"xprop", "-id", id, "_MOTIF_WM_HINTS"});
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return -1;
    std::vector<long> fields;
    std::istringstream values(text.substr(eq + 1));
    for (std::string field; std::getline(values, field, ',');) fields.push_back(std::strtol(field.c_str(), nullptr, 0));
    if (fields.size() < 3 || !(fields[0] & 2)) return -1;
    return fields[2];
}

TEST(X11Smoke, FramesShowClickAndMoveOnARealServer) {
    winqt::Watchdog watchdog(std::chrono::seconds(60));
    winqt::InitMainThread();
    winqt::UseResources({&tmplMain, &tmplControls},
                        {{BMP_FACE, winqt::MakeBmp(20, 20, [](LONG x, LONG y) {
                              return (x < 2 || y < 2 || x > 17 || y > 17) ? 0x000000u : 0xE02020u;
                          })}});
    const HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainProc, 0, DLG_MAIN, nullptr);
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, DLG_CONTROLS, nullptr);
    ASSERT_NE(main, 0u);
    ASSERT_NE(dialog, 0u);
    for (const char* item : {"alpha.mp3", "beta.wav", "gamma.ogg"}) {
        WinSendDlgItemMsg(dialog, ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(item));
    }
    WinSendDlgItemMsg(dialog, ID_LIST, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));

    std::string mainId, dialogId;
    ASSERT_TRUE(RunUntilSeen([&] {
        mainId = WindowNamed("winqt smoke main");
        dialogId = WindowNamed("winqt smoke dialog");
        return !mainId.empty() && !dialogId.empty();
    }));

    // The frame without a title bar asks for no decorations; the dialog
    // with one does not.
    EXPECT_EQ(MotifDecorations(mainId), 0);
    EXPECT_NE(MotifDecorations(dialogId), 0);

    // Template units from the screen's lower left corner: x 100, y 200 and
    // 200 x 80 pixels.
    winqt::Geometry g;
    ASSERT_TRUE(RunUntilSeen([&] {
        g = GeometryOf(mainId);
        return g.x == 100;
    }));
    EXPECT_EQ(g.y, kScreenCy - 200 - 80);
    EXPECT_EQ(g.cx, 200);
    EXPECT_EQ(g.cy, 80);

    if (const char* dir = std::getenv("TD_SCREENSHOT_DIR")) {
        winqt::Settle();
        RunTool({"import", "-window", "root", std::string(dir) + "/winqt_smoke.png"});
    }

    // A real click on the bitmap button: (20, 20) from the frame's lower
    // left corner, 28 x 22 pixels.
    const int buttonX = g.x + 20 + 14;
    const int buttonY = g.y + g.cy - 20 - 11;
    RunTool({"xdotool", "mousemove", std::to_string(buttonX), std::to_string(buttonY), "click", "1"});
    ASSERT_TRUE(winqt::RunUntil([] { return CountRecorded(WM_COMMAND) > 0; }));
    EXPECT_EQ(SHORT1FROMMP(Recorded().back().mp1), PB_FACE);
    EXPECT_EQ(CountRecorded(WM_BUTTON1DOWN), 0u) << "the click went to the frame";

    // Press on the background, the frame tracks, the pointer moves 50 right
    // and 30 up, the frame follows.
    RunTool({"xdotool", "mousemove", std::to_string(g.x + 150), std::to_string(g.y + 20), "mousedown", "1"});
    ASSERT_TRUE(winqt::RunUntil([] { return CountRecorded(WM_TRACKFRAME) > 0; }));
    RunTool({"xdotool", "mousemove", std::to_string(g.x + 200), std::to_string(g.y - 10)});
    SWP swp{};
    EXPECT_TRUE(RunUntilSeen([&] {
        WinQueryWindowPos(main, &swp);
        return swp.x != 100;
    }));
    RunTool({"xdotool", "mouseup", "1"});
    winqt::Settle();
    WinQueryWindowPos(main, &swp);
    EXPECT_EQ(swp.x, 150);
    EXPECT_EQ(swp.y, 230);
    const winqt::Geometry moved = GeometryOf(mainId);
    EXPECT_EQ(moved.x, 150);
    EXPECT_EQ(moved.y, g.y - 30);

    WinDestroyWindow(dialog);
    WinDestroyWindow(main);
    winqt::Settle();
}

}  // namespace
