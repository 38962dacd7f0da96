// Message sequences as data: recording procedures and tables of what
// window creation and destruction, the default procedures and dialogs send
// and post. Object windows only (no toolkit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/window/presenter.h"
#include "platform/resources.h"
#include "tests/support/testing.h"
#include "platform/window.h"
#include "tests/support/message_names.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;

namespace {

// ---- A small resource table: a dialog with three controls and a page.

const PRESPARAM_DEF kRedSmall[] = {{PP_FOREGROUNDCOLOR, 0xFF0000, nullptr}, {PP_FONTNAMESIZE, 0, "9.Helv"}};
// The first entry describes the dialog frame itself and the rest its controls. Positions and sizes
// are in dialog units, so the frame's 10, 20, 100, 50 loads as 20, 40, 200, 100 pixels. The tests
// below depend on the item order, the ids and on "One" having no WS_TABSTOP.
const DLGITEM_DEF kDialogItems[] = {
    {WC_FRAME, 10, "Test", 10, 20, 100, 50, WS_VISIBLE | FS_DLGBORDER, FCF_TITLEBAR, nullptr, 0},
    {WC_BUTTON, 11, "One", 1, 2, 30, 10, WS_VISIBLE, 0, nullptr, 0},
    {WC_BUTTON, 12, "Two", 5, 6, 30, 10, WS_VISIBLE | WS_TABSTOP, 0, nullptr, 0},
    {WC_BUTTON, 13, "Three", 40, 6, 30, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, kRedSmall, 2},
};
// Ids 20 and 21 do not overlap with the ids of kDialogItems, so a command with id 21 that shows up
// at the outer dialog can only have come from the page.
const DLGITEM_DEF kPageItems[] = {
    {WC_FRAME, 20, "", 0, 0, 50, 30, WS_VISIBLE, 0, nullptr, 0},
    {WC_BUTTON, 21, "Page", 1, 1, 20, 10, WS_VISIBLE, 0, nullptr, 0},
};
// The count includes the frame entry: one frame and three buttons make 4. It has to change
// together with kDialogItems.
const DLGTEMPLATE_DEF kDialog{10, kDialogItems, 4};
const DLGTEMPLATE_DEF kPage{20, kPageItems, 2};
const DLGTEMPLATE_DEF* const kDialogs[] = {&kDialog, &kPage};
const RESOURCE_TABLE kResources{kDialogs, 2, nullptr, 0, nullptr, 0};

constexpr ULONG WM_DISMISS_ME = WM_USER + 1;

// What a scripted dialog posts to itself from WM_INITDLG.
QMSG g_initPost{};

// Records each message before acting on it, so a test can find the dialog's handle in the
// WM_INITDLG record after the dialog is gone. g_initPost must be filled in before the dialog is
// loaded.
MRESULT ScriptedDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TheRecorder().Add({hwnd, msg, reinterpret_cast<uintptr_t>(mp1), reinterpret_cast<uintptr_t>(mp2)});
    // Posting leaves the message in the queue until the dialog's loop fetches it, after WM_INITDLG
    // has returned. The hwnd stored in g_initPost is ignored, since the dialog's handle does not
    // exist yet when the case table is built.
    if (msg == WM_INITDLG) WinPostMsg(hwnd, g_initPost.msg, g_initPost.mp1, g_initPost.mp2);
    // Covers dismissal by the dialog's own code: 99 has to come back from WinDlgBox, and the
    // default procedure does not see this message.
    if (msg == WM_DISMISS_ME) {
        WinDismissDlg(hwnd, 99);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Records like the other classes, but replaces the result: a nonzero answer to WM_CREATE refuses
// the window, and zero is returned for the rest.
MRESULT RefusingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    RecordingProc(hwnd, msg, mp1, mp2);
    return msg == WM_CREATE ? MRFROMLONG(1) : nullptr;
}

class SequencesTest : public ::testing::Test {
protected:
    // The queue has to exist before a test creates windows on this thread, and the classes before
    // windows of those classes. The final Take drops whatever was recorded earlier, so a test
    // starts with an empty recorder.
    void SetUp() override {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        RegisterRecordingClasses();
        // Stand-ins for the toolkit's classes, so that dialogs can be object
        // windows here.
        WinRegisterClass(0, WC_FRAME, RecordingProc, 0, 0);
        WinRegisterClass(0, WC_BUTTON, RecordingProc, 0, 0);
        WinRegisterClass(0, "Refuser", RefusingProc, 0, 0);
        PlatSetResources(&kResources);
        TheRecorder().Take();
    }
    void TearDown() override { WinDestroyMsgQueue(hmq_); }

    // The parent is passed as the owner too. HWND_BOTTOM puts a new window behind its existing
    // siblings, so sibling order equals creation order.
    static HWND Make(HWND parent, PCSZ cls = kRecorderClass, ULONG id = 0) {
        return WinCreateWindow(parent, cls, "", 0, 0, 0, 10, 10, parent, HWND_BOTTOM, id, nullptr, nullptr);
    }

    HMQ hmq_ = 0;
    Watchdog watchdog_;
};

// ---- Creation and destruction.

struct TreeCase {
    const char* name;
    std::vector<std::pair<char, char>> windows;  // (window, parent); '-' is HWND_OBJECT
    // The one window destroyed by an explicit call; any other WM_DESTROY in expected must follow
    // from that call.
    char destroy;
    std::vector<std::pair<char, ULONG>> expected;
};

// The expected lists hold the whole recording, creation included. In the second case G goes before
// A, and A's subtree is finished before B is touched, so destruction runs depth first through the
// siblings in creation order.
const TreeCase kTreeCases[] = {
    {"ChildrenGoFirstInCreationOrder",
     {{'P', '-'}, {'A', 'P'}, {'B', 'P'}},
     'P',
     {{'P', WM_CREATE}, {'A', WM_CREATE}, {'B', WM_CREATE}, {'A', WM_DESTROY}, {'B', WM_DESTROY}, {'P', WM_DESTROY}}},
    {"GrandchildrenBeforeTheirParents",
     {{'P', '-'}, {'A', 'P'}, {'G', 'A'}, {'B', 'P'}},
     'P',
     {{'P', WM_CREATE},
      {'A', WM_CREATE},
      {'G', WM_CREATE},
      {'B', WM_CREATE},
      {'G', WM_DESTROY},
      {'A', WM_DESTROY},
      {'B', WM_DESTROY},
      {'P', WM_DESTROY}}},
    {"DestroyingAChildLeavesItsSiblings",
     {{'P', '-'}, {'A', 'P'}, {'B', 'P'}},
     'A',
     {{'P', WM_CREATE}, {'A', WM_CREATE}, {'B', WM_CREATE}, {'A', WM_DESTROY}}},
};

TEST_F(SequencesTest, CreateAndDestroySendTheirMessagesInOrder) {
    for (const TreeCase& c : kTreeCases) {
        SCOPED_TRACE(c.name);
        // The '-' entry lets a top window look up its parent like any other. A window must be
        // listed after its parent, because at() throws for a name that has not been created yet.
        std::map<char, HWND> hwnd{{'-', HWND_OBJECT}};
        for (auto [name, parent] : c.windows) {
            hwnd[name] = Make(hwnd.at(parent));
            ASSERT_NE(hwnd[name], 0u);
        }
        ASSERT_TRUE(WinDestroyWindow(hwnd.at(c.destroy)));
        std::vector<Received> expected;
        // Both parameters are expected to be zero: Make passes no create data, so WM_CREATE has a
        // null mp1, and WM_DESTROY carries nothing.
        for (auto [name, msg] : c.expected) expected.push_back({hwnd.at(name), msg, 0, 0});
        EXPECT_EQ(TheRecorder().Take(), expected);
        for (auto [name, parent] : c.windows) {
            // Whether a window should still exist is derived from the expected messages, so a case
            // cannot list a WM_DESTROY and leave the handle valid, or the other way round.
            const bool destroyed = std::any_of(c.expected.begin(), c.expected.end(),
                                               [&](auto e) { return e.first == name && e.second == WM_DESTROY; });
            EXPECT_EQ(WinIsWindow(0, hwnd.at(name)), destroyed ? FALSE : TRUE) << name;
        }
        // Removes the survivors of the case. For windows already destroyed the call just returns
        // FALSE, which is ignored here.
        for (auto [name, parent] : c.windows) WinDestroyWindow(hwnd.at(name));
        // Discards the WM_DESTROY records of the cleanup, which would otherwise lead the next
        // case's recording.
        TheRecorder().Take();
    }
}

TEST_F(SequencesTest, CreateDataReachesWmCreateAndARefusalDestroysTheWindow) {
    // Its value does not matter; the address is what has to arrive unchanged as mp1 of WM_CREATE.
    int data = 0;
    const HWND kept = WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, &data,
                                      nullptr);
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{kept, WM_CREATE, reinterpret_cast<uintptr_t>(&data), 0}}));

    EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "Refuser", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr), 0u);
    // The refused creation returned 0, so the recording is the one source of the handle needed to
    // check that the window is gone.
    const std::vector<Received> got = TheRecorder().Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(tdtest::MessageName(got[0].msg), "WM_CREATE");
    EXPECT_EQ(tdtest::MessageName(got[1].msg), "WM_DESTROY");
    EXPECT_FALSE(WinIsWindow(0, got[0].hwnd));
}

TEST_F(SequencesTest, HandlesNameTheProcessAndAreNotValidOnceDestroyed) {
    const HWND a = Make(HWND_OBJECT);
    const HWND b = Make(HWND_OBJECT);
    // A handle holds the process id above the low ten bits, and those ten bits are nonzero within
    // a process. With pid 1234 and low bits 5, the handle is 1234 * 1024 + 5 = 1263621.
    EXPECT_EQ(a >> 10, static_cast<HWND>(getpid()));
    EXPECT_NE(a & 0x3FF, 0u);
    EXPECT_NE(a, b);
    PID pid = 0;
    TID tid = 0;
    ASSERT_TRUE(WinQueryWindowProcess(a, &pid, &tid));
    EXPECT_EQ(pid, static_cast<PID>(getpid()));
    EXPECT_EQ(tid, static_cast<TID>(Gettid()));
    // Another process's handle: its pid, no thread.
    ASSERT_TRUE(WinQueryWindowProcess((1u << 10) | 5, &pid, &tid));
    EXPECT_EQ(pid, 1u);
    EXPECT_EQ(tid, 0u);
    EXPECT_FALSE(WinQueryWindowProcess(0, &pid, &tid));

    // What the toolkit reports back lands in the record.
    plat::NoteWindowMoved(a, 30, 40);
    const HWND field = Make(HWND_OBJECT, WC_ENTRYFIELD);
    plat::ReportEdit(field, "typed");
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(a, &swp));
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    char text[8];
    // The result counts the five characters without the terminator.
    EXPECT_EQ(WinQueryWindowText(field, sizeof text, text), 5);
    EXPECT_STREQ(text, "typed");
    WinDestroyWindow(field);

    ASSERT_TRUE(WinDestroyWindow(a));
    EXPECT_FALSE(WinIsWindow(0, a));
    // A null result alone could also be a valid answer, so the error code is what shows that the
    // handle was rejected.
    EXPECT_EQ(WinSendMsg(a, WM_USER, nullptr, nullptr), nullptr);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_FALSE(WinDestroyWindow(a));
    EXPECT_TRUE(WinIsWindow(0, b));
}

// ---- The default window procedure.

struct DefaultCase {
    const char* name;
    ULONG msg;
    uintptr_t mp1;
    uintptr_t result;
    std::vector<ULONG> thenFetched;  // what WinGetMsg gives afterwards
};

// In SystemCloseCloses the command leads to a WM_CLOSE, and handling that leads to WM_QUIT, so
// both are fetched in that order. An empty list means that the message must leave nothing in the
// queue.
const DefaultCase kDefaultCases[] = {
    {"CloseQuits", WM_CLOSE, 0, 0, {WM_QUIT}},
    {"SystemCloseCloses", WM_SYSCOMMAND, SC_CLOSE, 0, {WM_CLOSE, WM_QUIT}},
    {"OtherSystemCommandsDoNothing", WM_SYSCOMMAND, 0x8001, 0, {}},
    {"DragOverNeverDrops", DM_DRAGOVER, 0, DOR_NEVERDROP, {}},
    {"PaintValidates", WM_PAINT, 0, 0, {}},
    {"TrackFrameOnAnObjectWindowDoesNothing", WM_TRACKFRAME, TF_MOVE, 0, {}},
    {"PrivateMessagesGiveZero", WM_USER + 5, 7, 0, {}},
};

TEST_F(SequencesTest, DefaultWindowProcedure) {
    const HWND hwnd = Make(HWND_OBJECT);
    // The cases share one window and one queue, so Drain has to take out what a case has posted
    // before the next one starts.
    for (const DefaultCase& c : kDefaultCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(WinSendMsg(hwnd, c.msg, MPFROMLONG(c.mp1), nullptr)), c.result);
        std::vector<ULONG> fetched;
        for (const QMSG& m : Drain(hwnd)) {
            EXPECT_EQ(m.hwnd, hwnd);
            fetched.push_back(m.msg);
        }
        EXPECT_EQ(fetched, c.thenFetched);
    }
}

TEST_F(SequencesTest, EnablingSendsWmEnableOnlyWhenTheStateChanges) {
    const HWND hwnd = Make(HWND_OBJECT);
    // Drops the WM_CREATE from Make, so the first step sees just its own message.
    TheRecorder().Take();
    const struct {
        BOOL enable;
        std::vector<Received> expected;
    } steps[] = {
        {FALSE, {{hwnd, WM_ENABLE, FALSE, 0}}},
        {FALSE, {}},
        {TRUE, {{hwnd, WM_ENABLE, TRUE, 0}}},
        {TRUE, {}},
    };
    for (const auto& step : steps) {
        // Setting the state a window already has still succeeds; it just sends no WM_ENABLE.
        ASSERT_TRUE(WinEnableWindow(hwnd, step.enable));
        EXPECT_EQ(WinIsWindowEnabled(hwnd), step.enable);
        EXPECT_EQ(TheRecorder().Take(), step.expected);
    }
}

// ---- Dialogs.

TEST_F(SequencesTest, LoadingADialogMakesItsControlsInTemplateOrderThenInitialises) {
    int params = 0;
    const HWND dlg = WinLoadDlg(HWND_OBJECT, HWND_OBJECT, RecordingDlgProc, 0, 10, &params);
    ASSERT_NE(dlg, 0u);
    const HWND one = WinWindowFromID(dlg, 11), two = WinWindowFromID(dlg, 12), three = WinWindowFromID(dlg, 13);
    ASSERT_TRUE(one && two && three);
    // WM_INITDLG comes after the controls exist, so the procedure can reach them. Its mp1 is the
    // control due to get the focus: "Two", the first with WS_TABSTOP, not "One", the first in the
    // template. The create parameter arrives as mp2.
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{one, WM_CREATE, 0, 0},
                                                           {two, WM_CREATE, 0, 0},
                                                           {three, WM_CREATE, 0, 0},
                                                           {dlg, WM_INITDLG, two, reinterpret_cast<uintptr_t>(&params)}}));

    // Template order is sibling order; owner and parent are the frame.
    EXPECT_EQ(WinQueryWindow(dlg, QW_TOP), one);
    EXPECT_EQ(WinQueryWindow(one, QW_NEXT), two);
    EXPECT_EQ(WinQueryWindow(two, QW_NEXT), three);
    EXPECT_EQ(WinQueryWindow(three, QW_NEXT), 0u);
    EXPECT_EQ(WinQueryWindow(dlg, QW_BOTTOM), three);
    EXPECT_EQ(WinQueryWindow(three, QW_PREV), two);
    EXPECT_EQ(WinQueryWindow(one, QW_PREV), 0u);
    EXPECT_EQ(WinQueryWindow(two, QW_PARENT), dlg);
    EXPECT_EQ(WinQueryWindow(two, QW_OWNER), dlg);

    // Dialog units are two pixels.
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(dlg, &swp));
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{20, 40, 200, 100}));
    ASSERT_TRUE(WinQueryWindowPos(two, &swp));
    // From the template's 5, 6, 30, 10, doubled. The position is relative to the dialog, so the
    // frame's own 20, 40 is not added.
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{10, 12, 60, 20}));
    EXPECT_EQ(swp.hwnd, two);

    EXPECT_EQ(WinQueryWindowUShort(three, QWS_ID), 13);
    EXPECT_EQ(WinQueryWindowULong(three, QWL_STYLE) & (WS_TABSTOP | WS_GROUP), WS_TABSTOP | WS_GROUP);
    EXPECT_TRUE(WinQueryWindowULong(dlg, QWL_STYLE) & WS_VISIBLE);
    char text[8];
    EXPECT_EQ(WinQueryDlgItemText(dlg, 13, sizeof text, text), 5u);
    EXPECT_STREQ(text, "Three");

    plat::WindowInfo info;
    ASSERT_TRUE(plat::QueryWindowInfo(three, info));
    // The presentation parameters keep the order of kRedSmall: the colour is carried in ulValue
    // and the font in pszValue.
    ASSERT_EQ(info.presParams.size(), 2u);
    EXPECT_EQ(info.presParams[0].id, static_cast<ULONG>(PP_FOREGROUNDCOLOR));
    EXPECT_EQ(info.presParams[0].ulValue, 0xFF0000u);
    EXPECT_STREQ(info.presParams[1].pszValue, "9.Helv");
    ASSERT_TRUE(plat::QueryWindowInfo(dlg, info));
    EXPECT_TRUE(info.isDialog);
    EXPECT_EQ(info.frameFlags, static_cast<ULONG>(FCF_TITLEBAR));
    EXPECT_EQ(info.className, WC_FRAME);
}

struct DlgBoxCase {
    const char* name;
    QMSG posted;  // from WM_INITDLG
    ULONG result;
    // True when WM_QUIT must still be in the queue after WinDlgBox returns, so that an outer
    // message loop can end too.
    bool quitLeft;
};

// The first two rows rely on the default dialog procedure: a command dismisses with its id, here
// 7, and a close with DID_CANCEL. With WM_QUIT nobody dismisses the dialog, so the result is
// DID_ERROR.
const DlgBoxCase kDlgBoxCases[] = {
    {"CommandDismissesWithItsId", {0, WM_COMMAND, MPFROMSHORT(7), nullptr, 0, {}, 0}, 7, false},
    {"CloseDismissesWithCancel", {0, WM_CLOSE, nullptr, nullptr, 0, {}, 0}, DID_CANCEL, false},
    {"DismissFromTheProcedure", {0, WM_DISMISS_ME, nullptr, nullptr, 0, {}, 0}, 99, false},
    {"QuitEndsTheLoopAndStaysQueued", {0, WM_QUIT, nullptr, nullptr, 0, {}, 0}, DID_ERROR, true},
};

TEST_F(SequencesTest, DialogBoxReturnsTheDismissResultAndRestoresItsOwner) {
    const HWND owner = Make(HWND_OBJECT);
    for (const DlgBoxCase& c : kDlgBoxCases) {
        SCOPED_TRACE(c.name);
        TheRecorder().Take();
        // Has to be set before WinDlgBox, because ScriptedDlgProc reads it during WM_INITDLG,
        // inside that call.
        g_initPost = c.posted;
        EXPECT_EQ(WinDlgBox(HWND_OBJECT, owner, ScriptedDlgProc, 0, 10, nullptr), c.result);
        // The owner was disabled for the loop and is enabled again.
        EXPECT_EQ(TheRecorder().Only({WM_ENABLE}),
                  (std::vector<Received>{{owner, WM_ENABLE, FALSE, 0}, {owner, WM_ENABLE, TRUE, 0}}));
        EXPECT_TRUE(WinIsWindowEnabled(owner));
        // The dialog is gone.
        const std::vector<Received> inits = TheRecorder().Only({WM_INITDLG});
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_FALSE(WinIsWindow(0, inits[0].hwnd));
        std::vector<ULONG> left;
        // Draining also removes a leftover WM_QUIT, which would end the dialog loop of a later
        // case at once.
        for (const QMSG& m : Drain(owner)) left.push_back(m.msg);
        EXPECT_EQ(left, c.quitLeft ? std::vector<ULONG>{WM_QUIT} : std::vector<ULONG>{});
    }
}

TEST_F(SequencesTest, APageDialogPassesCommandsToTheDialogAboveIt) {
    const HWND outer = WinLoadDlg(HWND_OBJECT, HWND_OBJECT, RecordingDlgProc, 0, 10, nullptr);
    // The page's parent is the outer dialog, which is the link the command follows upwards.
    const HWND page = WinLoadDlg(outer, HWND_DESKTOP, RecordingDlgProc, 0, 20, nullptr);
    ASSERT_TRUE(outer && page);
    TheRecorder().Take();
    // mp2 holds the source in its low half and the pointer flag in its high half, hence the 1u <<
    // 16 in the expected records. Both dialogs must see the same parameters.
    WinSendMsg(page, WM_COMMAND, MPFROMSHORT(21), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{page, WM_COMMAND, 21, CMDSRC_PUSHBUTTON | 1u << 16},
                                                           {outer, WM_COMMAND, 21, CMDSRC_PUSHBUTTON | 1u << 16}}));
    // The dialog above is dismissed (and hidden); the page is not.
    EXPECT_FALSE(WinQueryWindowULong(outer, QWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(WinQueryWindowULong(page, QWL_STYLE) & WS_VISIBLE);
    // Dismissing has merely hidden the outer dialog, so it still needs destroying, and its child
    // page goes with it.
    WinDestroyWindow(outer);
    EXPECT_FALSE(WinIsWindow(0, page));
    // Object windows and object dialogs never need the toolkit.
    EXPECT_FALSE(PlatTestToolkitLoaded());
}

TEST_F(SequencesTest, DialogItemHelpersReachTheItem) {
    const HWND dlg = WinLoadDlg(HWND_OBJECT, HWND_OBJECT, RecordingDlgProc, 0, 10, nullptr);
    ASSERT_TRUE(WinSetDlgItemText(dlg, 12, "Grüße"));
    // Lengths are in UTF-8 bytes: G, r and e take one each, ü and ß two each, which makes 7.
    EXPECT_EQ(WinQueryDlgItemTextLength(dlg, 12), 7);
    char buffer[16];
    EXPECT_EQ(WinQueryDlgItemText(dlg, 12, sizeof buffer, buffer), 7u);
    EXPECT_STREQ(buffer, "Grüße");
    // A short buffer never ends in half a character.
    char small[4];
    // Four bytes leave room for three and the terminator. "Gr" takes two, and the third would be
    // the first half of ü, so the copy stops at 2.
    EXPECT_EQ(WinQueryDlgItemText(dlg, 12, sizeof small, small), 2u);
    EXPECT_STREQ(small, "Gr");
    TheRecorder().Take();
    WinSendDlgItemMsg(dlg, 11, WM_USER + 3, MPFROMLONG(4), nullptr);
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{WinWindowFromID(dlg, 11), WM_USER + 3, 4, 0}}));
    // No item has id 99, so the helpers must report failure: a null result here and FALSE below.
    EXPECT_EQ(WinSendDlgItemMsg(dlg, 99, WM_USER + 3, nullptr, nullptr), nullptr);
    EXPECT_FALSE(WinSetDlgItemText(dlg, 99, "x"));
}

}  // namespace
