// The notebook control without any toolkit, as an object window: what its
// BKM_ messages answer and keep (pages in tab order, their texts, the
// current page, sizes and colours), and which page window hears
// WM_ACTIVATE as the page turns, the focus comes and goes and the dialog
// closes, each a table of steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window/presenter.h"
#include "tests/support/testing.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;

namespace {

// Drives one notebook control by messages and compares the view that plat::QueryNotebook gives
// with expected states. The fixture makes a message queue, a recording owner window and the
// notebook; Send and Insert carry requests in, Pages turns the view into one string. Focus
// changes, user page turns and hiding come in through the plat::Report functions, as no toolkit is
// there to report them. The recorder gathers what the windows hear, and a test empties it with
// Take before the part it wants to judge. The tables of steps run in order on the same notebook,
// so a step's expectation builds on the steps before it.
constexpr ULONG ID_BOOK = 40;
// The FALSE results in kBookSteps and in the page window test rest on no inserted page getting
// this id.
constexpr ULONG kNoPage = 999;

// The owner window is parent and owner of the notebook, so destroying it takes the notebook along.
// Windows that a test makes with MakeRecorder have no such parent, and the test destroys them
// itself.
class NotebookTest : public ::testing::Test {
protected:
    // The recording classes must be registered before MakeRecorder can make the owner. The last
    // step empties the recorder, so that messages from creating the windows don't count in a test.
    void SetUp() override {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        RegisterRecordingClasses();
        owner_ = MakeRecorder();
        book_ = WinCreateWindow(owner_, WC_NOTEBOOK, "", BKS_MAJORTABBOTTOM, 0, 0, 200, 150, owner_,
                                HWND_BOTTOM, ID_BOOK, nullptr, nullptr);
        ASSERT_NE(book_, 0u);
        TheRecorder().Take();
    }
    // The windows go before the queue they were created on. The toolkit check comes last, so it
    // covers the test and the destruction of the windows too.
    void TearDown() override {
        WinDestroyWindow(owner_);
        WinDestroyMsgQueue(hmq_);
        EXPECT_FALSE(PlatTestToolkitLoaded());
    }

    // With HWND_OBJECT as its parent the window is never shown, so it needs neither display nor
    // toolkit.
    static HWND MakeRecorder() {
        return WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 100, 100, 0, HWND_BOTTOM, 0, nullptr,
                               nullptr);
    }

    LONG Send(ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr) {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(book_, msg, mp1, mp2)));
    }
    // Style goes in the low half of mp2 and order in the high half. The reference page matters
    // when the order is neither BKA_FIRST nor BKA_LAST; the callers that ask for those pass
    // whatever is at hand, such as 0.
    ULONG Insert(ULONG reference, USHORT style, USHORT order) {
        return static_cast<ULONG>(Send(BKM_INSERTPAGE, MPFROMLONG(reference), MPFROM2SHORT(style, order)));
    }

    // The pages in tab order as "tab[status]" ("-" for no tab text; the
    // brackets only for a page with a status line), the current one marked
    // with "*".
    std::string Pages() const {
        plat::NotebookView view;
        // A failed query gives a text that matches no expected string, so it shows up as a
        // readable mismatch.
        if (!plat::QueryNotebook(book_, view)) return "<no notebook>";
        std::string shown;
        for (const plat::NotebookPageView& page : view.pages) {
            // Tab texts may hold spaces themselves, as "Songs & lists" does, so the result is fit
            // for comparing whole and not for splitting into pages.
            if (!shown.empty()) shown += ' ';
            if (page.id == view.current) shown += '*';
            shown += page.tabText.empty() ? "-" : page.tabText;
            // The brackets follow hasStatus and not the text, so a page with an empty status line
            // shows "[]" and differs from one without a status line.
            if (page.hasStatus) shown += "[" + page.statusText + "]";
        }
        return shown;
    }

    HMQ hmq_ = 0;
    HWND owner_ = 0;
    HWND book_ = 0;
    Watchdog watchdog_;
};

enum class Op { Insert, TabText, Status, PageData, Turn };

// Pages are named by the order they were inserted (0: the first); -1 names
// no page (kNoPage, or no reference page).
struct BookStep {
    const char* what;
    Op op;
    // For Insert this is the reference page, not the page being made.
    int page;
    USHORT style = 0;  // Insert: the page's style and its order
    USHORT order = 0;
    const char* text = "";
    // Not compared for Insert, where the table holds 0; the test checks there that the id is
    // nonzero and new.
    LONG result = TRUE;  // Insert: a new id
    // What Pages() must return after the step, also after one that is refused.
    const char* pages = "";
};

constexpr USHORT kStatus = BKA_MAJOR | BKA_STATUSTEXTON;

// The steps build on each other, so moving or adding one changes the strings after it. Page
// numbers follow insertion, not tab order: page 2 is inserted with BKA_FIRST and lands in front
// although its reference is page 1, and page 3 has order 0 and reference 0, so it lands right
// behind page 0. The tabs then stand in the order 2, 0, 3, 1.
const BookStep kBookSteps[] = {
    {"the first page becomes the current one", Op::Insert, -1, kStatus, BKA_LAST, "", 0, "*-[]"},
    {"its tab text", Op::TabText, 0, 0, 0, "General", TRUE, "*General[]"},
    {"its status line", Op::Status, 0, 0, 0, "Page 1 of 3", TRUE, "*General[Page 1 of 3]"},
    {"a second page goes last", Op::Insert, -1, BKA_MAJOR, BKA_LAST, "", 0, "*General[Page 1 of 3] -"},
    {"a tab text keeps its ampersand", Op::TabText, 1, 0, 0, "Songs & lists", TRUE,
     "*General[Page 1 of 3] Songs & lists"},
    {"a page without a status line takes the text and shows none", Op::Status, 1, 0, 0, "unseen", TRUE,
     "*General[Page 1 of 3] Songs & lists"},
    {"a third page goes first", Op::Insert, 1, kStatus, BKA_FIRST, "", 0,
     "-[] *General[Page 1 of 3] Songs & lists"},
    {"and gets its tab", Op::TabText, 2, 0, 0, "Players", TRUE,
     "Players[] *General[Page 1 of 3] Songs & lists"},
    {"a fourth goes after its reference page", Op::Insert, 0, BKA_MAJOR, 0, "", 0,
     "Players[] *General[Page 1 of 3] - Songs & lists"},
    {"and gets its tab", Op::TabText, 3, 0, 0, "Keys", TRUE,
     "Players[] *General[Page 1 of 3] Keys Songs & lists"},
    {"a text can be emptied", Op::Status, 0, 0, 0, "", TRUE, "Players[] *General[] Keys Songs & lists"},
    {"page data for a page", Op::PageData, 3, 0, 0, "", TRUE, "Players[] *General[] Keys Songs & lists"},
    {"turning to a page makes it current", Op::Turn, 1, 0, 0, "", TRUE,
     "Players[] General[] Keys *Songs & lists"},
    {"turning to the current page is done already", Op::Turn, 1, 0, 0, "", TRUE,
     "Players[] General[] Keys *Songs & lists"},
    {"no page to turn to", Op::Turn, -1, 0, 0, "", FALSE, "Players[] General[] Keys *Songs & lists"},
    {"no page for a tab text", Op::TabText, -1, 0, 0, "x", FALSE, "Players[] General[] Keys *Songs & lists"},
    {"no page for a status line", Op::Status, -1, 0, 0, "x", FALSE,
     "Players[] General[] Keys *Songs & lists"},
    {"no page for page data", Op::PageData, -1, 0, 0, "", FALSE, "Players[] General[] Keys *Songs & lists"},
    {"a reference that is no page puts a page last", Op::Insert, -1, BKA_MAJOR, 0, "", 0,
     "Players[] General[] Keys *Songs & lists -"},
};

TEST_F(NotebookTest, KeepsItsPagesInTabOrderWithTheirTexts) {
    std::vector<ULONG> ids;
    // A step may name just pages inserted by earlier steps; at() throws for a number that is not
    // there yet.
    const auto idOf = [&](int page) { return page < 0 ? kNoPage : ids.at(static_cast<size_t>(page)); };
    for (const BookStep& s : kBookSteps) {
        SCOPED_TRACE(s.what);
        const MPARAM page = MPFROMLONG(idOf(s.page));
        switch (s.op) {
            case Op::Insert: {
                const ULONG id = Insert(idOf(s.page), s.style, s.order);
                EXPECT_NE(id, 0u);
                // The comparison runs before the new id joins the list, or it would meet itself.
                for (ULONG other : ids) EXPECT_NE(id, other) << "page ids are the notebook's own";
                ids.push_back(id);
                break;
            }
            case Op::TabText:
                EXPECT_EQ(Send(BKM_SETTABTEXT, page, MPFROMP(s.text)), s.result);
                break;
            case Op::Status:
                EXPECT_EQ(Send(BKM_SETSTATUSLINETEXT, page, MPFROMP(s.text)), s.result);
                break;
            case Op::PageData:
                // The value 7 is arbitrary: the step checks the answer and that the visible pages
                // stay as they were.
                EXPECT_EQ(Send(BKM_SETPAGEDATA, page, MPFROMLONG(7)), s.result);
                break;
            case Op::Turn:
                EXPECT_EQ(Send(BKM_TURNTOPAGE, page), s.result);
                break;
        }
        // Checking after each step also shows that a refused message changed nothing.
        EXPECT_EQ(Pages(), s.pages);
    }
    // Posted messages reach the recorder when the queue is worked off, so without this the check
    // below could miss a notification still waiting there.
    Drain(owner_);
    EXPECT_TRUE(TheRecorder().Only({WM_CONTROL, WM_COMMAND}).empty())
        << "the notebook tells its owner nothing";
}

TEST_F(NotebookTest, KeepsItsSizesAndPageColour) {
    plat::NotebookView view;
    ASSERT_TRUE(plat::QueryNotebook(book_, view));
    EXPECT_FALSE(view.hasTabSize) << "tabs fit their texts until told otherwise";
    EXPECT_FALSE(view.hasPageColor);
    EXPECT_EQ(view.buttonCx, 20);
    EXPECT_EQ(view.buttonCy, 20);

    // The cases run in order on one notebook, and the view is read once after the last. An
    // accepted but unused size and the refused ones must leave no trace: the minor tabs' 5 by 5 is
    // answered TRUE, yet the tabs stay 110 by 30.
    struct Case {
        const char* what;
        ULONG msg;
        MPARAM mp1, mp2;
        LONG result;
    } cases[] = {
        {"the tabs' size", BKM_SETDIMENSIONS, MPFROM2SHORT(110, 30), MPFROMSHORT(BKA_MAJORTAB), TRUE},
        {"the page buttons' size", BKM_SETDIMENSIONS, MPFROM2SHORT(16, 18), MPFROMSHORT(BKA_PAGEBUTTON),
         TRUE},
        {"minor tabs, which are not shown", BKM_SETDIMENSIONS, MPFROM2SHORT(5, 5), MPFROMSHORT(BKA_MINORTAB),
         TRUE},
        {"no such part", BKM_SETDIMENSIONS, MPFROM2SHORT(5, 5), MPFROMSHORT(0x0200), FALSE},
        {"the page colour", BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0xCCCCCC), MPFROMLONG(BKA_BACKGROUNDPAGECOLOR),
         TRUE},
        {"no other colour", BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0x123456), MPFROMLONG(1), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Send(c.msg, c.mp1, c.mp2), c.result);
    }
    ASSERT_TRUE(plat::QueryNotebook(book_, view));
    EXPECT_TRUE(view.hasTabSize);
    EXPECT_EQ(view.tabCx, 110);
    EXPECT_EQ(view.tabCy, 30);
    EXPECT_EQ(view.buttonCx, 16);
    EXPECT_EQ(view.buttonCy, 18);
    EXPECT_TRUE(view.hasPageColor);
    EXPECT_EQ(view.pageColor, 0xCCCCCCu);
}

TEST_F(NotebookTest, APageWindowMustBeAWindow) {
    const ULONG id = Insert(0, BKA_MAJOR, BKA_LAST);
    const HWND page = MakeRecorder();
    // A handle that did name a window, which tests more than a zero handle does.
    const HWND gone = MakeRecorder();
    WinDestroyWindow(gone);
    EXPECT_EQ(Send(BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(gone)), FALSE);
    EXPECT_EQ(Send(BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(0)), FALSE);
    EXPECT_EQ(Send(BKM_SETPAGEWINDOWHWND, MPFROMLONG(kNoPage), MPFROMHWND(page)), FALSE);
    EXPECT_EQ(Send(BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page)), TRUE);
    plat::NotebookView view;
    ASSERT_TRUE(plat::QueryNotebook(book_, view));
    // The page is still the single one, so the refused messages added none.
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(view.pages[0].window, page);
    WinDestroyWindow(page);
}

// ---- Page activation

enum class Event { FocusIn, FocusOut, ProgramTurn, UserTurn, Hidden, DestroyWindowB, DestroyNotebook };

struct ActivationStep {
    const char* what;
    Event event;
    // Read for ProgramTurn and UserTurn alone; the other events ignore it.
    int page;  // the page turned to: 0 A, 1 B
    // The WM_ACTIVATE messages in the order they arrive: "A+" means page A's window was activated,
    // "B-" that B's was deactivated. An empty list means that nothing may be sent.
    std::vector<std::string> heard;
};

// The steps share one state, namely which page window was last told it is active. After the focus
// has left, A has had its "A-", so the turn to B gives "B+" alone; B then counts as active, and
// closing the dialog gives "B-". Once B's window is destroyed nobody is active, so the next turn
// gives "A+" with no "B-" before it.
const ActivationStep kActivationSteps[] = {
    {"the focus comes into the notebook: its current page", Event::FocusIn, 0, {"A+"}},
    {"it comes again: nothing new", Event::FocusIn, 0, {}},
    {"the program turns to B", Event::ProgramTurn, 1, {"A-", "B+"}},
    {"the user turns back to A", Event::UserTurn, 0, {"B-", "A+"}},
    {"the user turns to the current page", Event::UserTurn, 0, {}},
    {"the focus leaves for another window", Event::FocusOut, 0, {"A-"}},
    {"and leaves again", Event::FocusOut, 0, {}},
    {"a turn while the focus is away", Event::ProgramTurn, 1, {"B+"}},
    {"the dialog closes", Event::Hidden, 0, {"B-"}},
    {"the focus returns", Event::FocusIn, 0, {"B+"}},
    {"the current page's window goes", Event::DestroyWindowB, 0, {}},
    {"then the focus leaves: the gone window hears nothing", Event::FocusOut, 0, {}},
    {"nor when the focus comes back", Event::FocusIn, 0, {}},
    {"a turn away from it", Event::UserTurn, 0, {"A+"}},
    {"the notebook goes with the dialog", Event::DestroyNotebook, 0, {"A-"}},
};

TEST_F(NotebookTest, ThePageTheUserWorksOnHearsWhenItStartsAndStops) {
    const HWND windows[] = {MakeRecorder(), MakeRecorder()};
    ULONG ids[2];
    for (int i = 0; i < 2; ++i) {
        // The first page inserted becomes the current one, so the table starts with A current and
        // no focus.
        ids[i] = Insert(0, BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST);
        ASSERT_EQ(Send(BKM_SETPAGEWINDOWHWND, MPFROMLONG(ids[i]), MPFROMHWND(windows[i])), TRUE);
    }
    // This has to be read before Take empties the recorder.
    EXPECT_TRUE(TheRecorder().Only({WM_ACTIVATE}).empty()) << "setting the windows tells them nothing";
    TheRecorder().Take();
    for (const ActivationStep& s : kActivationSteps) {
        SCOPED_TRACE(s.what);
        switch (s.event) {
            case Event::FocusIn:
                plat::ReportFocus(book_, true);
                break;
            case Event::FocusOut:
                plat::ReportFocus(book_, false);
                break;
            case Event::ProgramTurn:
                EXPECT_EQ(Send(BKM_TURNTOPAGE, MPFROMLONG(ids[s.page])), TRUE);
                break;
            case Event::UserTurn:
                // The way a turn made by the user comes in, as opposed to the BKM_TURNTOPAGE
                // message that a program sends.
                plat::ReportPageTurn(book_, ids[s.page]);
                break;
            case Event::Hidden:
                plat::ReportHidden(book_);
                break;
            case Event::DestroyWindowB:
                WinDestroyWindow(windows[1]);
                break;
            case Event::DestroyNotebook:
                // TearDown still works after this, since it destroys the owner and doesn't touch
                // book_.
                WinDestroyWindow(book_);
                break;
        }
        std::vector<std::string> heard;
        for (const Received& r : TheRecorder().Only({WM_ACTIVATE})) {
            std::string page = r.hwnd == windows[0] ? "A" : r.hwnd == windows[1] ? "B" : "?";
            // The mark makes the text differ from every expected entry, so a wrong mp2 fails the
            // comparison and the output says why.
            if (r.mp2 != static_cast<uintptr_t>(r.hwnd)) page += "(mp2 is not the page window)";
            // The low half of mp1 tells activation (nonzero) from deactivation (zero).
            heard.push_back(page + (SHORT1FROMMP(reinterpret_cast<MPARAM>(r.mp1)) ? "+" : "-"));
        }
        // Emptied after each step, so that the next one sees just its own messages.
        TheRecorder().Take();
        EXPECT_EQ(heard, s.heard);
    }
    // B's window was destroyed by a step of the table, so A's is the one left.
    WinDestroyWindow(windows[0]);
}

}  // namespace
