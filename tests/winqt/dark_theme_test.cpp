// Controls with a background of their own under a dark desktop theme on a
// real X server: a background presentation parameter brings a text colour
// that reads on it unless the template gives one, a bitmap button keeps the
// light face its bitmap is made for, and the notebook's status line reads on
// the page colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dark_theme.h"
#include "tests/winqt/winqt_support.h"

namespace {

constexpr ULONG DLG_DARK = 5000, DLG_PAGE = 5100;
constexpr ULONG ST_ON_NAVY = 10, ST_OWN_COLOURS = 11, EF_ON_GREEN = 12, PB_FACE = 13, ID_BOOK = 14;
constexpr ULONG BMP_FACE = 78;
constexpr ULONG kDarkPage = 0x203040;

const PRESPARAM_DEF aNavy[] = {{PP_BACKGROUNDCOLOR, 0x000080, nullptr}};
const PRESPARAM_DEF aOwnColours[] = {{PP_FOREGROUNDCOLOR, 0xFFFF00, nullptr}, {PP_BACKGROUNDCOLOR, 0x000080, nullptr}};
const PRESPARAM_DEF aLightGreen[] = {{PP_BACKGROUNDCOLOR, 0xC0FFC0, nullptr}};

constexpr ULONG flText = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;

const DLGITEM_DEF aDialog[] = {
    {WC_FRAME, DLG_DARK, "dark theme", 20, 20, 200, 160, WS_VISIBLE | FS_DLGBORDER, FCF_TITLEBAR, nullptr, 0},
    {WC_STATIC, ST_ON_NAVY, "Navy", 10, 140, 60, 12, flText, 0, aNavy, std::size(aNavy)},
    {WC_STATIC, ST_OWN_COLOURS, "Yellow", 80, 140, 60, 12, flText, 0, aOwnColours, std::size(aOwnColours)},
    {WC_ENTRYFIELD, EF_ON_GREEN, "Green", 10, 120, 80, 12, WS_VISIBLE | WS_TABSTOP, 0, aLightGreen,
     std::size(aLightGreen)},
    {WC_BUTTON, PB_FACE, "#78", 100, 120, 14, 11, WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP | BS_NOPOINTERFOCUS, 0,
     nullptr, 0},
    {WC_NOTEBOOK, ID_BOOK, "", 0, 0, 200, 110, WS_VISIBLE | BKS_MAJORTABBOTTOM, 0, nullptr, 0},
};
const DLGITEM_DEF aPage[] = {
    {WC_FRAME, DLG_PAGE, "page", 0, 0, 150, 60, WS_VISIBLE, 0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplDialog = {DLG_DARK, aDialog, std::size(aDialog)};
const DLGTEMPLATE_DEF tmplPage = {DLG_PAGE, aPage, std::size(aPage)};

// One page, without a tab text, whose status line is the notebook's only
// text.
MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(kDarkPage),
                          MPFROMLONG(BKA_BACKGROUNDPAGECOLOR));
        const HWND page = WinLoadDlg(hwnd, HWND_DESKTOP, WinDefDlgProc, 0, DLG_PAGE, nullptr);
        const ULONG id = LONGFROMMR(WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_INSERTPAGE, nullptr,
                                                      MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
        WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP("Status line"));
        WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
        return MRFROMLONG(FALSE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct OwnBackground {
    const char* what;
    ULONG id;
    ULONG rgbShown;     // the colour it must show
    ULONG rgbNotShown;  // the theme's colour, which it must not show
};

const OwnBackground aCases[] = {
    {"a static text on navy is white", ST_ON_NAVY, 0xFFFFFF, tdtest::kDarkWindowText},
    {"a static text keeps its own foreground", ST_OWN_COLOURS, 0xFFFF00, tdtest::kDarkWindowText},
    {"an entry field on light green is black", EF_ON_GREEN, 0x000000, tdtest::kDarkText},
    {"a bitmap button's bevel is light grey", PB_FACE, 0xCCCCCC, tdtest::kDarkButton},
    {"the status line on a dark page is white", ID_BOOK, 0xFFFFFF, tdtest::kDarkWindowText},
};

TEST(DarkTheme, ControlsWithABackgroundOfTheirOwnKeepTheirTextReadable) {
    tdtest::UseDarkDesktopTheme();
    winqt::Watchdog watchdog;
    winqt::InitMainThread();
    winqt::UseResources({&tmplDialog, &tmplPage},
                        {{BMP_FACE, winqt::MakeBmp(10, 8, [](LONG, LONG) { return 0xE00000UL; })}});
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, DialogProc, 0, DLG_DARK, nullptr);
    ASSERT_NE(dialog, 0u);
    winqt::Settle();
    EXPECT_GT(tdtest::CountNear(winqt::Grab(WinWindowFromID(dialog, EF_ON_GREEN)).pixels, 0xC0FFC0), 0);
    EXPECT_GT(tdtest::CountNear(winqt::Grab(WinWindowFromID(dialog, ID_BOOK)).pixels, tdtest::kDarkButton), 0)
        << "the notebook's tabs do not show the dark theme: the theme did not load";
    for (const OwnBackground& c : aCases) {
        SCOPED_TRACE(c.what);
        const std::vector<ULONG> pixels = winqt::Grab(WinWindowFromID(dialog, c.id)).pixels;
        EXPECT_GT(tdtest::CountNear(pixels, c.rgbShown), 0);
        EXPECT_EQ(tdtest::CountNear(pixels, c.rgbNotShown), 0);
    }
    WinDestroyWindow(dialog);
    winqt::Settle();
}

}  // namespace
