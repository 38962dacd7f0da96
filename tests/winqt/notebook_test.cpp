// The notebook control: pages with page windows sized to the page area, and
// the WM_ACTIVATE messages its page windows get when the page turns and when
// the focus leaves the notebook or comes back, as a sequence table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winqt/winqt_support.h"

namespace {

using winqt::Recorded;

constexpr ULONG DLG_BOOK = 4000, DLG_PAGE_A = 4100, DLG_PAGE_B = 4200;
constexpr ULONG ID_BOOK = 401, PB_OK = 207, EF_A = 10, EF_B = 20;
constexpr ULONG kPageColor = 0x00FF00;
constexpr USHORT kTabCx = 110, kTabCy = 30;
// How wide the tabs are asked to be: the notebook is 400 pixels wide.
USHORT g_tabCx = kTabCx;

constexpr ULONG flEntry = WS_VISIBLE | WS_TABSTOP | ES_MARGIN;

const DLGITEM_DEF aBook[] = {
    {WC_FRAME, DLG_BOOK, "Book", 20, 20, 200, 170, WS_VISIBLE, FCF_TITLEBAR, nullptr, 0},
    {WC_NOTEBOOK, ID_BOOK, "", 0, 13, 200, 157, WS_VISIBLE | WS_TABSTOP | BKS_MAJORTABBOTTOM, 0, nullptr, 0},
    {WC_BUTTON, PB_OK, "OK", 0, 0, 40, 12, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, nullptr, 0},
};
const DLGITEM_DEF aPageA[] = {
    {WC_FRAME, DLG_PAGE_A, "A", 0, 0, 150, 100, WS_VISIBLE, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_A, "", 10, 50, 80, 8, flEntry, 0, nullptr, 0},
};
const DLGITEM_DEF aPageB[] = {
    {WC_FRAME, DLG_PAGE_B, "B", 0, 0, 150, 100, WS_VISIBLE, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_B, "", 10, 50, 80, 8, flEntry, 0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplBook = {DLG_BOOK, aBook, std::size(aBook)};
const DLGTEMPLATE_DEF tmplPageA = {DLG_PAGE_A, aPageA, std::size(aPageA)};
const DLGTEMPLATE_DEF tmplPageB = {DLG_PAGE_B, aPageB, std::size(aPageB)};

HWND g_pages[2];
ULONG g_pageIds[2];

MRESULT PageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ACTIVATE) Recorded().push_back({hwnd, msg, mp1, mp2});
    if (msg == WM_COMMAND) return nullptr;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT BookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(kPageColor),
                              MPFROMLONG(BKA_BACKGROUNDPAGECOLOR));
            const ULONG templates[] = {DLG_PAGE_A, DLG_PAGE_B};
            for (int i = 0; i < 2; ++i) {
                g_pages[i] = WinLoadDlg(hwnd, HWND_DESKTOP, PageProc, 0, templates[i], nullptr);
                g_pageIds[i] = LONGFROMMR(WinSendDlgItemMsg(
                    hwnd, ID_BOOK, BKM_INSERTPAGE, nullptr,
                    MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
                WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETTABTEXT, MPFROMLONG(g_pageIds[i]), MPFROMP(i ? "B" : "A"));
                WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETPAGEWINDOWHWND, MPFROMLONG(g_pageIds[i]),
                                  MPFROMHWND(g_pages[i]));
            }
            WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(g_tabCx, kTabCy),
                              MPFROMSHORT(BKA_MAJORTAB));
            WinSendDlgItemMsg(hwnd, ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(g_pageIds[0]), nullptr);
            return MRFROMLONG(FALSE);
        }
        case WM_COMMAND:
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

class Notebook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        winqt::InitMainThread();
        winqt::UseResources({&tmplBook, &tmplPageA, &tmplPageB}, {});
    }

    void TearDown() override {
        if (book_) WinDestroyWindow(book_);
        winqt::Settle();
    }

    // The WM_ACTIVATE messages since the last call, as "A+" / "B-".
    static std::vector<std::string> Activations() {
        std::vector<std::string> seen;
        for (const winqt::Message& m : Recorded()) {
            std::string page = m.hwnd == g_pages[0] ? "A" : m.hwnd == g_pages[1] ? "B" : "?";
            if (HWNDFROMMP(m.mp2) != m.hwnd) page += "(wrong mp2)";
            seen.push_back(page + (SHORT1FROMMP(m.mp1) ? "+" : "-"));
        }
        Recorded().clear();
        return seen;
    }

    winqt::Watchdog watchdog_;
    HWND book_ = 0;
};

TEST_F(Notebook, PagesHearWhenTheyTurnAndWhenTheFocusLeavesOrReturns) {
    Recorded().clear();
    book_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BookProc, 0, DLG_BOOK, nullptr);
    ASSERT_NE(book_, 0u);
    EXPECT_NE(g_pageIds[0], 0u);
    EXPECT_NE(g_pageIds[0], g_pageIds[1]);
    const HWND ok = WinWindowFromID(book_, PB_OK);
    const auto focusIs = [](HWND hwnd) { return [hwnd] { return WinQueryFocus(HWND_DESKTOP) == hwnd; }; };
    const auto turnTo = [&](ULONG id) {
        return LONGFROMMR(WinSendDlgItemMsg(book_, ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(id), nullptr));
    };
    // The tabs run along the bottom edge, each kTabCx pixels wide.
    const auto clickTab = [&](int index) {
        const HWND book = WinWindowFromID(book_, ID_BOOK);
        const LONG x = index * kTabCx + kTabCx / 2, y = kTabCy / 2;
        PlatTestMouseDown(book, 1, x, y);
        PlatTestMouseUp(book, 1, x, y);
    };
    const auto activated = [] { return Recorded().size() >= 2; };

    // The dialog's first tab stop is the notebook: the focus is inside.
    ASSERT_TRUE(winqt::RunUntil(focusIs(WinWindowFromID(book_, ID_BOOK))));
    EXPECT_EQ(Activations(), (std::vector<std::string>{"A+"}));

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
        std::vector<std::string> expected;
    } steps[] = {
        {"turn to B", [&] { EXPECT_EQ(turnTo(g_pageIds[1]), TRUE); }, [] { return true; }, {"A-", "B+"}},
        {"focus into B", [] { WinSetFocus(HWND_DESKTOP, WinWindowFromID(g_pages[1], EF_B)); },
         focusIs(WinWindowFromID(g_pages[1], EF_B)), {}},
        {"click OK", [&] { PlatTestClick(ok); }, focusIs(ok), {"B-"}},
        {"focus back into B", [] { WinSetFocus(HWND_DESKTOP, WinWindowFromID(g_pages[1], EF_B)); },
         focusIs(WinWindowFromID(g_pages[1], EF_B)), {"B+"}},
        {"focus to the tabs", [&] { WinSetFocus(HWND_DESKTOP, WinWindowFromID(book_, ID_BOOK)); },
         focusIs(WinWindowFromID(book_, ID_BOOK)), {}},
        {"turn back to A", [&] { EXPECT_EQ(turnTo(g_pageIds[0]), TRUE); }, [] { return true; }, {"B-", "A+"}},
        {"turn to no page", [&] { EXPECT_EQ(turnTo(999), FALSE); }, [] { return true; }, {}},
        {"the user clicks tab B", [&] { clickTab(1); }, [&] { return activated(); }, {"A-", "B+"}},
        {"and tab B again", [&] { clickTab(1); }, [] { return true; }, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(winqt::RunUntil(s.done));
        winqt::Settle();
        EXPECT_EQ(Activations(), s.expected);
    }
}

// The page window fills the page area; the page colour shows around it
// only (in the status line).
TEST_F(Notebook, PageWindowsFillThePageArea) {
    book_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BookProc, 0, DLG_BOOK, nullptr);
    winqt::Settle();
    const winqt::Image image = winqt::Grab(WinWindowFromID(book_, ID_BOOK));
    size_t green = 0;
    for (ULONG pixel : image.pixels) green += pixel == (0xFF000000 | kPageColor);
    EXPECT_GT(green, 0u);
    // The page template is 300 x 200 pixels; the area is wider and higher.
    EXPECT_NE(image.At(image.cx - 12, image.cy / 2), 0xFF000000 | kPageColor);
    EXPECT_NE(image.At(image.cx / 2, image.cy - 12), 0xFF000000 | kPageColor);
}

// The tabs at the bottom, A current and B not: from the line where they
// meet the page to its outer edge, a tab that is not the current one is as
// high as BKM_SETDIMENSIONS asked; the current one stands out further.
TEST_F(Notebook, TabsShowAtTheHeightTheNotebookAsksFor) {
    book_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BookProc, 0, DLG_BOOK, nullptr);
    winqt::Settle();
    const winqt::Image image = winqt::Grab(WinWindowFromID(book_, ID_BOOK));
    const ULONG background = image.At(image.cx / 2, 0);
    // The lowest row at x that is not the notebook's background.
    const auto outerEdge = [&](LONG x) {
        LONG y = 0;
        while (y < image.cy && image.At(x, y) == background) ++y;
        return y;
    };
    // Right of the tabs, the line where the tabs meet the page.
    const LONG baseLine = outerEdge(2 * kTabCx + 20);
    const LONG current = outerEdge(kTabCx / 2), other = outerEdge(kTabCx + kTabCx / 2);
    EXPECT_EQ(baseLine - other + 1, kTabCy) << "tab from row " << other << " to " << baseLine;
    EXPECT_GT(baseLine - current + 1, kTabCy) << "tab from row " << current << " to " << baseLine;
}

// The page buttons show at the end of the tab row only when the tabs do not
// all fit there: two tabs of 110 pixels fit in 400, two of 250 do not.
TEST_F(Notebook, PageButtonsShowOnlyWhenTheTabsDoNotFit) {
    for (const USHORT cx : {kTabCx, USHORT(250)}) {
        SCOPED_TRACE(cx);
        g_tabCx = cx;
        book_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BookProc, 0, DLG_BOOK, nullptr);
        winqt::Settle();
        const winqt::Image image = winqt::Grab(WinWindowFromID(book_, ID_BOOK));
        const ULONG background = image.At(image.cx / 2, 0);
        // The row's last 40 pixels, below the line where the tabs meet the page.
        int drawn = 0;
        for (LONG y = 0; y < kTabCy - 4; ++y) {
            for (LONG x = image.cx - 40; x < image.cx; ++x) drawn += image.At(x, y) != background;
        }
        if (cx == kTabCx) {
            EXPECT_EQ(drawn, 0) << "page buttons beside tabs that fit";
        } else {
            EXPECT_GT(drawn, 0) << "no page buttons for tabs that do not fit";
        }
        WinDestroyWindow(book_);
        book_ = 0;
        winqt::Settle();
    }
    g_tabCx = kTabCx;
}

}  // namespace
