// The main window with the real queue controller and player launcher: a
// dropped song plays in the fake player, deleting it while the player holds
// it is refused, deleting it once stopped succeeds and keeps the queue, the
// pause key holds it, and closing saves the window's place; no timer runs
// while nothing plays or while paused.
// Each test runs in a process of its own: the controller's state outlives a
// window, and so can a launcher that is still ending its song.
#include <signal.h>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "player/launcher.h"
#include "player/session_stop.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/support/main_window_instance.h"
#include "tests/support/player_switches.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_harness.h"
#include "ui/main/main_window.h"

namespace {

using namespace std::chrono_literals;

class WithController : public ::testing::Test {
protected:
    void SetUp() override {
        tdtest::UseFakePlayer("*.MP3;");
        GenOptions.fNewAction = 1;
        GenOptions.fAutoPlay = 1;
        GenOptions.fConfirmDel = 0;
        GenOptions.fBMP_BG = 1;

        m_log = tdtest::Scratch("player.log");
        std::filesystem::remove(m_log);
        tdtest::SetPlayerSwitches({{"FAKE_PLAYER_OPEN", "1"}, {"FAKE_PLAYER_LOG", m_log}});

        m_hwndMain = tdtest::OpenMainWindow();
        ASSERT_NE(m_hwndMain, NULLHANDLE);
    }
    void TearDown() override {
        if (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING) {
            DosStopSession(STOP_SESSION_SPECIFIED, pidSession);
            // The session's watcher ends the player on a thread of its own:
            // a test process that ended first would leave it playing.
            for (const tdtest::FakePlayerRun& run : Runs()) {
                EXPECT_TRUE(tdtest::WaitUntil([&] { return kill(static_cast<pid_t>(run.pid), 0) != 0; }, 30s))
                    << "player " << run.pid << " was not ended";
            }
        }
        if (WinIsWindow(hab, m_hwndMain)) WinDestroyWindow(m_hwndMain);
        tdtest::SetPlayerSwitches({});
    }

    void Click(ULONG id, const std::function<bool()>& pred) {
        PlatTestClick(WinWindowFromID(m_hwndMain, id));
        tdtest::RunLoopUntil(pred);
        tdtest::Settle();
    }

    std::vector<tdtest::FakePlayerRun> Runs() { return tdtest::ReadFakePlayerLog(m_log); }

    tdtest::Watchdog m_watchdog;
    HWND m_hwndMain = NULLHANDLE;
    std::string m_log;
};

TEST_F(WithController, DeleteIsRefusedWhilePlayingAndKeepsTheQueueAfterwards) {
    const std::string song = tdtest::WriteFile(tdtest::Scratch("music/song.mp3"), "music");
    const std::string entry = "\"" + song;
    PCSZ paths[] = {song.c_str()};
    ASSERT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 1));
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    tdtest::RunLoopUntil([&] {
        const auto runs = Runs();
        return runs.size() == 1 && tdtest::HoldsOpen(runs[0].pid, song) &&
               PlatTestRunningTimers(hwndDisplay) == 1;
    });
    EXPECT_EQ(Runs()[0].args, (std::vector<std::string>{song}));
    EXPECT_TRUE(tdtest::ShowsAt(tdtest::Grab(hwndDisplay), tdtest::ResourceImage(BMP_PLAYING), 162, 18));

    Click(PB_DELETE, [] { return !tdtest::Boxes().shown.empty(); });
    ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
    EXPECT_EQ(tdtest::Boxes().shown[0].text, "Unable to delete, file is locked..\n(Common for MP3 players!)");
    EXPECT_TRUE(std::filesystem::exists(song));
    EXPECT_EQ(Status, ULONG(QSTAT_PLAYING));

    Click(PB_STOP, [this] { return !Runs().empty() && !Runs()[0].stopHow.empty(); });
    EXPECT_EQ(Status, ULONG(QSTAT_STOPPED));

    tdtest::ResetBoxes();
    PlatTestClick(WinWindowFromID(m_hwndMain, PB_DELETE));
    tdtest::RunLoopUntil([&song] { return !std::filesystem::exists(song); });
    tdtest::Settle();
    EXPECT_TRUE(tdtest::Boxes().shown.empty());
    EXPECT_EQ(sQueSize, 1);
    ASSERT_NE(rootSong, nullptr);
    EXPECT_EQ(std::string(rootSong->pszFile), entry);
    EXPECT_EQ(Status, ULONG(QSTAT_STOPPED));
    EXPECT_TRUE(tdtest::ShowsAt(tdtest::Grab(hwndDisplay), tdtest::ResourceImage(BMP_STOPPED), 162, 18));

    Click(PB_CLOSE, [] { return tdtest::QuitSeen(); });
    SharedHwnd = nullptr;
    HINI hini = PrfOpenProfile(hab, "Tunedeck.INI");
    ULONG cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(hini, "Tunedeck", "WinPos", &cb));
    EXPECT_EQ(cb, 36u);
    PrfCloseProfile(hini);
}

// P on the window holds the playing song: the display shows PAUSED and its
// clock stands (no timer runs); P again plays on with the clock running.
TEST_F(WithController, ThePauseKeyHoldsTheSongAndTheDisplaysClock) {
    tdtest::SetPlayerSwitch("FAKE_PLAYER_MS", "600000");
    const std::string song = tdtest::WriteFile(tdtest::Scratch("music/song.mp3"), "music");
    PCSZ paths[] = {song.c_str()};
    ASSERT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 1));
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    // The display counts once the launcher has named the song and player.
    tdtest::RunLoopUntil([&] { return Runs().size() == 1 && PlatTestRunningTimers(hwndDisplay) == 1; });
    ASSERT_EQ(PlatTestRunningTimers(hwndDisplay), 1u);

    PlatTestKey(WinWindowFromID(m_hwndMain, PB_PLAY), 0, 'p');
    tdtest::RunLoopUntil([] { return SongPaused(); });
    tdtest::Settle();
    EXPECT_TRUE(SongPaused());
    EXPECT_EQ(Status, ULONG(QSTAT_PLAYING));
    EXPECT_TRUE(tdtest::ShowsAt(tdtest::Grab(hwndDisplay), tdtest::ResourceImage(BMP_PAUSED), 162, 18));
    EXPECT_EQ(PlatTestRunningTimers(hwndDisplay), 0u);

    PlatTestKey(WinWindowFromID(m_hwndMain, PB_PLAY), 0, 'p');
    tdtest::RunLoopUntil([] { return !SongPaused(); });
    tdtest::Settle();
    EXPECT_TRUE(tdtest::ShowsAt(tdtest::Grab(hwndDisplay), tdtest::ResourceImage(BMP_PLAYING), 162, 18));
    EXPECT_EQ(PlatTestRunningTimers(hwndDisplay), 1u);
}

// What reaches the window between its close and the program's end (a
// song's end, a hand-off, Next) starts no player: the instance block is
// gone by then. The song that plays goes on playing.
TEST_F(WithController, NothingStartsBetweenTheCloseAndTheEnd) {
    const std::string first = tdtest::WriteFile(tdtest::Scratch("music/first.mp3"), "music");
    const std::string second = tdtest::WriteFile(tdtest::Scratch("music/second.mp3"), "music");
    const std::string handedEntry = "\"" + tdtest::WriteFile(tdtest::Scratch("music/handed.mp3"), "music");
    PCSZ paths[] = {first.c_str(), second.c_str()};
    ASSERT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 2));
    tdtest::RunLoopUntil([&] { return Runs().size() == 1; });
    ASSERT_EQ(Runs().size(), 1u);

    tdtest::ResetQuit();
    WinPostMsg(m_hwndMain, WM_CLOSE, nullptr, nullptr);
    WinPostMsg(m_hwndMain, WM_SONGDONE, nullptr, nullptr);
    WinPostMsg(m_hwndMain, WM_QUEUECMD, MPFROMP(handedEntry.c_str()), MPFROMLONG(QCMD_ADD));
    WinPostMsg(m_hwndMain, WM_QUEUECMD, nullptr, MPFROMLONG(QCMD_NEXT));
    tdtest::RunLoopUntil([] { return tdtest::QuitSeen(); });
    SharedHwnd = nullptr;
    tdtest::Settle();

    EXPECT_EQ(sQueSize, 2) << "a song was queued after the close";
    ASSERT_NE(pCurSong, nullptr);
    EXPECT_EQ(std::string(pCurSong->pszFile), "\"" + first) << "the queue moved on after the close";
    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << "a player was started after the close";
    EXPECT_TRUE(runs[0].stopHow.empty()) << "closing stopped the playing song";
}

// A Tunedeck with nothing playing must not wake: the main thread has no
// timer at all while the queue is empty, stopped or played out, and only the
// display's clock while a song plays.
TEST_F(WithController, NoTimerRunsWhileNothingPlays) {
    HWND hwndDisplay = WinWindowFromID(m_hwndMain, ID_INFOZONE);
    ASSERT_EQ(Status, ULONG(QSTAT_EMPTY));
    EXPECT_EQ(PlatTestRunningTimers(NULLHANDLE), 0u) << "empty queue";

    const std::string song = tdtest::WriteFile(tdtest::Scratch("music/timer.mp3"), "music");
    PCSZ paths[] = {song.c_str()};
    ASSERT_TRUE(PlatTestDropFiles(m_hwndMain, paths, 1));
    tdtest::RunLoopUntil([&] {
        return Runs().size() == 1 && Status == QSTAT_PLAYING && PlatTestRunningTimers(hwndDisplay) == 1;
    });
    EXPECT_EQ(PlatTestRunningTimers(NULLHANDLE), 1u) << "playing";
    EXPECT_EQ(PlatTestRunningTimers(hwndDisplay), 1u) << "playing";

    Click(PB_STOP, [this] { return !Runs()[0].stopHow.empty() && Status == QSTAT_STOPPED; });
    EXPECT_EQ(PlatTestRunningTimers(NULLHANDLE), 0u) << "stopped";

    // Played again, to its end: the queue runs out.
    tdtest::SetPlayerSwitch("FAKE_PLAYER_MS", "0");
    Click(PB_PLAY, [this] { return Runs().size() == 2; });
    tdtest::RunLoopUntil([this] { return Runs()[1].stopHow == "done" && Status == QSTAT_EMPTY; });
    tdtest::Settle();
    EXPECT_EQ(PlatTestRunningTimers(NULLHANDLE), 0u) << "played out";
}

}  // namespace
