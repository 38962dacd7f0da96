// Dialogs from templates on Qt's offscreen platform: where controls land,
// tab order, radio groups, list boxes, entry fields, modal loops and keys,
// and drops of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/winqt/winqt_support.h"

namespace {

using winqt::CountRecorded;
using winqt::Recorded;

// The first entry of each template is the frame, and its id is the template's own id. The tests
// look controls up by the ids below, so no two controls of one dialog may share one.
constexpr ULONG DLG_CONTROLS = 1000;
constexpr ULONG DLG_DROP = 1100;
constexpr ULONG GB_CHOICE = 10, RB_ONE = 11, RB_TWO = 12, RB_THREE = 13;
constexpr ULONG ST_RED = 20, ST_BLUE = 21;
constexpr ULONG EF_NAME = 30, EF_PLAIN = 31, LB_ITEMS = 40, PB_OK = 50, PB_OTHER = 51;
constexpr ULONG ID_TARGET = 8002;
// The ping carries the dialog's window handle in mp1, so that the partner knows whom to answer;
// the pong carries nothing.
constexpr ULONG WM_TEST_PING = WM_USER + 1;
constexpr ULONG WM_TEST_PONG = WM_USER + 2;

constexpr ULONG flRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr ULONG flPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Template colours are 0xRRGGBB without an alpha byte, while the grabbed pixels are compared with
// 0xFF on top: 0xFF0000 here is expected as 0xFFFF0000 in the image.
const PRESPARAM_DEF aRed[] = {{PP_BACKGROUNDCOLOR, 0xFF0000, nullptr}};
const PRESPARAM_DEF aBlue[] = {{PP_BACKGROUNDCOLOR, 0x0000FF, nullptr}};

// Tab stops in template order are 11, 12, 13, 30, 40, 50, 51; 31 is none.
const DLGITEM_DEF aControls[] = {
    {WC_FRAME, DLG_CONTROLS, "Controls", 10, 10, 120, 90, WS_VISIBLE, FCF_TITLEBAR, nullptr, 0},
    {WC_STATIC, GB_CHOICE, "Choice", 4, 50, 60, 36, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, nullptr, 0},
    {WC_BUTTON, RB_ONE, "One", 8, 72, 50, 8, flRadio, 0, nullptr, 0},
    {WC_BUTTON, RB_TWO, "Two", 8, 63, 50, 8, flRadio, 0, nullptr, 0},
    {WC_BUTTON, RB_THREE, "Three", 8, 54, 50, 8, flRadio, 0, nullptr, 0},
    {WC_STATIC, ST_RED, "", 70, 70, 20, 10, WS_VISIBLE | WS_GROUP | SS_TEXT, 0, aRed, 1},
    {WC_ENTRYFIELD, EF_NAME, "", 4, 38, 50, 8, WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_PLAIN, "", 60, 38, 50, 8, WS_VISIBLE | ES_MARGIN, 0, nullptr, 0},
    {WC_LISTBOX, LB_ITEMS, "", 60, 4, 50, 30, WS_VISIBLE | WS_TABSTOP, 0, nullptr, 0},
    {WC_BUTTON, PB_OK, "OK", 4, 4, 24, 12, flPush | BS_DEFAULT, 0, nullptr, 0},
    {WC_BUTTON, PB_OTHER, "Other", 30, 4, 24, 12, flPush, 0, nullptr, 0},
    {WC_STATIC, ST_BLUE, "", 2, 20, 6, 4, WS_VISIBLE | SS_TEXT, 0, aBlue, 1},
};
const DLGTEMPLATE_DEF tmplControls = {DLG_CONTROLS, aControls, std::size(aControls)};

// The frame has no controls because the drop test creates its target window inside it by hand.
const DLGITEM_DEF aDrop[] = {
    {WC_FRAME, DLG_DROP, "Drop", 10, 10, 100, 60, WS_VISIBLE, FCF_TITLEBAR, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplDrop = {DLG_DROP, aDrop, std::size(aDrop)};

// Two fields of one width with the same text, one lower than a line of the
// dialog font and one with room to spare.
constexpr ULONG DLG_FIELDS = 1200, EF_LOW = 60, EF_TALL = 61;
// At 2 pixels per unit the low field is 14 pixels high (rows 80 to 94) and the tall one 48 (rows
// 60 to 108). They lie side by side, so neither field's text gets into the columns counted for the
// other.
const DLGITEM_DEF aFields[] = {
    {WC_FRAME, DLG_FIELDS, "Fields", 10, 10, 140, 60, WS_VISIBLE, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_LOW, "Wgjpqy", 10, 40, 60, 7, WS_VISIBLE | ES_MARGIN, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_TALL, "Wgjpqy", 80, 30, 60, 24, WS_VISIBLE | ES_MARGIN, 0, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplFields = {DLG_FIELDS, aFields, std::size(aFields)};

// What the dialog procedure does beyond recording.
ULONG g_initFocus = 0;                   // a control to focus at WM_INITDLG
// The pairs are read while WM_INITDLG is handled, so a test has to fill them before it opens the
// dialog. An empty list presses nothing, and g_initKeyTarget is then not used.
std::vector<std::pair<USHORT, CHAR>> g_initKeys;  // keys for g_initKeyTarget
ULONG g_initKeyTarget = 0;
HWND g_partner = 0;                      // an object window that answers pings
bool g_dismissOnCommand = true;

// Records each message before acting on it, so a test can count messages that end here as well as
// those passed on to WinDefDlgProc. The globals above choose the variations, and SetUp puts them
// back to their defaults.
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Recorded().push_back({hwnd, msg, mp1, mp2});
    switch (msg) {
        case WM_INITDLG:
            // WinDlgBox returns to the test only when the dialog has ended, so keys meant for a
            // modal dialog have to be pressed from in here.
            for (const auto& [vkey, ch] : g_initKeys) PlatTestKey(WinWindowFromID(hwnd, g_initKeyTarget), vkey, ch);
            // The ping is posted, not sent: it waits in the queue until a message loop dispatches
            // it, which makes its answer a proof that the loop serves other windows too.
            if (g_partner) WinPostMsg(g_partner, WM_TEST_PING, MPFROMHWND(hwnd), nullptr);
            if (g_initFocus) {
                WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, g_initFocus));
                // TRUE says that the procedure has set the focus itself. After FALSE the dialog
                // gives it to the first tab stop, which is RB_ONE in the controls dialog.
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        case WM_TEST_PONG:
            // The number is none of this file's control ids, so as a result of WinDlgBox it can
            // only come from this call.
            WinDismissDlg(hwnd, 4242);
            return nullptr;
        case WM_COMMAND:
            // Default handling dismisses the dialog with the command's id as the result. Returning
            // early keeps the dialog up for a test that goes on using it after pressing a button.
            if (!g_dismissOnCommand) return nullptr;
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Answers a ping by posting the pong to the window named in mp1. The ping is recorded with this
// window's handle, so a test can tell it from the dialog's messages.
MRESULT PartnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TEST_PING) {
        Recorded().push_back({hwnd, msg, mp1, mp2});
        WinPostMsg(HWNDFROMMP(mp1), WM_TEST_PONG, nullptr, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Shared ground of the tests: a test loads a template with Load, reaches its controls with Ctl and
// Send, and reads what RecordingDlgProc wrote to Recorded(). Templates and the partner's class are
// registered once for the suite, before the first dialog is loaded.
class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        winqt::InitMainThread();
        winqt::UseResources({&tmplControls, &tmplDrop, &tmplFields}, {});
        WinRegisterClass(0, "WinQtPartner", PartnerProc, 0, 0);
    }

    // The globals outlive a test. Without this reset, keys or a focus set for one test would also
    // act on the next test's dialog.
    void SetUp() override {
        Recorded().clear();
        g_initFocus = 0;
        g_initKeys.clear();
        g_initKeyTarget = 0;
        g_partner = 0;
        g_dismissOnCommand = true;
    }

    void TearDown() override {
        // dlg_ is still 0 in tests that use WinDlgBox, which destroys its dialog itself. Settling
        // afterwards keeps leftovers of this window out of the next test.
        if (dlg_) WinDestroyWindow(dlg_);
        winqt::Settle();
    }

    // Keeps the handle for Ctl, Send and TearDown. A second call in one test would overwrite it
    // and leave the first dialog undestroyed. The check is an EXPECT because a fatal gtest
    // assertion cannot stand in a function that returns a value.
    HWND Load(ULONG id) {
        dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, 0, id, nullptr);
        EXPECT_NE(dlg_, 0u);
        return dlg_;
    }

    HWND Ctl(ULONG id) const { return WinWindowFromID(dlg_, id); }

    MRESULT Send(ULONG id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        return WinSendDlgItemMsg(dlg_, id, msg, mp1, mp2);
    }

    // As a member it lives from before SetUp until after TearDown, so it spans the whole test.
    winqt::Watchdog watchdog_;
    HWND dlg_ = 0;
};

// 2 pixels per dialog unit, counted from the dialog's lower left corner.
TEST_F(Dialogs, ControlsLandWhereTheirUnitsSay) {
    Load(DLG_CONTROLS);
    winqt::Settle();
    const winqt::Image image = winqt::Grab(dlg_);
    // The template's 120 by 90 units give 240 by 180 pixels. A wrong size ends the test here,
    // because the points read below are worked out for this one.
    ASSERT_EQ(image.cx, 240);
    ASSERT_EQ(image.cy, 180);
    // The rectangles are the template's units doubled. The red static at (70, 70), 20 by 10 units,
    // covers x 140 to 180 and y 140 to 160; the blue one at (2, 20), 6 by 4 units, covers x 4 to
    // 16 and y 40 to 48.
    struct Case {
        const char* what;
        RECTL pixels;  // exclusive at the top and right
        ULONG color;
    } cases[] = {{"red static", {140, 140, 180, 160}, 0xFFFF0000}, {"blue static", {4, 40, 16, 48}, 0xFF0000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECTL& r = c.pixels;
        EXPECT_EQ(image.At(r.xLeft, r.yBottom), c.color);
        // The right and top bounds are exclusive, so the last pixel inside is one less: (179, 159)
        // for the red static.
        EXPECT_EQ(image.At(r.xRight - 1, r.yTop - 1), c.color);
        const LONG midX = (r.xLeft + r.xRight) / 2, midY = (r.yBottom + r.yTop) / 2;
        // One pixel beyond the middle of each side must have another colour. Together with the two
        // corners this catches a control that is shifted or too large by a single pixel.
        EXPECT_NE(image.At(r.xLeft - 1, midY), c.color);
        EXPECT_NE(image.At(r.xRight, midY), c.color);
        EXPECT_NE(image.At(midX, r.yBottom - 1), c.color);
        EXPECT_NE(image.At(midX, r.yTop), c.color);
    }
}

// The group box "Choice" covers pixels (8, 100) to (128, 172): its frame
// line is the rectangle's top row, and its title sits across that line, as
// high above it as below.
TEST_F(Dialogs, GroupBoxLineRunsAlongTheTopOfItsRectangleUnderItsTitle) {
    Load(DLG_CONTROLS);
    winqt::Settle();
    const winqt::Image image = winqt::Grab(dlg_);
    constexpr LONG kTopRow = 171, kLeft = 8, kRight = 128;
    // The sample is at (120, 179), in the topmost row of the 180 pixel high image: above the box
    // and near its right end, away from the title.
    const ULONG background = image.At(kRight - 8, kTopRow + 8);

    // Right of the title: background down to the top row, the line there.
    for (LONG y = kTopRow + 7; y > kTopRow; --y) EXPECT_EQ(image.At(kRight - 8, y), background) << "row " << y;
    EXPECT_NE(image.At(kRight - 8, kTopRow), background);

    // The title's ink, in the left half of the box, between the top row of
    // the radio buttons (159) and the template's edge.
    const auto dark = [](ULONG pixel) {
        // The three channels together must stay below 288, an average of 96. 0x505050 adds up to
        // 240 and is ink; 0x808080 adds up to 384 and is not.
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60;
    };
    LONG inkTop = -1, inkBottom = -1;
    // Starts at row 161, just above the radio button "One", whose label would otherwise be counted
    // as title ink.
    for (LONG y = kTopRow - 10; y < image.cy; ++y) {
        for (LONG x = kLeft; x < (kLeft + kRight) / 2; ++x) {
            if (!dark(image.At(x, y))) continue;
            // Rows count upwards from the bottom of the image, so the first row with ink is the
            // title's lowest and the last one found is its highest.
            if (inkBottom < 0) inkBottom = y;
            inkTop = y;
        }
    }
    // Without ink both values would still be -1, and the check that the ink reaches below the line
    // would pass for no reason.
    ASSERT_GE(inkBottom, 0) << "no title";
    EXPECT_GT(inkTop, kTopRow);
    EXPECT_LT(inkBottom, kTopRow);
    // Ink from row 166 to row 177, for example, has its middle at 171.5, half a row off the line
    // and within the two rows allowed.
    EXPECT_NEAR((inkTop + inkBottom) / 2.0, kTopRow, 2.0) << "ink from " << inkBottom << " to " << inkTop;
}

// The steps are one continuous walk, each starting where the one before ended. Going forward it
// passes over EF_PLAIN, which is no tab stop, and wraps from the last button to the first radio
// button; the last two steps go back across the same wrap.
TEST_F(Dialogs, TabMovesAlongTheTabStopsInTemplateOrder) {
    Load(DLG_CONTROLS);
    ASSERT_TRUE(winqt::RunUntil([&] { return WinQueryFocus(HWND_DESKTOP) == Ctl(RB_ONE); }));
    struct Step {
        USHORT vkey;
        ULONG from, to;
    } steps[] = {{VK_TAB, RB_ONE, RB_TWO},     {VK_TAB, RB_TWO, RB_THREE}, {VK_TAB, RB_THREE, EF_NAME},
                 {VK_TAB, EF_NAME, LB_ITEMS},  {VK_TAB, LB_ITEMS, PB_OK},  {VK_TAB, PB_OK, PB_OTHER},
                 {VK_TAB, PB_OTHER, RB_ONE},   {VK_BACKTAB, RB_ONE, PB_OTHER}, {VK_BACKTAB, PB_OTHER, PB_OK}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "from " << s.from << (s.vkey == VK_TAB ? " forward" : " back"));
        // A wrong position ends the test, since the steps after it would all start from the wrong
        // control.
        ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), Ctl(s.from));
        PlatTestKey(Ctl(s.from), s.vkey, 0);
        // Waits for the focus to leave the old control, not to reach the expected one. A wrong
        // destination is then reported by the next check with its id, not as a mere timeout.
        EXPECT_TRUE(winqt::RunUntil([&] { return WinQueryFocus(HWND_DESKTOP) != Ctl(s.from); }));
        EXPECT_EQ(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID), s.to);
    }
}

// The group begins at the group box (index 0); clicking an automatic radio
// button checks it alone and tells the owner.
TEST_F(Dialogs, RadioButtonsOfAGroupCountFromTheGroupBox) {
    Load(DLG_CONTROLS);
    // The message result is unsigned, so it is cast back to LONG to compare with -1, the answer
    // while no button of the group is checked.
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(Send(RB_ONE, BM_QUERYCHECKINDEX))), -1);
    // The last case clicks the button that is already checked: it has to stay checked and still
    // notify the owner.
    struct Case {
        ULONG click;
        LONG index;
    } cases[] = {{RB_TWO, 2}, {RB_ONE, 1}, {RB_THREE, 3}, {RB_THREE, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "click " << c.click);
        Recorded().clear();
        PlatTestClick(Ctl(c.click));
        ASSERT_TRUE(winqt::RunUntil([] { return CountRecorded(WM_CONTROL) > 0; }));
        // This takes the newest message of whatever kind, so it relies on nothing being recorded
        // after the button's notice before the wait ends.
        const winqt::Message& m = Recorded().back();
        EXPECT_EQ(SHORT1FROMMP(m.mp1), c.click);
        EXPECT_EQ(SHORT2FROMMP(m.mp1), BN_CLICKED);
        EXPECT_EQ(HWNDFROMMP(m.mp2), Ctl(c.click));
        // Asked for the checked index, each of the three buttons must give the same answer,
        // whichever of them was clicked.
        for (ULONG id : {RB_ONE, RB_TWO, RB_THREE}) {
            EXPECT_EQ(LONGFROMMR(Send(id, BM_QUERYCHECK)), id == c.click ? 1u : 0u) << id;
            EXPECT_EQ(static_cast<LONG>(LONGFROMMR(Send(id, BM_QUERYCHECKINDEX))), c.index) << id;
        }
    }
}

// A table of list box messages, each with its result and whether the owner
// hears LN_SELECT.
TEST_F(Dialogs, ListBoxAnswersItsMessages) {
    Load(DLG_CONTROLS);
    // Joins the returned length and the text into one string, such as "5:alpha". cchMax includes
    // the terminating null, so a room of 3 gives "2:al". The buffer starts as "untouched" so that
    // a query which leaves it alone cannot pass for one that returned an empty text.
    const auto text = [&](SHORT index, SHORT cchMax) {
        char buffer[64] = "untouched";
        const LONG n = static_cast<LONG>(LONGFROMMR(Send(LB_ITEMS, LM_QUERYITEMTEXT, MPFROM2SHORT(index, cchMax), buffer)));
        return std::to_string(n) + ":" + buffer;
    };
    // Each record holds the index to insert at and the number of strings to take. Both are used
    // with the same array, so infoEnd, with a count of 1, adds only "one".
    LBOXINFO infoFirst = {0, 2, 0, 0};
    LBOXINFO infoEnd = {LIT_END, 1, 0, 0};
    PCSZ apszMany[] = {"one", "two"};
    // The steps build on each other. After three inserts the list is gamma, alpha, beta; the
    // deletions return the number of items left, 2 and then 1; the multiple inserts then give one,
    // two, beta, one. A step put in between changes the results of those after it.
    struct Step {
        const char* what;
        ULONG msg;
        MPARAM mp1;
        MPARAM mp2;
        LONG result;
        bool notifies;
    } steps[] = {
        {"insert at the end", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("alpha"), 0, false},
        {"insert at the end again", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("beta"), 1, false},
        {"insert first", LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("gamma"), 0, false},
        {"count", LM_QUERYITEMCOUNT, nullptr, nullptr, 3, false},
        {"no selection yet", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, LIT_NONE, false},
        {"select alpha", LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE), TRUE, true},
        {"alpha is selected", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, 1, false},
        {"nothing after it", LM_QUERYSELECTION, MPFROMSHORT(1), nullptr, LIT_NONE, false},
        {"select beyond the end", LM_SELECTITEM, MPFROMSHORT(7), MPFROMSHORT(TRUE), FALSE, false},
        {"delete gamma", LM_DELETEITEM, MPFROMSHORT(0), nullptr, 2, false},
        {"alpha moved up, still selected", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, 0, false},
        {"delete alpha", LM_DELETEITEM, MPFROMSHORT(0), nullptr, 1, false},
        {"beta did not become selected", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, LIT_NONE, false},
        {"insert two first at once", LM_INSERTMULTITEMS, MPFROMP(&infoFirst), MPFROMP(apszMany), 2, false},
        {"and one at the end", LM_INSERTMULTITEMS, MPFROMP(&infoEnd), MPFROMP(apszMany), 1, false},
        {"four now", LM_QUERYITEMCOUNT, nullptr, nullptr, 4, false},
        {"delete all", LM_DELETEALL, nullptr, nullptr, TRUE, false},
        {"empty", LM_QUERYITEMCOUNT, nullptr, nullptr, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Earlier notices stay in the record, so only the difference counts. No message loop runs
        // between the two counts, so the owner must have been told by the time the send returns.
        const size_t before = CountRecorded(WM_CONTROL);
        EXPECT_EQ(static_cast<LONG>(LONGFROMMR(Send(LB_ITEMS, s.msg, s.mp1, s.mp2))), s.result);
        EXPECT_EQ(CountRecorded(WM_CONTROL) - before, s.notifies ? 1u : 0u);
        // The extra text checks are tied to a step by its label. If the label changes in the
        // table, it has to change here too, or the checks no longer run.
        if (std::string(s.what) == "four now") {
            EXPECT_EQ(text(0, 64), "3:one");
            EXPECT_EQ(text(1, 64), "3:two");
            EXPECT_EQ(text(2, 64), "4:beta");
            EXPECT_EQ(text(3, 64), "3:one");
        }
        if (std::string(s.what) == "insert first") {
            EXPECT_EQ(text(1, 64), "5:alpha");
            EXPECT_EQ(text(1, 3), "2:al");
            EXPECT_EQ(text(5, 64), "0:");
        }
    }

    // The user's click on an item selects it and tells the owner.
    Send(LB_ITEMS, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("delta"));
    Recorded().clear();
    SWP swp;
    WinQueryWindowPos(Ctl(LB_ITEMS), &swp);
    // Mouse points count from the lower left corner, so the first item is near the top edge: the
    // 60 pixel high list is clicked at y 52. It holds only "delta" at this point, which makes the
    // selected index 0.
    PlatTestMouseDown(Ctl(LB_ITEMS), 1, 10, swp.cy - 8);
    PlatTestMouseUp(Ctl(LB_ITEMS), 1, 10, swp.cy - 8);
    ASSERT_TRUE(winqt::RunUntil([] { return CountRecorded(WM_CONTROL) > 0; }));
    EXPECT_EQ(SHORT1FROMMP(Recorded().back().mp1), LB_ITEMS);
    EXPECT_EQ(SHORT2FROMMP(Recorded().back().mp1), LN_SELECT);
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(Send(LB_ITEMS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)))), 0);
}

TEST_F(Dialogs, EntryFieldKeepsTheRecordAndTellsItsOwnerAboutTheFocusAndTheLimit) {
    Load(DLG_CONTROLS);
    // Counts only the notices of EF_NAME that carry the given code, because other controls of the
    // dialog report to the same owner through WM_CONTROL.
    const auto notified = [](USHORT code) {
        return std::count_if(Recorded().begin(), Recorded().end(), [code](const winqt::Message& m) {
            return m.msg == WM_CONTROL && SHORT1FROMMP(m.mp1) == EF_NAME && SHORT2FROMMP(m.mp1) == code;
        });
    };
    const auto text = [&] {
        char buffer[64];
        WinQueryWindowText(Ctl(EF_NAME), sizeof buffer, buffer);
        return std::string(buffer);
    };
    WinSetFocus(HWND_DESKTOP, Ctl(EF_NAME));
    ASSERT_TRUE(winqt::RunUntil([&] { return notified(EN_SETFOCUS) == 1; }));
    EXPECT_EQ(notified(EN_KILLFOCUS), 0);

    // Typing reaches the record; the limit holds for typing only, and each
    // key it refuses is told to the owner.
    Send(EF_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(3));
    // Four keys against a limit of three: "a", "b" and "c" go in and "d" is refused, which makes
    // one overflow notice.
    for (CHAR ch : std::string("abcd")) PlatTestKey(Ctl(EF_NAME), 0, ch);
    ASSERT_TRUE(winqt::RunUntil([&] { return text() == "abc" && notified(EN_OVERFLOW) == 1; }));
    // The wait above ends as soon as both values fit. Letting the queue run on shows whether a
    // further key or notice would still change them.
    winqt::Settle();
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(notified(EN_OVERFLOW), 1);
    // Text set by the program is 29 characters long and is kept whole despite the limit of 3. The
    // field is then far over its limit, so the next typed key has to be refused and raises the
    // count to 2.
    WinSetWindowText(Ctl(EF_NAME), "/a/path/longer/than/the/limit");
    EXPECT_EQ(text(), "/a/path/longer/than/the/limit");
    PlatTestKey(Ctl(EF_NAME), 0, 'x');
    winqt::Settle();
    EXPECT_EQ(text(), "/a/path/longer/than/the/limit");
    EXPECT_EQ(notified(EN_OVERFLOW), 2);

    PlatTestKey(Ctl(EF_NAME), VK_TAB, 0);
    ASSERT_TRUE(winqt::RunUntil([&] { return notified(EN_KILLFOCUS) == 1; }));
    // Tab lands on the list box because EF_PLAIN, next in the template, is no tab stop.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Ctl(LB_ITEMS));
    EXPECT_EQ(notified(EN_SETFOCUS), 1);
}

// A field lower than a line of its font still shows its text whole: the
// text in the low field has as many dark pixels as in the tall one.
TEST_F(Dialogs, EntryFieldShowsItsTextWholeWhenLowerThanALine) {
    Load(DLG_FIELDS);
    winqt::Settle();
    const winqt::Image image = winqt::Grab(dlg_);
    // Counts dark pixels around a field in the image of the whole dialog, so text drawn above or
    // below a field that is too low is still found. For EF_LOW the area is columns 24 to 136 and
    // rows 68 to 106. The id must be one from aFields, because the search result is used without a
    // check.
    const auto inkAround = [&image](ULONG id) {
        const DLGITEM_DEF& item = *std::find_if(std::begin(aFields), std::end(aFields),
                                                [id](const DLGITEM_DEF& d) { return d.id == id; });
        // The columns inside the frame's sides, the rows a little beyond
        // the field's own.
        const LONG x0 = item.x * 2 + 4, x1 = (item.x + item.cx) * 2 - 4;
        const LONG y0 = std::max<LONG>(item.y * 2 - 12, 0), y1 = std::min<LONG>((item.y + item.cy) * 2 + 12, image.cy);
        int cInk = 0;
        for (LONG y = y0; y < y1; ++y) {
            for (LONG x = x0; x < x1; ++x) {
                const ULONG px = image.At(x, y);
                // Here each channel has to be below 0x60 by itself, so a strongly coloured pixel
                // does not count as ink.
                if (((px >> 16) & 0xFF) < 0x60 && ((px >> 8) & 0xFF) < 0x60 && (px & 0xFF) < 0x60) ++cInk;
            }
        }
        return cInk;
    };
    const int cTall = inkAround(EF_TALL);
    // Guards the comparison below, which two fields showing no text at all would also satisfy with
    // 0 equal to 0.
    ASSERT_GT(cTall, 20) << "the tall field shows its text";
    EXPECT_EQ(inkAround(EF_LOW), cTall);
}

// Presses on the frame's background (not on a control) are posted with the
// point from the lower left corner.
TEST_F(Dialogs, PressesOnTheBackgroundArePostedWithTheirPoint) {
    // The click on "Other" at the end raises WM_COMMAND, which would otherwise dismiss the dialog
    // while it is still being examined.
    g_dismissOnCommand = false;
    Load(DLG_CONTROLS);
    // Both points lie right of x 220, where the controls furthest to the right end, so the presses
    // fall on the frame itself.
    struct Case {
        ULONG button;
        LONG x, y;
        ULONG down, up;
    } cases[] = {{1, 230, 100, WM_BUTTON1DOWN, WM_BUTTON1UP}, {2, 236, 175, WM_BUTTON2DOWN, WM_BUTTON2UP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        Recorded().clear();
        PlatTestMouseDown(dlg_, c.button, c.x, c.y);
        PlatTestMouseUp(dlg_, c.button, c.x, c.y);
        // The release comes after the press, so once it is recorded the press must be there as
        // well, exactly once.
        ASSERT_TRUE(winqt::RunUntil([&] { return CountRecorded(c.up, dlg_) > 0; }));
        ASSERT_EQ(CountRecorded(c.down, dlg_), 1u);
        for (const winqt::Message& m : Recorded()) {
            if (m.msg != c.down && m.msg != c.up) continue;
            EXPECT_EQ(SHORT1FROMMP(m.mp1), c.x);
            EXPECT_EQ(SHORT2FROMMP(m.mp1), c.y);
        }
    }
    // On a control the press is the control's.
    Recorded().clear();
    PlatTestClick(Ctl(PB_OTHER));
    ASSERT_TRUE(winqt::RunUntil([] { return CountRecorded(WM_COMMAND) > 0; }));
    EXPECT_EQ(CountRecorded(WM_BUTTON1DOWN), 0u);
    EXPECT_EQ(SHORT1FROMMP(Recorded().back().mp1), PB_OTHER);
    EXPECT_EQ(SHORT1FROMMP(Recorded().back().mp2), CMDSRC_PUSHBUTTON);
}

// WinDlgBox gives WinDismissDlg's value, while other windows' messages go
// on: here a ping and its answer are what dismisses the dialog.
TEST_F(Dialogs, DialogBoxReturnsTheDismissValueAndKeepsDispatching) {
    g_partner = WinCreateWindow(HWND_OBJECT, "WinQtPartner", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 1, nullptr, nullptr);
    // WM_INITDLG posts the ping, the modal loop delivers it to the partner, and the partner's pong
    // dismisses the dialog with 4242. A loop that served only the dialog's own messages would
    // never get to the end.
    const ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, 0, DLG_CONTROLS, nullptr);
    EXPECT_EQ(result, 4242u);
    EXPECT_EQ(CountRecorded(WM_TEST_PING, g_partner), 1u);
    WinDestroyWindow(g_partner);
}

// Escape cancels; Enter presses the focused push button, else the default.
TEST_F(Dialogs, KeysEndADialogBox) {
    // The key goes to the target; a focus of 0 leaves the focus where the dialog puts it. When a
    // button ends the dialog, the result is that button's id: PB_OK as the default, PB_OTHER when
    // it has the focus.
    struct Case {
        const char* what;
        ULONG focus;
        ULONG target;
        USHORT vkey;
        ULONG result;
    } cases[] = {
        {"Escape in an entry field", 0, EF_NAME, VK_ESC, DID_CANCEL},
        {"Escape on a radio button", 0, RB_TWO, VK_ESC, DID_CANCEL},
        {"Enter in an entry field", 0, EF_NAME, VK_NEWLINE, PB_OK},
        {"Enter on a push button", PB_OTHER, PB_OTHER, VK_NEWLINE, PB_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_initFocus = c.focus;
        g_initKeyTarget = c.target;
        g_initKeys = {{c.vkey, 0}};
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, 0, DLG_CONTROLS, nullptr), c.result);
    }
}

// ---- Drops

std::vector<std::string> g_dropped;  // container + "|" + source per item
// Only DOR_DROP is returned as such. With another value TargetProc leaves the answer to
// WinDefWindowProc, which the refusing case expects not to accept.
USHORT g_dragAnswer = DOR_DROP;

// Accepts or refuses a drag according to g_dragAnswer and, on a drop, copies the names of the
// items into g_dropped. Both messages are recorded, so the test can tell a refusal by the window
// from a drag it was never asked about.
MRESULT TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case DM_DRAGOVER:
            Recorded().push_back({hwnd, msg, mp1, mp2});
            if (g_dragAnswer != DOR_DROP) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
        case DM_DROP: {
            Recorded().push_back({hwnd, msg, mp1, mp2});
            auto info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
            // Access to the drag information has to be gained before the items are read. It is
            // freed only after the loop, when the names have been copied into strings of their
            // own.
            DrgAccessDraginfo(info);
            for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i) {
                PDRAGITEM item = DrgQueryDragitemPtr(info, i);
                char container[CCHMAXPATH], source[CCHMAXPATH];
                DrgQueryStrName(item->hstrContainerName, sizeof container, container);
                DrgQueryStrName(item->hstrSourceName, sizeof source, source);
                g_dropped.push_back(std::string(container) + "|" + source);
            }
            DrgFreeDraginfo(info);
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

TEST_F(Dialogs, DropsOfLocalFilesReachTheWindowUnderThePointer) {
    WinRegisterClass(0, "WinQtTarget", TargetProc, 0, 0);
    Load(DLG_DROP);
    const HWND target =
        WinCreateWindow(dlg_, "WinQtTarget", "", WS_VISIBLE, 20, 20, 100, 60, dlg_, HWND_TOP, ID_TARGET, nullptr, nullptr);
    ASSERT_NE(target, 0u);
    // The slash at the end belongs to the container name, so a dropped file is expected as the
    // directory with its slash, then "|", then the bare file name.
    const std::string dir = winqt::ScratchPath("drop") + "/";
    struct Case {
        const char* what;
        std::vector<std::string> files;  // empty: the data below instead
        const char* mime;
        const char* data;
        USHORT answer;
        BOOL accepted;
        bool asked;  // DM_DRAGOVER came
        std::vector<std::string> dropped;
    } cases[] = {
        {"two files, taken", {dir + "a.mp3", dir + "b c.wav"}, nullptr, nullptr, DOR_DROP, TRUE, true,
         {dir + "|a.mp3", dir + "|b c.wav"}},
        {"two files, refused by the window", {dir + "a.mp3", dir + "b c.wav"}, nullptr, nullptr, DOR_NEVERDROP, FALSE, true, {}},
        {"plain text", {}, "text/plain", "hello", DOR_DROP, FALSE, false, {}},
        {"a remote file", {}, "text/uri-list", "http://example.com/a.mp3\r\n", DOR_DROP, FALSE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorded().clear();
        g_dropped.clear();
        g_dragAnswer = c.answer;
        // The pointers refer to the strings in c.files, which stay unchanged until the drop is
        // over.
        std::vector<PCSZ> paths;
        for (const std::string& f : c.files) paths.push_back(f.c_str());
        const BOOL accepted = c.files.empty() ? PlatTestDropData(target, c.mime, c.data)
                                              : PlatTestDropFiles(target, paths.data(), static_cast<ULONG>(paths.size()));
        EXPECT_EQ(accepted, c.accepted);
        // The number of DM_DRAGOVER messages is left open; it matters only whether one came. Plain
        // text and a remote file have to be turned down without asking the window.
        EXPECT_EQ(CountRecorded(DM_DRAGOVER, target) > 0, c.asked);
        // Two files dropped together must arrive as one DM_DROP with two items, not as a message
        // for each file.
        EXPECT_EQ(CountRecorded(DM_DROP, target), c.dropped.empty() ? 0u : 1u);
        EXPECT_EQ(g_dropped, c.dropped);
        // The frame around the target hears nothing of it.
        EXPECT_EQ(CountRecorded(DM_DRAGOVER, dlg_) + CountRecorded(DM_DROP, dlg_), 0u);
    }
}

}  // namespace
