// The core's control classes without any toolkit: buttons, list boxes,
// entry fields, statics and frames as object windows, driven by their
// messages and by the input the toolkit would report, each case a row of a
// table. (The notebook has tests of its own, notebook_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/window.h"
#include "tests/support/testing.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;

namespace {

// What the owner heard: WM_CONTROL (sent) or WM_COMMAND (posted), as
// "id:code" in order.
std::vector<std::string> Heard(HWND owner) {
    // A push button posts its WM_COMMAND, so the message still waits in the queue when the click
    // returns. Draining comes first, or the recorder would be read before the command had reached
    // the owner.
    Drain(owner);
    std::vector<std::string> heard;
    for (const Received& r : TheRecorder().Only({WM_CONTROL, WM_COMMAND})) {
        // Other windows can be of the recording class too, such as GB_FIRST in the button test,
        // and what they receive is not the owner's.
        if (r.hwnd != owner) continue;
        const MPARAM mp1 = reinterpret_cast<MPARAM>(r.mp1);
        const MPARAM mp2 = reinterpret_cast<MPARAM>(r.mp2);
        // Both messages carry the control's id in the low half of mp1. The code lies in the high
        // half of mp1 for WM_CONTROL but in the low half of mp2 for WM_COMMAND, where it is the
        // command's source.
        const USHORT code = r.msg == WM_CONTROL ? SHORT2FROMMP(mp1) : SHORT1FROMMP(mp2);
        heard.push_back((r.msg == WM_CONTROL ? "control " : "command ") + std::to_string(SHORT1FROMMP(mp1)) + ":" +
                        std::to_string(code));
    }
    // Empties the recorder, so that the next call gives only what came after this one. The step
    // tables depend on it: each row lists the notifications of its own step alone.
    TheRecorder().Take();
    return heard;
}

// Builds an expected notification in the very format Heard() writes, so the two have to change
// together: id 11 with code 2 gives "control 11:2".
std::string Control(ULONG id, USHORT code) { return "control " + std::to_string(id) + ":" + std::to_string(code); }

// Each test gets a fresh message queue and an owner window that records what it receives. Make()
// puts controls under that owner, Send() and Result() reach them by id, and Heard() tells what
// they reported back.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinInitialize(0);
        // The queue comes before any window, and the recording classes before the owner, which is
        // created from one of them.
        hmq_ = WinCreateMsgQueue(0, 0);
        RegisterRecordingClasses();
        owner_ = WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 100, 100, 0, HWND_BOTTOM, 1, nullptr, nullptr);
        ASSERT_NE(owner_, 0u);
        // Drops what the owner received while it was being created, so that the first Heard() of a
        // test starts from nothing.
        TheRecorder().Take();
    }
    void TearDown() override {
        // The owner goes before the queue that serves it, and takes the controls, its children,
        // with it.
        WinDestroyWindow(owner_);
        WinDestroyMsgQueue(hmq_);
    }

    // The owner is passed as parent and as owner: as parent so that WinWindowFromID finds the
    // control by its id, as owner so that the control's notifications go to it. HWND_BOTTOM places
    // each new window behind its siblings, so the order of the Make() calls is the order in which
    // groups are counted.
    HWND Make(PCSZ cls, ULONG id, ULONG style, PCSZ text = "") {
        const HWND hwnd = WinCreateWindow(owner_, cls, text, style, 0, 0, 10, 10, owner_, HWND_BOTTOM, id, nullptr, nullptr);
        EXPECT_NE(hwnd, 0u) << id;
        return hwnd;
    }

    MRESULT Send(ULONG id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        return WinSendDlgItemMsg(owner_, id, msg, mp1, mp2);
    }
    // The cast to the signed LONG lets answers such as -1 or LIT_NONE compare equal to the
    // expected values.
    LONG Result(ULONG id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
        return static_cast<LONG>(LONGFROMMR(Send(id, msg, mp1, mp2)));
    }
    HWND Ctl(ULONG id) const { return WinWindowFromID(owner_, id); }

    HMQ hmq_ = 0;
    HWND owner_ = 0;
    Watchdog watchdog_;
};

// ---- Buttons

enum ButtonId : ULONG {
    // The ids run in the order in which the test creates the windows. Within the first group the
    // distance from GB_FIRST is thus the index BM_QUERYCHECKINDEX gives: RB_ONE is 1, RB_TWO 2,
    // RB_PLAIN 3 and RB_THREE 4.
    GB_FIRST = 10,  // the window that begins the first group (index 0)
    RB_ONE,
    RB_TWO,
    RB_PLAIN,  // a radio button that is not automatic
    RB_THREE,
    CB_AUTO,   // begins the second group
    RB_OTHER,
    CB_PLAIN,
    PB_PUSH,
    PB_OFF,    // disabled
};

// UserClick goes in as a report from the toolkit and BmClick as a message from the program; both
// are expected to have the same effect on marks and notifications. SetOn and SetOff send
// BM_SETCHECK, which tells the owner nothing.
enum class Act { UserClick, BmClick, SetOn, SetOff };

// One action and the whole state expected after it. The steps share one set of windows, so a row
// builds on those before it and cannot be moved or removed alone.
struct ButtonStep {
    const char* what;
    Act act;
    ULONG id;
    // Compared for SetOn and SetOff only; the rows that click hold 0 here.
    LONG result;                      // of BM_SETCHECK: the check mark it replaced
    // Listed in the order of kCheckable, because the vectors are compared element by element.
    std::vector<ULONG> checked;       // every button with a check mark that is checked now
    // With two marks in the group the lower index counts: while RB_PLAIN and RB_THREE are both
    // checked the answer is 3, and it becomes 4 once RB_PLAIN is cleared.
    LONG firstGroupIndex;             // BM_QUERYCHECKINDEX of the first group
    std::vector<std::string> heard;
};

// The buttons asked for their mark after each step. The push buttons are left out; the test asks
// PB_PUSH separately and expects 0 throughout.
const std::vector<ULONG> kCheckable = {RB_ONE, RB_TWO, RB_PLAIN, RB_THREE, CB_AUTO, RB_OTHER, CB_PLAIN};

// An automatic radio button clears only the other automatic ones of its group. Clicking RB_THREE
// therefore takes the mark from RB_ONE but leaves the one the program set on RB_PLAIN, giving
// {RB_PLAIN, RB_THREE}.
const ButtonStep kButtonSteps[] = {
    {"the user clicks two", Act::UserClick, RB_TWO, 0, {RB_TWO}, 2, {Control(RB_TWO, BN_CLICKED)}},
    {"BM_CLICK on one moves the check", Act::BmClick, RB_ONE, 0, {RB_ONE}, 1, {Control(RB_ONE, BN_CLICKED)}},
    {"clicking the checked one keeps it", Act::UserClick, RB_ONE, 0, {RB_ONE}, 1, {Control(RB_ONE, BN_CLICKED)}},
    {"a radio button that is not automatic only tells", Act::UserClick, RB_PLAIN, 0, {RB_ONE}, 1,
     {Control(RB_PLAIN, BN_CLICKED)}},
    {"the program checks it", Act::SetOn, RB_PLAIN, 0, {RB_ONE, RB_PLAIN}, 1, {}},
    {"three clears the automatic ones only", Act::UserClick, RB_THREE, 0, {RB_PLAIN, RB_THREE}, 3,
     {Control(RB_THREE, BN_CLICKED)}},
    {"BM_SETCHECK gives the mark it replaced", Act::SetOff, RB_PLAIN, 1, {RB_THREE}, 4, {}},
    {"setting a mark twice gives the first", Act::SetOff, RB_PLAIN, 0, {RB_THREE}, 4, {}},
    {"the other group is its own", Act::UserClick, RB_OTHER, 0, {RB_THREE, RB_OTHER}, 4,
     {Control(RB_OTHER, BN_CLICKED)}},
    {"an automatic check box turns on", Act::UserClick, CB_AUTO, 0, {RB_THREE, CB_AUTO, RB_OTHER}, 4,
     {Control(CB_AUTO, BN_CLICKED)}},
    {"and off", Act::BmClick, CB_AUTO, 0, {RB_THREE, RB_OTHER}, 4, {Control(CB_AUTO, BN_CLICKED)}},
    {"a plain check box only tells", Act::UserClick, CB_PLAIN, 0, {RB_THREE, RB_OTHER}, 4,
     {Control(CB_PLAIN, BN_CLICKED)}},
    {"its mark comes from the program", Act::SetOn, CB_PLAIN, 0, {RB_THREE, RB_OTHER, CB_PLAIN}, 4, {}},
    {"a push button posts its command", Act::UserClick, PB_PUSH, 0, {RB_THREE, RB_OTHER, CB_PLAIN}, 4,
     {"command " + std::to_string(PB_PUSH) + ":" + std::to_string(CMDSRC_PUSHBUTTON)}},
    {"a push button takes no check mark", Act::SetOn, PB_PUSH, 0, {RB_THREE, RB_OTHER, CB_PLAIN}, 4, {}},
    {"a disabled button takes no click", Act::BmClick, PB_OFF, 0, {RB_THREE, RB_OTHER, CB_PLAIN}, 4, {}},
};

// The order of the Make() calls is part of the test, as it decides which group a button is in and
// which index it has.
TEST_F(ControlsTest, ButtonsKeepTheirCheckMarksAndGroups) {
    // This window is no button, yet it opens the group and takes index 0, which is why RB_ONE
    // answers 1.
    Make(kRecorderClass, GB_FIRST, WS_GROUP);
    Make(WC_BUTTON, RB_ONE, BS_AUTORADIOBUTTON | WS_TABSTOP);
    Make(WC_BUTTON, RB_TWO, BS_AUTORADIOBUTTON);
    Make(WC_BUTTON, RB_PLAIN, BS_RADIOBUTTON);
    Make(WC_BUTTON, RB_THREE, BS_AUTORADIOBUTTON);
    // WS_GROUP ends the first group here. RB_OTHER falls into the second one, so checking it
    // leaves the mark on RB_THREE.
    Make(WC_BUTTON, CB_AUTO, BS_AUTOCHECKBOX | WS_GROUP);
    Make(WC_BUTTON, RB_OTHER, BS_AUTORADIOBUTTON);
    Make(WC_BUTTON, CB_PLAIN, BS_CHECKBOX);
    Make(WC_BUTTON, PB_PUSH, BS_PUSHBUTTON);
    Make(WC_BUTTON, PB_OFF, BS_PUSHBUTTON | WS_DISABLED);
    EXPECT_EQ(Result(RB_TWO, BM_QUERYCHECKINDEX), -1) << "nothing is checked at first";

    for (const ButtonStep& s : kButtonSteps) {
        SCOPED_TRACE(s.what);
        switch (s.act) {
            case Act::UserClick:
                plat::ReportClick(Ctl(s.id), true);
                break;
            case Act::BmClick:
                Send(s.id, BM_CLICK);
                break;
            case Act::SetOn:
            case Act::SetOff:
                // The only place where the step's result is looked at. It is the earlier mark, so
                // clearing RB_PLAIN gives 1 the first time and 0 the second.
                EXPECT_EQ(Result(s.id, BM_SETCHECK, MPFROMSHORT(s.act == Act::SetOn ? 1 : 0)), s.result);
                break;
        }
        EXPECT_EQ(Heard(owner_), s.heard);
        std::vector<ULONG> checked;
        for (ULONG id : kCheckable) {
            const LONG mark = Result(id, BM_QUERYCHECK);
            // The mark is read in two ways, by message and by the call that serves the toolkit's
            // side, and both have to agree.
            EXPECT_EQ(mark, plat::QueryButtonChecked(Ctl(id)) ? 1 : 0) << id;
            if (mark) checked.push_back(id);
        }
        EXPECT_EQ(checked, s.checked);
        EXPECT_EQ(Result(PB_PUSH, BM_QUERYCHECK), 0);
        // Any radio button of the group may be asked and gives the same index, whether or not it
        // is checked or automatic.
        for (ULONG id : {RB_ONE, RB_TWO, RB_PLAIN, RB_THREE}) EXPECT_EQ(Result(id, BM_QUERYCHECKINDEX), s.firstGroupIndex) << id;
    }
}

// The WM_COMMAND of a push button says whether the pointer pressed it.
TEST_F(ControlsTest, PushButtonCommandNamesItsSource) {
    // Heard() keeps only the source in the low half of mp2, so this test reads the recorded
    // messages themselves to see the pointer flag in the high half.
    Make(WC_BUTTON, PB_PUSH, BS_PUSHBUTTON);
    struct Case {
        const char* what;
        bool byPointer;
        bool viaMessage;
    } cases[] = {{"the pointer", true, false}, {"the keyboard", false, false}, {"BM_CLICK", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // BM_CLICK names no device. Its command is expected to look like one from the keyboard,
        // with the pointer flag FALSE.
        if (c.viaMessage) {
            Send(PB_PUSH, BM_CLICK);
        } else {
            plat::ReportClick(Ctl(PB_PUSH), c.byPointer);
        }
        Drain(owner_);
        const std::vector<Received> got = TheRecorder().Only({WM_COMMAND});
        TheRecorder().Take();
        // Has to stop the test when it fails, since the lines below read got[0].
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].mp1, PB_PUSH);
        EXPECT_EQ(got[0].mp2, reinterpret_cast<uintptr_t>(MPFROM2SHORT(CMDSRC_PUSHBUTTON, c.byPointer ? TRUE : FALSE)));
    }
}

// ---- List boxes

enum ListId : ULONG { LB_SINGLE = 30, LB_MULTI };

// One message or one selection by the user, then the full contents, selection and notification
// expected after it. Later rows start from the state that earlier ones left.
struct ListStep {
    const char* what;
    ULONG msg;  // 0: the user selects `user`
    MPARAM mp1;
    MPARAM mp2;
    // Compared for message steps only; a step of the user's has no answer, and its row holds 0.
    LONG result;
    std::vector<std::string> items;
    // Indexes in ascending order, as they are after the step, so they already allow for items that
    // moved up on a delete.
    std::vector<SHORT> selected;
    // True stands for exactly one LN_SELECT, false for no notification at all.
    bool notifies;
    std::vector<SHORT> user = {};
};

// The program's LM_SELECTITEM notifies even when the item is selected already, while the same
// selection reported for the user does not. LM_DELETEITEM gives the number of items left, also for
// an index beyond the end: of four items 3 remain after alpha goes, and deleting index 5 gives 3
// again. Deleting the selected gamma clears the selection without a notification.
const ListStep kSingleSteps[] = {
    {"insert at the end", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("alpha"), 0, {"alpha"}, {}, false},
    {"insert at the end again", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("beta"), 1, {"alpha", "beta"}, {}, false},
    {"insert first", LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("gamma"), 0, {"gamma", "alpha", "beta"}, {}, false},
    {"an index beyond the end appends", LM_INSERTITEM, MPFROMSHORT(9), MPFROMP("delta"), 3,
     {"gamma", "alpha", "beta", "delta"}, {}, false},
    {"count", LM_QUERYITEMCOUNT, nullptr, nullptr, 4, {"gamma", "alpha", "beta", "delta"}, {}, false},
    {"no selection yet", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, LIT_NONE,
     {"gamma", "alpha", "beta", "delta"}, {}, false},
    {"select alpha", LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE), TRUE, {"gamma", "alpha", "beta", "delta"}, {1}, true},
    {"alpha is the first selected", LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr, 1,
     {"gamma", "alpha", "beta", "delta"}, {1}, false},
    {"nothing after it", LM_QUERYSELECTION, MPFROMSHORT(1), nullptr, LIT_NONE, {"gamma", "alpha", "beta", "delta"}, {1}, false},
    {"selecting beta leaves alpha", LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE), TRUE,
     {"gamma", "alpha", "beta", "delta"}, {2}, true},
    {"selecting it again still tells", LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE), TRUE,
     {"gamma", "alpha", "beta", "delta"}, {2}, true},
    {"select beyond the end", LM_SELECTITEM, MPFROMSHORT(7), MPFROMSHORT(TRUE), FALSE, {"gamma", "alpha", "beta", "delta"}, {2}, false},
    {"the user selects delta", 0, nullptr, nullptr, 0, {"gamma", "alpha", "beta", "delta"}, {3}, true, {3}},
    {"the user's same selection says nothing", 0, nullptr, nullptr, 0, {"gamma", "alpha", "beta", "delta"}, {3}, false, {3}},
    {"a single selection takes one item", 0, nullptr, nullptr, 0, {"gamma", "alpha", "beta", "delta"}, {0}, true, {0, 2}},
    {"delete alpha, gamma stays selected", LM_DELETEITEM, MPFROMSHORT(1), nullptr, 3, {"gamma", "beta", "delta"}, {0}, false},
    {"delete beyond the end", LM_DELETEITEM, MPFROMSHORT(5), nullptr, 3, {"gamma", "beta", "delta"}, {0}, false},
    {"delete gamma, beta is not selected", LM_DELETEITEM, MPFROMSHORT(0), nullptr, 2, {"beta", "delta"}, {}, false},
    {"select delta", LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE), TRUE, {"beta", "delta"}, {1}, true},
    {"LIT_NONE clears the selection", LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMSHORT(FALSE), TRUE,
     {"beta", "delta"}, {}, true},
    {"delete all", LM_DELETEALL, nullptr, nullptr, TRUE, {}, {}, false},
    {"empty", LM_QUERYITEMCOUNT, nullptr, nullptr, 0, {}, {}, false},
};

// With several items selected, LM_QUERYSELECTION searches after the index it is given: with {0, 2}
// selected, starting from 0 gives 2. Deleting "a" while {0, 1} is selected leaves {0}, because "b"
// keeps its selection and moves from index 1 to 0.
const ListStep kMultiSteps[] = {
    {"insert", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("a"), 0, {"a"}, {}, false},
    {"insert", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("b"), 1, {"a", "b"}, {}, false},
    {"insert", LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("c"), 2, {"a", "b", "c"}, {}, false},
    {"select a", LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE), TRUE, {"a", "b", "c"}, {0}, true},
    {"select c as well", LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE), TRUE, {"a", "b", "c"}, {0, 2}, true},
    {"the next selected after a", LM_QUERYSELECTION, MPFROMSHORT(0), nullptr, 2, {"a", "b", "c"}, {0, 2}, false},
    {"deselect a", LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE), TRUE, {"a", "b", "c"}, {2}, true},
    {"the user selects a and b", 0, nullptr, nullptr, 0, {"a", "b", "c"}, {0, 1}, true, {0, 1}},
    {"delete a", LM_DELETEITEM, MPFROMSHORT(0), nullptr, 2, {"b", "c"}, {0}, false},
};

// Names one run of the shared test body: the style of the list box, its table, and the table's
// length, which the bare pointer does not carry.
struct ListCase {
    const char* name;
    ULONG style;
    const ListStep* steps;
    size_t count;
};

class ListBoxTest : public ControlsTest, public ::testing::WithParamInterface<ListCase> {};

// Both kinds of list box go through the same checks; only the style and the steps differ. The box
// has the id LB_SINGLE in either run, and the expected notifications are built with it.
TEST_P(ListBoxTest, AnswersItsMessagesAndTellsAboutSelections) {
    const ListCase& c = GetParam();
    const HWND box = Make(WC_LISTBOX, LB_SINGLE, c.style);
    for (size_t i = 0; i < c.count; ++i) {
        const ListStep& s = c.steps[i];
        SCOPED_TRACE(s.what);
        if (s.msg) {
            EXPECT_EQ(Result(LB_SINGLE, s.msg, s.mp1, s.mp2), s.result);
        } else {
            plat::ReportSelection(box, s.user);
        }
        const std::vector<std::string> none;
        // Compares the whole list, so a second notification fails the step just as a missing one
        // does.
        EXPECT_EQ(Heard(owner_), s.notifies ? std::vector<std::string>{Control(LB_SINGLE, LN_SELECT)} : none);
        plat::ListBoxView view;
        ASSERT_TRUE(plat::QueryListBox(box, view));
        EXPECT_EQ(view.items, s.items);
        EXPECT_EQ(view.selected, s.selected);
        std::vector<SHORT> queried;
        // Walks the selection as a program would: LIT_FIRST asks for the first selected item, and
        // each index found is where the next search starts. For {0, 2} the answers are 0, 2 and
        // LIT_NONE. The loop ends only because a search never gives back the index it started
        // from.
        for (LONG at = Result(LB_SINGLE, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST))); at != LIT_NONE;
             at = Result(LB_SINGLE, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(at)))) {
            queried.push_back(static_cast<SHORT>(at));
        }
        EXPECT_EQ(queried, s.selected);
    }
}

// std::size keeps each count in step with its table when rows are added. The last argument puts
// the case's name, "Single" or "Multiple", into the test's name in place of a number.
INSTANTIATE_TEST_SUITE_P(Kinds, ListBoxTest,
                         ::testing::Values(ListCase{"Single", 0, kSingleSteps, std::size(kSingleSteps)},
                                           ListCase{"Multiple", LS_MULTIPLESEL, kMultiSteps, std::size(kMultiSteps)}),
                         [](const ::testing::TestParamInfo<ListCase>& param) { return std::string(param.param.name); });

// An item's text fits the buffer without half a character.
TEST_F(ControlsTest, ListBoxItemTextIsCutOnACharacter) {
    Make(WC_LISTBOX, LB_SINGLE, 0);
    // The text is six bytes, two for each of the last two letters. A buffer of 6 has room for five
    // and the terminator; the fifth would be half of the last letter, so four are copied. A buffer
    // of 4 leaves three, the third again half a letter, so two are copied.
    Send(LB_SINGLE, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("gr\xC3\xBC\xC3\x9F"));  // "grüß"
    struct Case {
        SHORT index;
        SHORT cchMax;
        LONG result;
        std::string text;
    } cases[] = {{0, 64, 6, "gr\xC3\xBC\xC3\x9F"}, {0, 6, 4, "gr\xC3\xBC"}, {0, 4, 2, "gr"}, {0, 1, 0, ""}, {3, 64, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", " << c.cchMax << " bytes");
        // Filled beforehand, so that the empty texts expected for a one-byte buffer and for the
        // missing item 3 show that a terminator was really written.
        char buffer[64] = "untouched";
        // The index goes in the low half of mp1 and the buffer's size, terminator included, in the
        // high half. The result counts the bytes copied without the terminator.
        EXPECT_EQ(Result(LB_SINGLE, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(c.index), static_cast<USHORT>(c.cchMax)),
                         buffer),
                  c.result);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

// ---- Row lists

enum RowListId : ULONG { RL_ROWS = 50 };

// One action on the row list and the complete state expected after it, carried from row to row.
struct RowStep {
    const char* what;
    enum { Rows, Select, User, Drop } act;
    // For Drop, an `a` of -2 is a marker of this table: it stands for a drag of the selection, let
    // go before row `b`.
    LONG a, b;                      // the count; or first and count; or the drop row
    LONG rows, first, count, drop;  // what the list answers afterwards
    std::vector<std::string> heard;
};

// Of ten rows, a selection of five from row 8 keeps rows 8 and 9, so the count is 2. Cutting the
// list to six rows leaves none of these, and the selection becomes the last row, 5. Drop row 99
// becomes 6, one past the last row, meaning the end. With no rows the selection and the drop row
// all return to 0.
const RowStep kRowSteps[] = {
    {"ten rows", RowStep::Rows, 10, 0, 10, 0, 0, 0, {}},
    {"the program selects a run, and the owner hears nothing", RowStep::Select, 3, 4, 10, 3, 4, 0, {}},
    {"the user selects one", RowStep::User, 5, 1, 10, 5, 1, 0, {Control(RL_ROWS, RLN_SELECT)}},
    {"the same again is no change", RowStep::User, 5, 1, 10, 5, 1, 0, {}},
    {"a selection past the end is cut to the rows", RowStep::Select, 8, 5, 10, 8, 2, 0, {}},
    {"fewer rows keep the selection inside them", RowStep::Rows, 6, 0, 6, 5, 1, 0, {}},
    {"a drop below the rows goes at the end", RowStep::Drop, 99, 0, 6, 5, 1, 6, {}},
    {"a drag of the selection let go before row 2", RowStep::Drop, -2, 2, 6, 5, 1, 2,
     {Control(RL_ROWS, RLN_DRAGMOVE)}},
    {"no rows, no selection", RowStep::Rows, 0, 0, 0, 0, 0, 0, {}},
};

TEST_F(ControlsTest, RowListsKeepTheirRowsSelectionAndDropRow) {
    const HWND list = Make(WC_ROWLIST, RL_ROWS, WS_TABSTOP, "No.\tTitle");
    for (const RowStep& step : kRowSteps) {
        SCOPED_TRACE(step.what);
        switch (step.act) {
            case RowStep::Rows:
                Send(RL_ROWS, RLM_SETROWS, MPFROMLONG(step.a));
                break;
            case RowStep::Select:
                Send(RL_ROWS, RLM_SELECTROWS, MPFROMLONG(step.a), MPFROMLONG(step.b));
                break;
            case RowStep::User:
                plat::ReportRowSelection(list, step.a, step.b);
                break;
            case RowStep::Drop:
                // Only the drag is expected to notify the owner; a plain drop row report just
                // changes what RLM_QUERYDROPROW answers.
                if (step.a == -2) {
                    plat::ReportRowDragMove(list, step.b);
                } else {
                    plat::ReportDropRow(list, step.a);
                }
                break;
        }
        // Starts at a value no step expects, so a query that fails to write the first row is
        // noticed.
        LONG first = -1;
        EXPECT_EQ(Result(RL_ROWS, RLM_QUERYROWS), step.rows);
        // One message gives two values: the count as its result and the first row through the
        // pointer in mp1.
        EXPECT_EQ(Result(RL_ROWS, RLM_QUERYSELECTION, MPFROMP(&first)), step.count);
        EXPECT_EQ(first, step.first);
        EXPECT_EQ(Result(RL_ROWS, RLM_QUERYDROPROW), step.drop);
        EXPECT_EQ(Heard(owner_), step.heard);
    }
}

// ---- Entry fields

enum EntryId : ULONG { EF_NAME = 40 };

// One change to the field and the text it should hold afterwards; limit and text carry over to the
// next row.
struct EntryStep {
    const char* what;
    enum { Limit, Program, User } act;
    std::string text;  // the new text; for Limit its length is the limit
    // Read for User steps only. When it is false, `after` repeats the text from before the edit.
    bool stands;       // for User: the edit stands
    std::string after;
};

// At 29 bytes it is far over the limit of three in force when the program sets it, which shows
// that the limit binds the user and not the program.
const std::string kLongPath = "/a/path/longer/than/the/limit";

// Over the limit, an edit stands only if it shortens the text: with a limit of three and 32 bytes
// in the field, 31 are accepted, and going back to 32 is refused. The literal before "b" is split
// because b is a hexadecimal digit and would otherwise be read as part of the escape.
const EntryStep kEntrySteps[] = {
    {"thirty-two bytes by default", EntryStep::User, std::string(32, 'x'), true, std::string(32, 'x')},
    {"not thirty-three", EntryStep::User, std::string(33, 'x'), false, std::string(32, 'x')},
    {"a limit of three", EntryStep::Limit, "abc", true, std::string(32, 'x')},
    {"a longer text is kept, the user may shorten it", EntryStep::User, std::string(31, 'x'), true, std::string(31, 'x')},
    {"but not lengthen it", EntryStep::User, std::string(32, 'x'), false, std::string(31, 'x')},
    {"the user empties it", EntryStep::User, "", true, ""},
    {"types up to the limit", EntryStep::User, "abc", true, "abc"},
    {"and no further", EntryStep::User, "abcd", false, "abc"},
    {"a paste beyond it is refused whole", EntryStep::User, "abcdefgh", false, "abc"},
    {"the limit counts bytes", EntryStep::User, "a\xC3\xBC", true, "a\xC3\xBC"},
    {"a fourth byte is refused", EntryStep::User, "a\xC3\xBC" "b", false, "a\xC3\xBC"},
    {"the program's text is kept whole", EntryStep::Program, kLongPath, true, kLongPath},
    {"typing onto it is refused", EntryStep::User, kLongPath + "x", false, kLongPath},
    {"a limit that the text already passes keeps it", EntryStep::Limit, "ab", true, kLongPath},
};

TEST_F(ControlsTest, EntryFieldKeepsItsTextWithinTheLimit) {
    const HWND field = Make(WC_ENTRYFIELD, EF_NAME, ES_MARGIN);
    const auto text = [field] {
        char buffer[128];
        WinQueryWindowText(field, sizeof buffer, buffer);
        return std::string(buffer);
    };
    for (const EntryStep& s : kEntrySteps) {
        SCOPED_TRACE(s.what);
        switch (s.act) {
            case EntryStep::Limit:
                EXPECT_EQ(Result(EF_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(static_cast<USHORT>(s.text.size()))), TRUE);
                break;
            case EntryStep::Program:
                EXPECT_TRUE(WinSetWindowText(field, s.text.c_str()));
                break;
            case EntryStep::User:
                // Asked while the field still holds the earlier text, because above the limit the
                // answer depends on that text's length.
                EXPECT_EQ(plat::EntryEditStands(field, s.text.c_str()), s.stands);
                // Reported even when the edit does not stand, so the field itself has to refuse it
                // and keep what it had.
                plat::ReportEdit(field, s.text.c_str());
                break;
        }
        EXPECT_EQ(text(), s.after);
        EXPECT_TRUE(Heard(owner_).empty()) << "edits tell the owner nothing";
    }
}

TEST_F(ControlsTest, EntryFieldTellsItsOwnerAboutTheFocus) {
    const HWND field = Make(WC_ENTRYFIELD, EF_NAME, ES_MARGIN);
    plat::ReportFocus(field, true);
    plat::ReportFocus(field, false);
    // The order counts as well: the gain of the focus is heard before its loss. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(Heard(owner_), (std::vector<std::string>{Control(EF_NAME, EN_SETFOCUS), Control(EF_NAME, EN_KILLFOCUS)}));
}

// ---- Statics and frames

enum StaticId : ULONG { ST_TEXT = 60, ST_WRAPPED, GB_BOX, ST_BITMAP, FR_PLAIN };

// A window to make, the text it starts with and the text set afterwards.
struct ShownText {
    const char* what;
    ULONG id;
    PCSZ cls;
    ULONG style;
    const char* made;  // the text it was made with
    const char* set;   // then WinSetWindowText
};

// Each row makes a window of its own, which stays until the test ends; the check after the loop
// uses the group box again.
const ShownText kShownTexts[] = {
    {"static text", ST_TEXT, WC_STATIC, SS_TEXT | DT_LEFT | DT_VCENTER, "Player:", "Players"},
    {"text that wraps", ST_WRAPPED, WC_STATIC, SS_TEXT | DT_WORDBREAK, "", "Songs whose names hold \"quotes\""},
    {"a group box's title", GB_BOX, WC_STATIC, SS_GROUPBOX, "Queue", "Queue \xC3\xBC"},
    {"a bitmap names its resource", ST_BITMAP, WC_STATIC, SS_BITMAP, "#12", "#13"},
    {"a frame's title", FR_PLAIN, WC_FRAME, 0, "Tunedeck", "Tunedeck - a.mp3"},
};

// What statics and frames show is their record's text: each keeps what it
// was made with and what the program sets, tells its owner nothing and
// needs no toolkit for it.
TEST_F(ControlsTest, StaticsAndFramesKeepTheTextTheyShow) {
    const auto text = [this](ULONG id) {
        char buffer[64];
        WinQueryDlgItemText(owner_, id, sizeof buffer, buffer);
        return std::string(buffer);
    };
    for (const ShownText& c : kShownTexts) {
        SCOPED_TRACE(c.what);
        const HWND hwnd = Make(c.cls, c.id, c.style, c.made);
        EXPECT_EQ(text(c.id), c.made);
        EXPECT_TRUE(WinSetDlgItemText(owner_, c.id, c.set));
        EXPECT_EQ(text(c.id), c.set);
        // The length is in bytes, not characters: the group box's second title has seven
        // characters and gives 8.
        EXPECT_EQ(WinQueryWindowTextLength(hwnd), static_cast<LONG>(std::string(c.set).size()));
        // Apart from WS_VISIBLE, which is masked out, the style has to read back exactly as the
        // window was made with.
        EXPECT_EQ(WinQueryWindowULong(hwnd, QWL_STYLE) & ~WS_VISIBLE, c.style);
        // A click on a static or a frame must reach no one. The single Heard() after the loop
        // checks this for all the rows.
        plat::ReportClick(hwnd, true);
    }
    char cut[8];
    // The title takes eight bytes, and the buffer holds seven and the terminator. The seventh
    // would be the first half of the last letter, so the copy stops after the space, at 6.
    EXPECT_EQ(WinQueryDlgItemText(owner_, GB_BOX, sizeof cut, cut), 6u) << "cut before the character, not in it";
    EXPECT_STREQ(cut, "Queue ");
    EXPECT_TRUE(Heard(owner_).empty());
    EXPECT_FALSE(PlatTestToolkitLoaded());
}

// What the toolkit reports about a window that is gone, or about a window
// of another class, changes nothing and reaches no one.
TEST_F(ControlsTest, ReportsAboutOtherWindowsChangeNothing) {
    const HWND button = Make(WC_BUTTON, RB_ONE, BS_AUTORADIOBUTTON);
    const HWND field = Make(WC_ENTRYFIELD, EF_NAME, 0);
    // Each report goes to a window of the wrong class: an edit to a button, a selection and a
    // click to an entry field.
    plat::ReportEdit(button, "typed");
    plat::ReportSelection(field, {0});
    plat::ReportClick(field, true);
    plat::ListBoxView view;
    EXPECT_FALSE(plat::QueryListBox(button, view));
    EXPECT_FALSE(plat::QueryButtonChecked(field));
    EXPECT_FALSE(plat::EntryEditStands(button, ""));
    char buffer[8];
    // Both windows were made with an empty text, so a length of 0 shows that "typed" was stored in
    // neither.
    EXPECT_EQ(WinQueryWindowText(button, sizeof buffer, buffer), 0);
    EXPECT_EQ(WinQueryWindowText(field, sizeof buffer, buffer), 0);
    WinDestroyWindow(button);
    // The handle is now that of a destroyed window; the report has to be dropped, and the query
    // after it answers false.
    plat::ReportClick(button, true);
    EXPECT_FALSE(plat::QueryButtonChecked(button));
    // Checked once at the end, which covers the misdirected reports and the one for the destroyed
    // button.
    EXPECT_TRUE(Heard(owner_).empty());
}

}  // namespace
