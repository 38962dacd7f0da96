// The queue kept between runs, with the real program: closed and started
// again, killed with SIGKILL, and with the setting that forgets it; and the
// player left playing, taken up by the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "resources/Tunedeck.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

class QueueKept : public ProgramTest {
protected:
    static void HandOff(const std::string& song) {
        const Exit handed = RunProgram({Tunedeck(), song});
        ASSERT_EQ(handed.code, 0) << handed.err;
    }
    static std::string QueueText() {
        return std::filesystem::exists(QueueFilePath()) ? tdtest::ReadFile(QueueFilePath()) : "";
    }
    // Waits until the kept queue reads as text.
    static bool WaitForQueue(const std::string& text) {
        return tdtest::WaitUntil([&] { return QueueText() == text; }, 20s);
    }
    static Settings Profile(int autoPlay, int keepQueue = 1) {
        Settings settings;
        settings.autoPlay = autoPlay;
        settings.keepQueue = keepQueue;
        return settings;
    }
    // What `tunedeck --status` prints, by key.
    static std::map<std::string, std::string> Status() {
        const Exit exit = RunProgram({Tunedeck(), "--status"});
        std::map<std::string, std::string> lines;
        std::istringstream in(exit.out);
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 2);
        }
        return lines;
    }
    // The time --status shows, in seconds; -1 for none.
    static long ShownSeconds() {
        long minutes = 0, seconds = 0;
        return std::sscanf(Status()["time"].c_str(), "%ld:%ld", &minutes, &seconds) == 2
                   ? minutes * 60 + seconds
                   : -1;
    }
    static bool Running(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }
    static long long MonotonicNs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1000000000LL + ts.tv_nsec;
    }
};

// Closed at the second of three songs, the next start shows the same queue
// stopped at that song, Auto Play or not, and then queues its own file at
// the end; Play plays the song it stopped at.
TEST_F(QueueKept, ARestartRestoresTheQueueStoppedAtItsSong) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        HandOff(b);
        HandOff(c);
        ClickButton(instance.window(), PB_NEXT);
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n"))
            << QueueText();
        EXPECT_EQ(instance.Close(), 0);
    }
    EXPECT_TRUE(PlayedSongs().empty());

    WriteProfile(Profile(1));
    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance({d});
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n" + d + "\n"))
        << QueueText();
    const long long beforePlay = MonotonicNs();
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    const std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(PlayerLog());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args.back(), b) << "the song it stopped at plays";
    EXPECT_GT(runs[0].startNs, beforePlay) << "nothing started before Play was pressed";
    EXPECT_EQ(instance.Close(), 0);
}

// Killed with SIGKILL, the program loses at most its last change: every
// earlier one was on disk, whole, before it next waited for input.
TEST_F(QueueKept, ASigkillLosesAtMostTheLastChange) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        HandOff(b);
        ClickButton(instance.window(), PB_NEXT);
        HandOff(c);
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n"))
            << QueueText();
        HandOff(d);
        instance.Kill();  // SIGKILL, and reaped
    }
    const std::string kept = QueueText();
    const std::string before = "#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n";
    EXPECT_TRUE(kept == before || kept == before + d + "\n") << kept;

    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b}));
    EXPECT_EQ(instance.Close(), 0);
}

// A player left playing by a Tunedeck that was killed, or closed, is taken
// up by the next start when it still plays the kept queue's current song:
// it shows as playing with its own time, Play starts no second player, and
// Next, Pause and Stop act on it and on what it started; its end goes on to
// the next song.
TEST_F(QueueKept, TheNextStartTakesUpThePlayerLeftPlaying) {
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    setenv("FAKE_PLAYER_MS", "600000", 1);
    setenv("FAKE_PLAYER_CHILD", "1", 1);
    {
        Instance instance({a, b, c});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitPlayed(1));
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n" + b + "\n" + c + "\n"))
            << QueueText();
        EXPECT_TRUE(tdtest::WaitUntil([] { return ShownSeconds() >= 2; }, 20s));
        instance.Kill();  // SIGKILL
    }
    tdtest::FakePlayerRun first = tdtest::ReadFakePlayerLog(PlayerLog()).at(0);
    ASSERT_TRUE(Running(first.pid)) << "killing Tunedeck ended its player";

    {
        Instance instance;
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(tdtest::WaitUntil([&] { return Status()["player"] == "fake_player"; }, 20s))
            << Status()["state"];
        std::map<std::string, std::string> status = Status();
        EXPECT_EQ(status["state"], "playing");
        EXPECT_EQ(status["song"], a);
        EXPECT_EQ(status["position"], "1");
        const long played = static_cast<long>((MonotonicNs() - first.startNs) / 1000000000LL);
        EXPECT_GE(ShownSeconds(), played - 2) << "the time does not count from the player's start";

        ClickButton(instance.window(), PB_PLAY);
        ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
        EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["state"] == "paused"; }));
        ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
        EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["state"] == "playing"; }));
        EXPECT_EQ(PlayedSongs().size(), 1u) << "a second player started on the same song";

        ClickButton(instance.window(), PB_NEXT);
        ASSERT_TRUE(WaitPlayed(2));
        EXPECT_EQ(PlayedSongs().back(), b);
        first = tdtest::ReadFakePlayerLog(PlayerLog()).at(0);
        EXPECT_EQ(first.stopHow, "term");
        EXPECT_TRUE(tdtest::WaitUntil([&] { return !Running(first.pid) && !Running(first.childPid); }, 20s))
            << "what the first player started still runs";
        EXPECT_EQ(instance.Close(), 0);  // b plays on
    }

    // Closed, not killed: the next start takes b's player up too, and its
    // end goes on to c.
    const tdtest::FakePlayerRun second = tdtest::ReadFakePlayerLog(PlayerLog()).at(1);
    ASSERT_TRUE(Running(second.pid));
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Status()["player"] == "fake_player"; }, 20s));
    EXPECT_EQ(Status()["song"], b);
    kill(static_cast<pid_t>(second.pid), SIGKILL);
    ASSERT_TRUE(WaitPlayed(3));
    EXPECT_EQ(PlayedSongs().back(), c);
    EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["position"] == "3"; }));
    unsetenv("FAKE_PLAYER_CHILD");
    EXPECT_EQ(instance.Close(), 0);
}

// After a close, what the player started in a session of its own is taken
// up with it: Pause holds it and Next ends it with the player.
TEST_F(QueueKept, WhatATakenUpPlayerLeftInASessionOfItsOwnGoesWithIt) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    setenv("FAKE_PLAYER_MS", "600000", 1);
    setenv("FAKE_PLAYER_DETACH", "1", 1);
    {
        Instance instance({a, b});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitPlayed(1));
        EXPECT_EQ(instance.Close(), 0);
    }
    unsetenv("FAKE_PLAYER_DETACH");
    const tdtest::FakePlayerRun first = tdtest::ReadFakePlayerLog(PlayerLog()).at(0);
    ASSERT_TRUE(Running(first.pid));
    ASSERT_TRUE(Running(first.childPid));
    ASSERT_NE(getsid(static_cast<pid_t>(first.childPid)), getsid(static_cast<pid_t>(first.pid)));
    const auto held = [](long pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        return std::getline(stat, line) && line.find(") T ") != std::string::npos;
    };

    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["player"] == "fake_player"; }, 20s));
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return held(first.pid) && held(first.childPid); }));
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return !held(first.pid) && !held(first.childPid); }));
    ClickButton(instance.window(), PB_NEXT);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(tdtest::WaitUntil([&] { return !Running(first.pid) && !Running(first.childPid); }, 30s))
        << "what the first player started still runs";
    EXPECT_EQ(instance.Close(), 0);
}

// A player found held (stopped, as Pause holds it) is taken up held: it
// shows as paused, and Pause lets it go on. (A Tunedeck that is killed while
// it holds its player leaves it a hang-up and its end; one that ignores the
// hang-up is found so.)
TEST_F(QueueKept, AHeldPlayerIsTakenUpHeld) {
    const std::string a = Song("a.wav");
    setenv("FAKE_PLAYER_MS", "600000", 1);
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitPlayed(1));
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n")) << QueueText();
        instance.Kill();
    }
    const long player = tdtest::ReadFakePlayerLog(PlayerLog()).at(0).pid;
    kill(static_cast<pid_t>(player), SIGSTOP);
    const auto held = [&] {
        std::ifstream stat("/proc/" + std::to_string(player) + "/stat");
        std::string line;
        return std::getline(stat, line) && line.find(") T ") != std::string::npos;
    };
    ASSERT_TRUE(tdtest::WaitUntil(held));
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["state"] == "paused"; })) << Status()["state"];
    EXPECT_TRUE(held());
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["state"] == "playing"; }));
    EXPECT_TRUE(tdtest::WaitUntil([&] { return !held(); }));
    EXPECT_EQ(PlayedSongs().size(), 1u);
    EXPECT_EQ(instance.Close(), 0);
}

// A player that has ended since is forgotten: the next start shows the
// song stopped, and Play plays it.
TEST_F(QueueKept, APlayerThatIsGoneIsForgotten) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    setenv("FAKE_PLAYER_MS", "600000", 1);
    {
        Instance instance({a, b});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitPlayed(1));
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n" + b + "\n")) << QueueText();
        instance.Kill();
    }
    KillPlayers();
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(tdtest::WaitUntil([] { return Status()["song"] != ""; }));
    EXPECT_EQ(Status()["state"], "stopped");
    EXPECT_EQ(Status()["player"], "");
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), a);
    EXPECT_EQ(instance.Close(), 0);
}

// A file damaged by hand loads what can be read.
TEST_F(QueueKept, AHandEditedFileLoadsWhatCanBeRead) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
    tdtest::WriteFile(QueueFilePath(), "garbage\x01\n#EXTINF:2,x\r\n" + a + "\r\n" + std::string(5000, 'z') +
                                           "\nhttp://example.org/x.wav\n#TUNEDECK-CURRENT\n" + b);
    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b}));
    EXPECT_EQ(instance.Close(), 0);
}

// With the setting off the queue is not kept: the file goes, and the next
// start begins with nothing queued but its own file.
TEST_F(QueueKept, TheSettingOffForgetsTheQueue) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
    tdtest::WriteFile(QueueFilePath(), "#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n");
    WriteProfile(Profile(1, 0));
    Instance instance({b});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b})) << "the kept queue was not restored";
    EXPECT_TRUE(tdtest::WaitUntil([] { return !std::filesystem::exists(QueueFilePath()); }, 20s));
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(QueueFilePath()));
}

}  // namespace
