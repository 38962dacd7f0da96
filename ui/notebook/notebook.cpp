// The settings notebook (dialog 500): its four pages, and OK, which saves
// the settings. Escape or the system menu close it without saving; what the
// pages changed in memory stays in force.
#include "ui/notebook/notebook.h"

#include <algorithm>

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/notebook/page_helpers.h"

namespace {

// The notebook always shows the first four entries of BookData1.
constexpr int cPages = 4;
constexpr ULONG clrPageBackground = 0xCCCCCC;

// Creates the page dialogs and stores their handles and page ids in BookData1. BKA_LAST adds each
// page at the end, so the tabs follow the order of the table.
void InsertPages(HWND hwnd) {
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(clrPageBackground),
                      MPFROMLONG(BKA_BACKGROUNDPAGECOLOR));
    for (int i = 0; i < cPages; ++i) {
        BOOK_FORMAT& page = BookData1[i];
        page.FrameHwnd = WinLoadDlg(hwnd, HWND_DESKTOP, page.Func, NULLHANDLE, page.DialogId, nullptr);
        // The id returned here addresses the page in the messages that follow, so the page must be
        // inserted before its tab, status line, data and window are set.
        page.PageId = static_cast<LONG>(LONGFROMMR(
            WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_INSERTPAGE, MPFROMLONG(0),
                              MPFROM2SHORT(page.PageType | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST))));
        MPARAM mpPage = MPFROMLONG(static_cast<ULONG>(page.PageId));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETTABTEXT, mpPage, MPFROMP(TR(page.TabString)));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETSTATUSLINETEXT, mpPage, MPFROMP(page.DilString));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETPAGEDATA, mpPage, MPFROMLONG(static_cast<ULONG>(i)));
        WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETPAGEWINDOWHWND, mpPage, MPFROMHWND(page.FrameHwnd));
    }
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(110, 30), MPFROMSHORT(BKA_MAJORTAB));
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(20, 20),
                      MPFROMSHORT(BKA_PAGEBUTTON));
    // Needs the PageId that the loop filled in, so it has to come after it.
    WinSendDlgItemMsg(hwnd, ID_NOTEBOOK, BKM_TURNTOPAGE, MPFROMLONG(static_cast<ULONG>(BookData1[0].PageId)),
                      nullptr);
}

// Between the notebook and the main window beside it, room for the window
// manager's borders.
constexpr LONG cxBesideGap = 12;

// The shared area in pixels, 0 when the two do not meet. Both sides must be positive, because two
// negative ones would multiply to a positive area. A window at x 1800, 400 wide, on an area ending
// at 1920 shares a width of 120.
long long Overlap(const SWP& swp, const RECTL& area) {
    const long long cx = std::min(swp.x + swp.cx, area.xRight) - std::max(swp.x, area.xLeft);
    const long long cy = std::min(swp.y + swp.cy, area.yTop) - std::max(swp.y, area.yBottom);
    return cx > 0 && cy > 0 ? cx * cy : 0;
}

// The notebook opens beside the main window that owns it, not at the
// template's fixed place on the desktop.
void PlaceBesideOwner(HWND hwnd) {
    const HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    SWP swpOwner{};
    SWP swp{};
    // Without an owner window or either position, the notebook stays where the template put it.
    if (!hwndOwner || hwndOwner == HWND_DESKTOP || !WinQueryWindowPos(hwndOwner, &swpOwner) ||
        !WinQueryWindowPos(hwnd, &swp))
        return;
    RECTL arclAreas[16];
    // The count is capped at the array's size, so the loops in NotebookBeside stay within it.
    const ULONG cAreas = std::min<ULONG>(PlatQueryWorkAreas(arclAreas, 16), 16);
    if (cAreas == 0) return;
    const POINTL ptl = NotebookBeside(swpOwner, swp.cx, swp.cy, arclAreas, cAreas);
    WinSetWindowPos(hwnd, NULLHANDLE, ptl.x, ptl.y, 0, 0, SWP_MOVE);
}

// A failed save is only reported: fnNoteBook still applies the song list and closes the notebook.
void SaveSettings(HWND hwnd) {
    if (!SaveINI()) {
        ShowSetupError(
            hwnd,
            TR("The settings could not be saved, so they will be lost when Tunedeck ends.\n"
               "Check that the configuration folder (~/.config/tunedeck, or $XDG_CONFIG_HOME/tunedeck)\n"
               "can be written, then open Setup again and press OK.\n"
               "Until Tunedeck ends, the new settings stay in force."));
    }
}

}  // namespace

// The handles and page ids are placeholders until InsertPages fills them in. Song Lists and About
// share one procedure and differ in their dialog id. The tab names are only marked for translation
// here and translated when the page is inserted. The entries after these four are zero.
BOOK_FORMAT BookData1[30] = {
    {fnGenSetup, NULLHANDLE, 0, DLG_GENERAL, 0, BKA_MAJOR, TR_NOOP("General"), ""},
    {fnSetup, NULLHANDLE, 0, DLG_PLAYERS, 0, BKA_MAJOR, TR_NOOP("Players"), ""},
    {fnSongList, NULLHANDLE, 0, DLG_SONGLISTS, 0, BKA_MAJOR, TR_NOOP("Song Lists"), ""},
    {fnSongList, NULLHANDLE, 0, DLG_ABOUT, 0, BKA_MAJOR, TR_NOOP("About"), ""},
};

// For an owner at (100, 500) of 300 by 200 and a notebook of 600 by 400, x is 100 + 300 + 12 = 412
// and y is 500 + 200 - 400 = 300, so both tops are at 700. With the owner at x 1500 on an area
// from 0 to 1920, the right side would end at 2412, so x becomes 1500 - 12 - 600 = 888.
POINTL NotebookBeside(const SWP& swpOwner, LONG cx, LONG cy, const RECTL* pAreas, ULONG cAreas) {
    const LONG xCentre = swpOwner.x + swpOwner.cx / 2;
    const LONG yCentre = swpOwner.y + swpOwner.cy / 2;
    const RECTL* pArea = nullptr;
    long long mostOverlap = 0;
    for (ULONG i = 0; i < cAreas && !pArea; ++i) {
        const RECTL& area = pAreas[i];
        // The right and top edges are excluded, so a centre on the border between two adjoining
        // screens belongs to just one.
        if (xCentre >= area.xLeft && xCentre < area.xRight && yCentre >= area.yBottom && yCentre < area.yTop)
            pArea = &area;
    }
    const RECTL* pMostOverlapped = nullptr;
    for (ULONG i = 0; i < cAreas && !pArea; ++i) {
        // Strictly greater, so the earlier area wins a tie, and an owner that touches no area
        // leaves the pointer null and falls back to the first.
        if (const long long overlap = Overlap(swpOwner, pAreas[i]); overlap > mostOverlap) {
            mostOverlap = overlap;
            pMostOverlapped = &pAreas[i];
        }
    }
    if (!pArea) pArea = pMostOverlapped;
    POINTL ptl{swpOwner.x + swpOwner.cx + cxBesideGap, swpOwner.y + swpOwner.cy - cy};
    // Must come before pAreas[0] is read; with no areas the place to the right is returned
    // unadjusted.
    if (cAreas == 0) return ptl;
    const RECTL& area = pArea ? *pArea : pAreas[0];
    if (ptl.x + cx > area.xRight && swpOwner.x - cxBesideGap - cx >= area.xLeft)
        ptl.x = swpOwner.x - cxBesideGap - cx;
    // A notebook wider than the area ends up at the left edge, because the outer max wins.
    ptl.x = std::max(area.xLeft, std::min(ptl.x, area.xRight - cx));
    // Here the outer min wins, which keeps the top visible: in an area from 0 to 600, a height of
    // 700 gives y = -100 and a top at 600.
    ptl.y = std::min(area.yTop - cy, std::max(ptl.y, area.yBottom));
    return ptl;
}

MRESULT fnNoteBook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            InsertPages(hwnd);
            PlaceBesideOwner(hwnd);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == PB_NOTEBOOK_OK) {
                SaveSettings(hwnd);
                // The owner is looked up while the notebook still exists, so this comes before the
                // dismissal.
                ApplySongList(WinQueryWindow(hwnd, QW_OWNER));
                WinDismissDlg(hwnd, 0);
                return 0;
            }
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
