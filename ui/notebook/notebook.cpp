// The settings notebook (dialog 500): its four pages, and OK, which saves
// the settings. Escape or the system menu close it without saving; what the
// pages changed in memory stays in force.
#include "ui/notebook/notebook.h"

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/notebook/page_helpers.h"

namespace {

// The notebook always shows the first four entries of BookData1.
constexpr int cPages = 4;
constexpr ULONG clrPageBackground = 0xCCCCCC;

void InsertPages(HWND hwnd) {
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(clrPageBackground),
                      MPFROMLONG(BKA_BACKGROUNDPAGECOLOR));
    for (int i = 0; i < cPages; ++i) {
        BOOK_FORMAT& page = BookData1[i];
        page.FrameHwnd = WinLoadDlg(hwnd, HWND_DESKTOP, page.Func, NULLHANDLE, page.DialogId, nullptr);
        page.PageId = static_cast<LONG>(LONGFROMMR(
            WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_INSERTPAGE, MPFROMLONG(0),
                              MPFROM2SHORT(page.PageType | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST))));
        MPARAM mpPage = MPFROMLONG(static_cast<ULONG>(page.PageId));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETTABTEXT, mpPage, MPFROMP(page.TabString));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETSTATUSLINETEXT, mpPage, MPFROMP(page.DilString));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETPAGEDATA, mpPage, MPFROMLONG(static_cast<ULONG>(i)));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETPAGEWINDOWHWND, mpPage, MPFROMHWND(page.FrameHwnd));
    }
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(110, 30), MPFROMSHORT(BKA_MAJORTAB));
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(20, 20),
                      MPFROMSHORT(BKA_PAGEBUTTON));
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_TURNTOPAGE, MPFROMLONG(static_cast<ULONG>(BookData1[0].PageId)),
                      nullptr);
}

void SaveSettings(HWND hwnd) {
    if (!SaveINI()) {
        ShowSetupError(
            hwnd,
            "The settings could not be saved, so they will be lost when Tunedeck ends.\n"
            "Check that the configuration folder (~/.config/tunedeck, or $XDG_CONFIG_HOME/tunedeck)\n"
            "can be written, then open Setup again and press OK.\n"
            "Until Tunedeck ends, the new settings stay in force.");
    }
}

}  // namespace

BOOK_FORMAT BookData1[30] = {
    {fnGenSetup, NULLHANDLE, 0, DLG_GENERAL, 0, BKA_MAJOR, "General", ""},
    {fnSetup, NULLHANDLE, 0, DLG_PLAYERS, 0, BKA_MAJOR, "Players", ""},
    {fnSongList, NULLHANDLE, 0, DLG_SONGLISTS, 0, BKA_MAJOR, "Song Lists", ""},
    {fnSongList, NULLHANDLE, 0, DLG_ABOUT, 0, BKA_MAJOR, "About", ""},
};

MRESULT fnNoteBook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            InsertPages(hwnd);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == PB_NOTEBOOK_OK) {
                SaveSettings(hwnd);
                ApplySongList(WinQueryWindow(hwnd, QW_OWNER));
                WinDismissDlg(hwnd, 0);
                return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
