// The queue window against the real main window and controller: Q and the
// display's queue numbers open and close it; it shows the whole queue as it
// changes, marks the current song and keeps it in view; Enter, a double
// click, Delete, Ctrl+Up and Ctrl+Down act on the selection; files dropped
// on it go where they are dropped; its place and size are kept.
// Each test runs in a process of its own: the controller's state outlives a
// window, and so can a launcher that is still ending its song.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ui/main/main_window.h"
#include "platform/window/presenter.h"
#include "player/session_stop.h"
#include "queue/controller.h"
#include "queue/song_list.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/support/player_switches.h"
#include "tests/support/ui_harness.h"
#include "tests/support/main_window_instance.h"
#include "tests/support/test_support.h"
#include "ui/queue/queue_window.h"

namespace {

class QueueWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        tdtest::UseFakePlayer("*.MP3;");
        GenOptions.fNewAction = 1;
        GenOptions.fAutoPlay = 0;
        GenOptions.fConfirmDel = 0;
        m_log = tdtest::Scratch("player.log");
        std::filesystem::remove(m_log);
        tdtest::SetPlayerSwitches({{"FAKE_PLAYER_LOG", m_log}, {"FAKE_PLAYER_MS", "600000"}});
        m_hwndMain = tdtest::OpenMainWindow();
        ASSERT_NE(m_hwndMain, NULLHANDLE);
    }
    void TearDown() override {
        // Stopped as the user stops (the second Stop empties the queue), so
        // that a song a launcher is still starting is ended too. Each
        // player is ended by its session's watcher on a thread of its own:
        // a test process that ended first would leave it playing.
        for (int i = 0; i < 2 && Status != QSTAT_EMPTY; ++i) Command(QCMD_STOP);
        const auto playersGone = [this] {
            for (const tdtest::FakePlayerRun& run : Runs()) {
                if (kill(static_cast<pid_t>(run.pid), 0) == 0) return false;
            }
            return true;
        };
        tdtest::LoopOptions loop;
        loop.limit = std::chrono::seconds(20);
        EXPECT_TRUE(tdtest::DispatchUntil(playersGone, loop)) << "a player was not ended";
        if (HWND hwnd = QueueWindow()) WinDestroyWindow(hwnd);
        if (WinIsWindow(hab, m_hwndMain)) WinDestroyWindow(m_hwndMain);
        tdtest::SetPlayerSwitches({});
    }

    std::string Entry(const std::string& name) {
        return EntryOfPath(tdtest::WriteFile(tdtest::Scratch("music/" + name + ".mp3"), "music"));
    }
    std::vector<std::string> Entries(const std::vector<std::string>& names) {
        std::vector<std::string> entries;
        for (const std::string& name : names) entries.push_back(Entry(name));
        return entries;
    }

    // The queue's songs by name, in play order.
    static std::string Queue() {
        std::string names;
        for (const LIST_DATA* p = rootSong; p; p = p->Next) {
            std::string name = FNOnly(p->pszFile);
            names += (names.empty() ? "" : " ") + name.substr(0, name.rfind('.'));
        }
        return names;
    }

    HWND Open() {
        if (!QueueWindow()) PlatTestKey(m_hwndMain, 0, 'q');
        tdtest::RunLoopUntil([] { return QueueWindow() != NULLHANDLE; });
        tdtest::Settle();
        return QueueWindow();
    }
    static HWND List() { return WinWindowFromID(QueueWindow(), RL_QUEUE); }

    static std::string Cell(LONG row, LONG column, BOOL fSpoken = FALSE) {
        char sz[1024] = "";
        if (!PlatTestQueryRowText(List(), row, column, fSpoken, sz, sizeof sz)) return "<none>";
        return sz;
    }
    // What the rows show: each row's first two columns.
    static std::string Rows() {
        std::string rows;
        const LONG cRows = LONGFROMMR(WinSendMsg(List(), RLM_QUERYROWS, nullptr, nullptr));
        for (LONG i = 0; i < cRows; ++i) rows += (rows.empty() ? "" : " | ") + Cell(i, 0) + " " + Cell(i, 1);
        return rows;
    }
    static std::string Selection() {
        LONG lFirst = 0;
        const LONG cRows = LONGFROMMR(WinSendMsg(List(), RLM_QUERYSELECTION, MPFROMP(&lFirst), nullptr));
        return std::to_string(lFirst) + "+" + std::to_string(cRows);
    }
    static void Select(LONG lFirst, LONG cRows) {
        WinSendMsg(List(), RLM_SELECTROWS, MPFROMLONG(lFirst), MPFROMLONG(cRows));
        tdtest::Settle();
    }

    // Presses a key on the list and waits until the window has had it.
    static void Press(USHORT vkey, bool fCtrl = false) {
        bool fSeen = false;
        tdtest::LoopOptions loop;
        loop.onMessage = [&](const QMSG& qmsg) { fSeen = fSeen || (qmsg.msg == WM_CHAR && qmsg.hwnd == QueueWindow()); };
        if (fCtrl) {
            PlatTestCtrlKey(List(), vkey);
        } else {
            PlatTestKey(List(), vkey, 0);
        }
        tdtest::DispatchUntil([&] { return fSeen; }, loop);
        tdtest::Settle();
    }

    void Command(ULONG cmd) { WinSendMsg(m_hwndMain, WM_QUEUECMD, nullptr, MPFROMLONG(cmd)); }
    std::vector<tdtest::FakePlayerRun> Runs() { return tdtest::ReadFakePlayerLog(m_log); }
    // Until the fake player plays the song named.
    bool Plays(const std::string& name) {
        tdtest::RunLoopUntil([&] {
            const auto runs = Runs();
            return Status == QSTAT_PLAYING && !runs.empty() && runs.back().args.back().find("/" + name + ".mp3") !=
                                                                    std::string::npos;
        });
        return Status == QSTAT_PLAYING && std::string(FNOnly(pCurSong->pszFile)) == name + ".mp3";
    }

    tdtest::Watchdog m_watchdog;
    HWND m_hwndMain = NULLHANDLE;
    std::string m_log;
};

TEST_F(QueueWindowTest, QAndTheDisplaysQueueNumbersOpenAndCloseIt) {
    WinSetWindowPos(m_hwndMain, HWND_TOP, 100, 400, 0, 0, SWP_MOVE);
    tdtest::Settle();
    const HWND hwndQueue = Open();
    ASSERT_NE(hwndQueue, NULLHANDLE);
    EXPECT_EQ(tdtest::WindowText(hwndQueue), "Tunedeck Queue");
    // At first under the main window, as wide, on the screen.
    SWP swpMain = {};
    SWP swpQueue = {};
    WinQueryWindowPos(m_hwndMain, &swpMain);
    WinQueryWindowPos(hwndQueue, &swpQueue);
    EXPECT_EQ(swpQueue.x, swpMain.x);
    EXPECT_EQ(swpQueue.y + swpQueue.cy, swpMain.y);
    EXPECT_EQ(swpQueue.cx, swpMain.cx);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), List());

    // Q in the queue window closes it as in the main window.
    PlatTestKey(List(), 0, 'Q');
    tdtest::RunLoopUntil([] { return QueueWindow() == NULLHANDLE; });
    EXPECT_FALSE(WinIsWindow(hab, hwndQueue));

    const HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    PlatTestMouseDown(hwndDisplay, 1, 185, 12);
    PlatTestMouseUp(hwndDisplay, 1, 185, 12);
    tdtest::RunLoopUntil([] { return QueueWindow() != NULLHANDLE; });
    PlatTestMouseDown(hwndDisplay, 1, 185, 12);
    PlatTestMouseUp(hwndDisplay, 1, 185, 12);
    tdtest::RunLoopUntil([] { return QueueWindow() == NULLHANDLE; });
}

TEST_F(QueueWindowTest, ShowsTheWholeQueueAsItChangesWithTheCurrentSongMarked) {
    SetQueue(m_hwndMain, Entries({"a", "b", "c"}), 0);
    ASSERT_NE(Open(), NULLHANDLE);
    EXPECT_EQ(Rows(), "\xE2\x96\xB7 1 a.mp3 | 2 b.mp3 | 3 c.mp3");
    EXPECT_EQ(Cell(0, 0, TRUE), "1, a.mp3, current song");
    EXPECT_EQ(Cell(1, 0, TRUE), "2, b.mp3");

    // A hand-off, a step, the Song Lists page's OK and a second Stop, each
    // shown as it happens.
    AddSongs(m_hwndMain, Entries({"d"}));
    EXPECT_EQ(Rows(), "\xE2\x96\xB7 1 a.mp3 | 2 b.mp3 | 3 c.mp3 | 4 d.mp3");
    Command(QCMD_NEXT);
    EXPECT_EQ(Rows(), "1 a.mp3 | \xE2\x96\xB7 2 b.mp3 | 3 c.mp3 | 4 d.mp3");
    SetQueue(m_hwndMain, Entries({"x", "y"}), 1);
    EXPECT_EQ(Rows(), "1 x.mp3 | \xE2\x96\xB7 2 y.mp3");
    Command(QCMD_STOP);
    EXPECT_EQ(Rows(), "");
}

TEST_F(QueueWindowTest, MarksThePlayingAndThePausedSong) {
    SetQueue(m_hwndMain, Entries({"a", "b"}), 0);
    ASSERT_NE(Open(), NULLHANDLE);
    Command(QCMD_PLAY);
    ASSERT_TRUE(Plays("a"));
    EXPECT_EQ(Cell(0, 0), "\xE2\x96\xB6 1");
    EXPECT_EQ(Cell(0, 0, TRUE), "1, a.mp3, playing");
    // P in the queue window pauses, as in the main window.
    PlatTestKey(List(), 0, 'p');
    tdtest::RunLoopUntil([] { return SongPaused() != FALSE; });
    EXPECT_EQ(Cell(0, 0), "\xE2\x9D\x9A\xE2\x9D\x9A 1");
    EXPECT_EQ(Cell(0, 0, TRUE), "1, a.mp3, paused");
}

// Each key on a selection of the queue a b c d, stopped with a current.
TEST_F(QueueWindowTest, KeysMoveAndRemoveTheSelection) {
    struct KeyCase {
        const char* name;
        LONG first, count;
        USHORT vkey;
        bool ctrl;
        const char* queue;
        const char* selection;
        const char* current;
    };
    const KeyCase cases[] = {
        {"Delete one", 1, 1, VK_DELETE, false, "a c d", "1+1", "a"},
        {"Delete the current song", 0, 2, VK_DELETE, false, "c d", "0+1", "c"},
        {"Delete the last ones", 2, 2, VK_DELETE, false, "a b", "1+1", "a"},
        {"Ctrl+Up moves the run up", 2, 2, VK_UP, true, "a c d b", "1+2", "a"},
        {"Ctrl+Down moves the current song down", 0, 1, VK_DOWN, true, "b a c d", "1+1", "a"},
        {"Ctrl+Up at the top stays", 0, 1, VK_UP, true, "a b c d", "0+1", "a"},
        {"Ctrl+Down at the bottom stays", 3, 1, VK_DOWN, true, "a b c d", "3+1", "a"},
        {"Up without Ctrl only moves the cursor", 2, 1, VK_UP, false, "a b c d", "1+1", "a"},
    };
    ASSERT_NE(Open(), NULLHANDLE);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetQueue(m_hwndMain, Entries({"a", "b", "c", "d"}), 0);
        tdtest::Settle();
        Select(c.first, c.count);
        const ULONG ulBefore = ulQueueChanges;
        if (c.vkey == VK_UP && !c.ctrl) {
            // The list's own key: nothing reaches the window.
            PlatTestKey(List(), c.vkey, 0);
            tdtest::RunLoopUntil([&] { return Selection() == c.selection; });
        } else {
            Press(c.vkey, c.ctrl);
        }
        EXPECT_EQ(Queue(), c.queue);
        EXPECT_EQ(Selection(), c.selection);
        ASSERT_NE(pCurSong, nullptr);
        EXPECT_EQ(std::string(FNOnly(pCurSong->pszFile)), std::string(c.current) + ".mp3");
        // A move or a removal is one change of the queue.
        EXPECT_LE(ulQueueChanges - ulBefore, 1u);
    }
    Select(0, 4);
    Press(VK_DELETE);
    tdtest::RunLoopUntil([] { return Status == QSTAT_EMPTY; });
    EXPECT_EQ(Rows(), "");
}

// The list reports a drag of the selection let go before a row (the
// toolkit's own drag runs a loop of its own that a test cannot drive); the
// selection moves there, as one change.
TEST_F(QueueWindowTest, ADraggedSelectionMovesWhereItIsLetGo) {
    SetQueue(m_hwndMain, Entries({"a", "b", "c", "d", "e"}), 0);
    ASSERT_NE(Open(), NULLHANDLE);
    Select(0, 2);
    const ULONG ulBefore = ulQueueChanges;
    plat::ReportRowDragMove(List(), 4);
    EXPECT_EQ(Queue(), "c d a b e");
    EXPECT_EQ(ulQueueChanges - ulBefore, 1u);
    EXPECT_EQ(Selection(), "2+2");
    Select(4, 1);
    plat::ReportRowDragMove(List(), 0);
    EXPECT_EQ(Queue(), "e c d a b");
    EXPECT_EQ(Selection(), "0+1");
    // Let go on itself: nothing moves.
    plat::ReportRowDragMove(List(), 1);
    EXPECT_EQ(Queue(), "e c d a b");
}

TEST_F(QueueWindowTest, EnterAndADoubleClickPlayTheEntryEndingTheCurrentSong) {
    SetQueue(m_hwndMain, Entries({"a", "b", "c"}), 0);
    ASSERT_NE(Open(), NULLHANDLE);
    Select(2, 1);
    PlatTestKey(List(), VK_NEWLINE, 0);
    EXPECT_TRUE(Plays("c"));
    EXPECT_EQ(Cell(2, 0), "\xE2\x96\xB6 3");

    PlatTestDoubleClickRow(List(), 0);
    EXPECT_TRUE(Plays("a"));
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Queue(), "a b c");
}

TEST_F(QueueWindowTest, DeletingThePlayingSongEndsItAsStopWould) {
    SetQueue(m_hwndMain, Entries({"a", "b", "c"}), 1);
    ASSERT_NE(Open(), NULLHANDLE);
    Command(QCMD_PLAY);
    ASSERT_TRUE(Plays("b"));
    Select(1, 1);
    Press(VK_DELETE);
    tdtest::RunLoopUntil([] { return Status == QSTAT_STOPPED; });
    EXPECT_EQ(Queue(), "a c");
    EXPECT_EQ(std::string(FNOnly(pCurSong->pszFile)), "c.mp3");
    EXPECT_EQ(Rows(), "1 a.mp3 | \xE2\x96\xB7 2 c.mp3");
}

TEST_F(QueueWindowTest, FilesDroppedOnItAreQueuedWhereTheyAreDropped) {
    SetQueue(m_hwndMain, Entries({"a", "b", "c"}), 0);
    ASSERT_NE(Open(), NULLHANDLE);
    const std::string x = tdtest::WriteFile(tdtest::Scratch("music/x.mp3"), "music");
    const std::string y = tdtest::WriteFile(tdtest::Scratch("music/y.mp3"), "music");
    PCSZ before[] = {x.c_str(), y.c_str()};
    ASSERT_TRUE(PlatTestDropFilesOnRow(List(), 1, before, 2));
    tdtest::Settle();
    EXPECT_EQ(Queue(), "a x y b c");
    EXPECT_EQ(Rows(), "\xE2\x96\xB7 1 a.mp3 | 2 x.mp3 | 3 y.mp3 | 4 b.mp3 | 5 c.mp3");

    const std::string z = tdtest::WriteFile(tdtest::Scratch("music/z.mp3"), "music");
    PCSZ after[] = {z.c_str()};
    ASSERT_TRUE(PlatTestDropFilesOnRow(List(), -1, after, 1));
    tdtest::Settle();
    EXPECT_EQ(Queue(), "a x y b c z");
}

TEST_F(QueueWindowTest, KeepsWhetherItIsOpenItsPlaceAndItsSize) {
    const HWND hwndQueue = Open();
    ASSERT_NE(hwndQueue, NULLHANDLE);
    WinSetWindowPos(hwndQueue, HWND_TOP, 40, 50, 0, 0, SWP_MOVE);
    PlatTestResizeWindow(hwndQueue, 420, 260);
    tdtest::Settle();
    // The list follows the size the user gave.
    SWP swpList = {};
    WinQueryWindowPos(List(), &swpList);
    EXPECT_EQ(swpList.cx, 420);
    EXPECT_EQ(swpList.cy, 260);

    SWP swpQueue = {};
    WinQueryWindowPos(hwndQueue, &swpQueue);
    EndQueueWindow();
    EXPECT_EQ(QueueWindow(), NULLHANDLE);
    PrfCloseProfile(hINIFile);

    // The next run.
    queueWinPlace = QUEUE_WINDOW_PLACE{};
    LoadINI();
    EXPECT_TRUE(queueWinPlace.fOpen);
    EXPECT_EQ(queueWinPlace.x, swpQueue.x);
    EXPECT_EQ(queueWinPlace.y, swpQueue.y);
    EXPECT_EQ(queueWinPlace.cx, 420);
    EXPECT_EQ(queueWinPlace.cy, 260);
    RestoreQueueWindow(m_hwndMain);
    ASSERT_NE(QueueWindow(), NULLHANDLE);
    tdtest::Settle();
    SWP swpAgain = {};
    WinQueryWindowPos(QueueWindow(), &swpAgain);
    EXPECT_EQ(swpAgain.x, swpQueue.x);
    EXPECT_EQ(swpAgain.y, swpQueue.y);
    EXPECT_EQ(swpAgain.cx, 420);
    EXPECT_EQ(swpAgain.cy, 260);

    // Closed by the user, it stays closed at the next start.
    PlatTestKey(List(), VK_ESC, 0);
    tdtest::RunLoopUntil([] { return QueueWindow() == NULLHANDLE; });
    PrfCloseProfile(hINIFile);
    LoadINI();
    EXPECT_FALSE(queueWinPlace.fOpen);
    EXPECT_EQ(queueWinPlace.cx, 420);
}

TEST_F(QueueWindowTest, AHundredThousandSongsShowWithTheCurrentOneInView) {
    std::vector<std::string> entries;
    const std::string base = EntryOfPath(tdtest::Scratch("music/song"));
    for (int i = 0; i < 100000; ++i) entries.push_back(base + std::to_string(i) + ".mp3");
    SetQueue(m_hwndMain, entries, 50000);
    ASSERT_NE(Open(), NULLHANDLE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(List(), RLM_QUERYROWS, nullptr, nullptr)), 100000);
    EXPECT_TRUE(PlatTestRowInView(List(), 50000));
    EXPECT_EQ(Cell(50000, 0), "\xE2\x96\xB7 50001");
    EXPECT_EQ(Cell(99999, 1), "song99999.mp3");

    // The current song, moved far away, is brought into view there.
    MoveSongs(m_hwndMain, 50000, 1, 100000);
    tdtest::Settle();
    EXPECT_EQ(Cell(99999, 0), "\xE2\x96\xB7 100000");
    EXPECT_TRUE(PlatTestRowInView(List(), 99999));
    EXPECT_FALSE(PlatTestRowInView(List(), 50000));
}

}  // namespace
