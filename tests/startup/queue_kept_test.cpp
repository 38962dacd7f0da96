// The queue kept between runs, with the real program: closed and started
// again, killed with SIGKILL (after answered hand-offs, with a box open),
// kept queues that cannot be read whole, two instances on one state folder,
// a hand edit while it runs, and the setting that forgets it; and the
// player left playing, taken up by the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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
    // The time --status shows, in seconds; -1 for none.
    static long ShownSeconds() {
        long minutes = 0, seconds = 0;
        return std::sscanf(ProgramStatus()["time"].c_str(), "%ld:%ld", &minutes, &seconds) == 2
                   ? minutes * 60 + seconds
                   : -1;
    }
    static bool Running(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }
    // The songs of the kept list, in order.
    static std::vector<std::string> ListedSongs() {
        std::vector<std::string> songs;
        std::istringstream in(QueueText());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] != '#') songs.push_back(line);
        }
        return songs;
    }
    static std::string StateDir() { return std::filesystem::path(QueueFilePath()).parent_path().string(); }
    // The journals' files in the state folder, in order.
    static std::vector<std::string> Journals() {
        std::vector<std::string> journals;
        for (const auto& entry : std::filesystem::directory_iterator(StateDir())) {
            const std::string name = entry.path().filename();
            if (name.rfind("queue-", 0) == 0 && name.size() > 8 &&
                name.substr(name.size() - 8) == ".journal") {
                journals.push_back(entry.path());
            }
        }
        std::sort(journals.begin(), journals.end());
        return journals;
    }
    // How much the journals hold, together.
    static uintmax_t JournalBytes() {
        uintmax_t bytes = 0;
        std::error_code error;
        for (const std::string& journal : Journals()) {
            const uintmax_t size = std::filesystem::file_size(journal, error);
            if (!error) bytes += size;
        }
        return bytes;
    }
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

// What a start after a SIGKILL or a hand edit finds: Play plays the song
// kept as current. Killed with SIGKILL, the program loses at most its last
// change (every earlier one was on disk, whole, before it next waited for
// input); a file damaged by hand loads what can be read.
TEST_F(QueueKept, ARestartPlaysTheSongKeptAsCurrent) {
    struct Case {
        const char* what;
        // Leaves the kept queue; returns the song that Play then plays.
        std::function<std::string()> leave;
    };
    const std::vector<Case> cases = {
        {"a SIGKILL loses at most the last change",
         [&] {
             WriteProfile(Profile(0));
             const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
             Instance instance({a});
             EXPECT_TRUE(instance.shown());
             HandOff(b);
             ClickButton(instance.window(), PB_NEXT);
             HandOff(c);
             const std::string before = "#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n";
             EXPECT_TRUE(WaitForQueue(before)) << QueueText();
             HandOff(d);
             instance.Kill();  // SIGKILL, and reaped
             const std::string kept = QueueText();
             EXPECT_TRUE(kept == before || kept == before + d + "\n") << kept;
             return b;
         }},
        {"a file damaged by hand loads what can be read",
         [&] {
             WriteProfile({});
             const std::string a = Song("a.wav"), b = Song("b.wav");
             std::filesystem::create_directories(StateDir());
             tdtest::WriteFile(QueueFilePath(), "garbage\x01\n#EXTINF:2,x\r\n" + a + "\r\n" +
                                                    std::string(5000, 'z') +
                                                    "\nhttp://example.org/x.wav\n#TUNEDECK-CURRENT\n" + b);
             return b;
         }},
    };
    setenv("FAKE_PLAYER_MS", "600000", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeptQueue();
        std::filesystem::remove(PlayerLog());
        const std::string song = c.leave();
        Instance instance;
        ASSERT_TRUE(instance.shown());
        ClickButton(instance.window(), PB_PLAY);
        ASSERT_TRUE(WaitPlayed(1));
        EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{song}));
        EXPECT_EQ(instance.Close(), 0);
        KillPlayers();
    }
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
        EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["player"] == "fake_player"; }, 20s))
            << ProgramStatus()["state"];
        std::map<std::string, std::string> status = ProgramStatus();
        EXPECT_EQ(status["state"], "playing");
        EXPECT_EQ(status["song"], a);
        EXPECT_EQ(status["position"], "1");
        const long played = static_cast<long>((MonotonicNs() - first.startNs) / 1000000000LL);
        EXPECT_GE(ShownSeconds(), played - 2) << "the time does not count from the player's start";

        ClickButton(instance.window(), PB_PLAY);
        ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
        EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "paused"; }));
        ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
        EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "playing"; }));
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
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["player"] == "fake_player"; }, 20s));
    EXPECT_EQ(ProgramStatus()["song"], b);
    kill(static_cast<pid_t>(second.pid), SIGKILL);
    ASSERT_TRUE(WaitPlayed(3));
    EXPECT_EQ(PlayedSongs().back(), c);
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["position"] == "3"; }));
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
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["player"] == "fake_player"; }, 20s));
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
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "paused"; }))
        << ProgramStatus()["state"];
    EXPECT_TRUE(held());
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "playing"; }));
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
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["song"] != ""; }));
    EXPECT_EQ(ProgramStatus()["state"], "stopped");
    EXPECT_EQ(ProgramStatus()["player"], "");
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), a);
    EXPECT_EQ(instance.Close(), 0);
}

// A hand-off whose sender was answered is kept, even when the instance is
// killed right after: 8 senders at a time, SIGKILL while they still send.
// After the restart every answered song is queued once; one whose sender
// failed may be there or not.
TEST_F(QueueKept, AnsweredHandOffsOutliveASigkill) {
    WriteProfile(Profile(0));
    const std::string first = Song("first.wav");
    std::map<std::string, int> answered;  // song: exit code of its sender
    {
        Instance instance({first});
        ASSERT_TRUE(instance.shown());
        std::mutex mu;
        std::atomic<int> next{0};
        std::atomic<int> acknowledged{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        // A sender that starts after the kill finds no Tunedeck and would
        // become one itself; without a display it cannot, and touches no
        // kept queue.
        const Env noDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
        for (int t = 0; t < 8; ++t) {
            senders.emplace_back([&] {
                while (!stop) {
                    const std::string song = tdtest::Scratch("songs/h" + std::to_string(next++) + ".wav");
                    const int code = RunProgram({Tunedeck(), song}, noDisplay, 10s).code;
                    if (code == 0) ++acknowledged;
                    std::lock_guard lock(mu);
                    answered[song] = code;
                }
            });
        }
        const bool fEnough = tdtest::WaitUntil([&] { return acknowledged >= 200; }, 60s);
        instance.Kill();
        stop = true;
        for (std::thread& t : senders) t.join();
        ASSERT_TRUE(fEnough);
    }
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_EQ(instance.Close(), 0);
    std::map<std::string, int> listed;
    for (const std::string& song : ListedSongs()) ++listed[song];
    EXPECT_EQ(listed[first], 1);
    int lost = 0;
    int twice = 0;
    for (const auto& [song, code] : answered) {
        if (code == 0 && listed[song] == 0) ++lost;
        if (listed[song] > 1) ++twice;
    }
    EXPECT_EQ(lost, 0) << "of " << answered.size() << " hand-offs, answered songs are missing";
    EXPECT_EQ(twice, 0) << "songs are queued more than once";
}

// What a restart after a SIGKILL finds is the queue as it stood, for each
// queuing option and with the current song moved: the same list that a
// clean close writes after the same steps.
TEST_F(QueueKept, ASigkillKeepsTheQueueAsItStood) {
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav"),
                      e = Song("e.wav");
    // The kept list after the steps, the instance killed or closed.
    const auto steps = [&](int newAction, bool killed) {
        RemoveKeptQueue();
        Settings settings = Profile(0);
        settings.newAction = newAction;
        WriteProfile(settings);
        {
            Instance instance({a});
            EXPECT_TRUE(instance.shown());
            const auto position = [] {
                std::istringstream in(RunProgram({Tunedeck(), "--status"}).out);
                for (std::string line; std::getline(in, line);) {
                    if (line.rfind("position: ", 0) == 0) return line.substr(10);
                }
                return std::string();
            };
            HandOff(b);
            HandOff(c);
            ClickButton(instance.window(), PB_NEXT);
            EXPECT_TRUE(tdtest::WaitUntil([&] { return position() == "2"; }, 20s));
            HandOff(d);
            HandOff(e);
            ClickButton(instance.window(), PB_NEXT);
            EXPECT_TRUE(tdtest::WaitUntil([&] { return position() == "3"; }, 20s));
            if (killed) {
                instance.Kill();
            } else {
                EXPECT_EQ(instance.Close(), 0);
            }
        }
        Instance instance;
        EXPECT_TRUE(instance.shown());
        EXPECT_EQ(instance.Close(), 0);
        return QueueText();
    };
    for (const int newAction : {1, 2}) {
        SCOPED_TRACE(newAction == 1 ? "Append" : "Insert into Queue");
        const std::string closed = steps(newAction, false);
        EXPECT_EQ(steps(newAction, true), closed);
        EXPECT_NE(closed.find("#TUNEDECK-CURRENT\n"), std::string::npos) << closed;
    }
}

// Changes of the current song alone, after the list was written, are kept
// by the journal until the list is written again: the next start after a
// SIGKILL stops at the song it stood at, as after a close, and its first
// close writes the list with that song current.
TEST_F(QueueKept, TheCurrentSongMovedAloneOutlivesASigkill) {
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    const std::string written = "#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n" + b + "\n" + c + "\n";
    const std::string moved = "#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n";
    const auto position = [] { return ProgramStatus()["position"]; };
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        RemoveKeptQueue();
        WriteProfile(Profile(0));
        {
            Instance instance({a});
            ASSERT_TRUE(instance.shown());
            HandOff(b);
            HandOff(c);
            ASSERT_TRUE(WaitForQueue(written)) << QueueText();
            ClickButton(instance.window(), PB_NEXT);
            EXPECT_TRUE(tdtest::WaitUntil([&] { return position() == "2"; }, 20s));
            ClickButton(instance.window(), PB_NEXT);
            EXPECT_TRUE(tdtest::WaitUntil([&] { return position() == "3"; }, 20s));
            const uintmax_t recorded = JournalBytes();
            ClickButton(instance.window(), PB_PREV);
            EXPECT_TRUE(tdtest::WaitUntil([&] { return position() == "2"; }, 20s));
            if (killed) {
                // Killed once the step back is written down.
                EXPECT_TRUE(tdtest::WaitUntil([&] { return JournalBytes() > recorded; }, 20s));
                instance.Kill();
            } else {
                EXPECT_EQ(instance.Close(), 0);
            }
        }
        Instance instance;
        ASSERT_TRUE(instance.shown());
        std::map<std::string, std::string> status = ProgramStatus();
        EXPECT_EQ(status["position"], "2");
        EXPECT_EQ(status["song"], b);
        EXPECT_EQ(instance.Close(), 0);
        EXPECT_EQ(QueueText(), moved);
    }
}

// A record cut short (a write that a crash or a power cut ended midway) is
// left out, and everything before it is kept: after a clean close, a change,
// a SIGKILL and a torn last record, the next start has the whole queue and
// keeps what comes next.
TEST_F(QueueKept, ARecordCutShortLeavesTheEarlierOnesWhole) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        EXPECT_EQ(instance.Close(), 0);
    }
    {
        Instance instance;
        ASSERT_TRUE(instance.shown());
        HandOff(b);
        instance.Kill();
    }
    const std::vector<std::string> journals = Journals();
    ASSERT_FALSE(journals.empty());
    {
        // A record announcing 100 bytes, of which 10 arrived.
        std::ofstream out(journals.back(), std::ios::binary | std::ios::app);
        out.write(
            "\x64\0\0\0\x01\x02\x03\x04"
            "BAAAAAAAAA",
            18);
    }
    Instance instance;
    ASSERT_TRUE(instance.shown());
    HandOff(c);
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_EQ(ListedSongs(), (std::vector<std::string>{a, b, c}));
}

// While a box is open, what is handed over is kept all the same: a SIGKILL
// with the box still open loses nothing that was answered.
TEST_F(QueueKept, HandOffsWhileABoxIsOpenOutliveASigkill) {
    WriteProfile(Profile(1));
    const std::string unplayable = Song("no-player.xyz"), b = Song("b.wav"), c = Song("c.wav");
    {
        Instance instance({unplayable});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitForWindow("^Tunedeck: Warning!$", instance.pid())) << Screen();
        HandOff(b);
        HandOff(c);
        instance.Kill();
    }
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_EQ(ListedSongs(), (std::vector<std::string>{unplayable, b, c}));
}

// A kept queue that cannot be read whole is moved aside, said once, and the
// start goes on with an empty queue; nothing is written over it.
TEST_F(QueueKept, AKeptQueueThatCannotBeReadWholeIsKeptAside) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav");
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool fFile;  // the original is a file whose bytes can be compared
    };
    std::vector<Case> cases = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, false},
        {"a name that loops",
         [](const std::string& path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); }, false},
        {"larger than any queue",
         [](const std::string& path) {
             tdtest::WriteFile(path, "#EXTM3U\n/m/a.wav\n");
             ASSERT_EQ(truncate(path.c_str(), off_t{3} << 30), 0);
         },
         false},
    };
    if (geteuid() != 0) {
        cases.push_back({"mode 000",
                         [](const std::string& path) {
                             tdtest::WriteFile(path, "#EXTM3U\n/m/a.wav\n");
                             chmod(path.c_str(), 0);
                         },
                         true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeptQueue();
        std::filesystem::create_directories(StateDir());
        c.make(QueueFilePath());
        Instance instance;
        ASSERT_TRUE(instance.shown());
        const std::optional<std::string> box = AnswerBox("^Tunedeck: Warning!$", instance.pid());
        EXPECT_TRUE(box) << "the box that says so did not show";
        HandOff(a);
        EXPECT_EQ(instance.Close(), 0);
        EXPECT_NE(instance.Errors().find(QueueFilePath() + ".damaged"), std::string::npos)
            << instance.Errors();
        std::error_code error;
        EXPECT_TRUE(std::filesystem::symlink_status(QueueFilePath() + ".damaged", error).type() !=
                    std::filesystem::file_type::not_found)
            << "the original is kept aside";
        EXPECT_EQ(ListedSongs(), std::vector<std::string>{a});
        if (c.fFile) {
            chmod((QueueFilePath() + ".damaged").c_str(), 0600);
            EXPECT_EQ(tdtest::ReadFile(QueueFilePath() + ".damaged"), "#EXTM3U\n/m/a.wav\n");
        }
    }
}

// A kept queue past the read limit of the lists the user opens is read
// whole: the song after a 65 MB stretch stays queued when the queue next
// changes.
TEST_F(QueueKept, AQueueLargerThanAnOpenedListIsReadWhole) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    std::filesystem::create_directories(StateDir());
    {
        std::ofstream out(QueueFilePath(), std::ios::binary);
        out << "#EXTM3U\n" << a << "\n#" << std::string(65 << 20, 'x') << "\n" << b << "\n";
    }
    Instance instance;
    ASSERT_TRUE(instance.shown());
    HandOff(c);
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_EQ(ListedSongs(), (std::vector<std::string>{a, b, c}));
}

// Two instances (two runtime folders) on one state folder, as on two
// computers that share a home folder: the second says that the queue is
// kept by the other and keeps its own apart; the first one's queue is the
// one kept.
TEST_F(QueueKept, TwoInstancesOnOneStateFolderKeepTheirQueuesApart) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    const std::string otherRuntime = tdtest::Scratch("other-runtime");
    std::filesystem::create_directories(otherRuntime);
    chmod(otherRuntime.c_str(), 0700);
    const Env other = {{"XDG_RUNTIME_DIR", otherRuntime}};
    Instance first({a});
    ASSERT_TRUE(first.shown());
    ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n")) << QueueText();
    {
        Instance second({b}, other);
        ASSERT_TRUE(second.shown());
        EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", second.pid())) << "the second instance said nothing";
        EXPECT_EQ(RunProgram({Tunedeck(), c}, other).code, 0);
        EXPECT_EQ(second.Close(), 0);
        EXPECT_NE(second.Errors().find("Another Tunedeck"), std::string::npos) << second.Errors();
    }
    EXPECT_EQ(QueueText(), "#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n");
    EXPECT_EQ(first.Close(), 0);
    EXPECT_EQ(ListedSongs(), std::vector<std::string>{a});
}

// A line added to the kept list by hand while Tunedeck runs is not written
// over without a word: the edited file is kept aside and the user is told.
TEST_F(QueueKept, AnEditWhileRunningIsKeptAsideAndSaid) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    Instance instance({a});
    ASSERT_TRUE(instance.shown());
    const std::string kept = "#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n";
    ASSERT_TRUE(WaitForQueue(kept)) << QueueText();
    {
        std::ofstream out(QueueFilePath(), std::ios::app);
        out << b << "\n";
    }
    HandOff(c);
    EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", instance.pid())) << "the edit was not told";
    EXPECT_EQ(tdtest::ReadFile(QueueFilePath() + ".edited"), kept + b + "\n");
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_EQ(ListedSongs(), (std::vector<std::string>{a, c}));
}

// A kept queue that cannot be written (no room left, injected with strace
// on the kept queue's files only) is said in a box, not only on standard
// error, which a start from the desktop never shows.
TEST_F(QueueKept, AQueueThatCannotBeWrittenIsSaidInABox) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav");
    std::filesystem::create_directories(StateDir());
    // Only the injected calls stop the program (seccomp), so that it does not
    // crawl; a killed strace would leave it running, so it goes first.
    std::vector<std::string> command = {"strace", "-f",        "-qq", "--seccomp-bpf",
                                        "-o",     "/dev/null", "-P",  QueueFilePath()};
    for (int generation = 1; generation <= 4; ++generation) {
        command.insert(command.end(),
                       {"-P", StateDir() + "/queue-" + std::to_string(generation) + ".journal"});
    }
    command.insert(command.end(),
                   {"-e", "trace=write,writev,rename,renameat,renameat2", "-e",
                    "inject=write,writev,rename,renameat,renameat2:error=ENOSPC", Tunedeck(), a});
    const std::string errPath = tdtest::Scratch("unwritable.err");
    // The leak check cannot run under ptrace.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const Env env = {{"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"}};
    const pid_t pid = Start(command, env, "", errPath);
    const std::optional<std::string> window = WaitForWindow("^Tunedeck V");
    const std::string children =
        tdtest::ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    const pid_t program = static_cast<pid_t>(std::atoi(children.c_str()));
    ASSERT_TRUE(window) << Screen();
    EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", 0)) << "the failure was not said in a box";
    // Answered as soon as it shows, a slow box may miss the key: again
    // until it is gone.
    EXPECT_TRUE(tdtest::WaitUntil(
        [] {
            const std::vector<std::string> boxes = FindWindows("^Tunedeck: Warning!$");
            if (!boxes.empty()) PressEnter(boxes.front());
            return boxes.empty();
        },
        20s));
    ClickClose(*window);
    const std::optional<int> code = WaitExit(pid, 20s);
    if (!code) {
        if (program > 0) kill(program, SIGKILL);
        KillAndReap(pid);
    }
    EXPECT_EQ(code, 0);
    EXPECT_NE(tdtest::ReadFile(errPath).find("could not be kept"), std::string::npos)
        << tdtest::ReadFile(errPath);
}

// A start with nothing kept writes nothing before it waits for input (the
// first drawing would wait for the disk), and the first change writes.
TEST_F(QueueKept, AStartWithNothingKeptWritesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> kept;  // the file before the start; nullopt: none
    };
    const std::vector<Case> cases = {{"no file", std::nullopt}, {"a list without a song", "#EXTM3U\n"}};
    WriteProfile(Profile(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeptQueue();
        struct stat before {};
        if (c.kept) {
            std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
            tdtest::WriteFile(QueueFilePath(), *c.kept);
            ASSERT_EQ(stat(QueueFilePath().c_str(), &before), 0);
        }
        Instance instance;
        ASSERT_TRUE(instance.shown());
        // Answered by the main window, so the start has waited for input.
        ASSERT_EQ(RunProgram({Tunedeck(), "--status"}).code, 0);
        struct stat after {};
        if (c.kept) {
            ASSERT_EQ(stat(QueueFilePath().c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the kept file was replaced";
            EXPECT_EQ(QueueText(), *c.kept);
        } else {
            EXPECT_FALSE(std::filesystem::exists(QueueFilePath())) << QueueText();
        }
        const std::string a = Song("a.wav");
        HandOff(a);
        EXPECT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n")) << QueueText();
        EXPECT_EQ(instance.Close(), 0);
    }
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

// What the queue window's keys change is kept as any other change: a
// removal and moves reach the kept list, and a SIGKILL loses at most the
// last of them.
TEST_F(QueueKept, TheQueueWindowsMovesAndRemovalsAreKept) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
    const std::string moved = "#EXTM3U\n" + c + "\n#TUNEDECK-CURRENT\n" + b + "\n" + d + "\n";
    const std::string movedBack = "#EXTM3U\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n" + d + "\n";
    {
        Instance instance({a, b, c, d});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n" + b + "\n" + c + "\n" + d + "\n"))
            << QueueText();
        PressKey(instance.window(), "q");
        const std::optional<std::string> queueWindow = WaitForWindow("^Tunedeck Queue$", instance.pid());
        ASSERT_TRUE(queueWindow) << Screen();
        // The current song is selected: it goes, and the next one, then
        // selected, moves down past its neighbour.
        PressKey(*queueWindow, "Delete");
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n" + d + "\n")) << QueueText();
        PressKey(*queueWindow, "ctrl+Down");
        ASSERT_TRUE(WaitForQueue(moved)) << QueueText();
        PressKey(*queueWindow, "ctrl+Up");
        instance.Kill();
    }
    const std::string kept = QueueText();
    EXPECT_TRUE(kept == moved || kept == movedBack) << kept;
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_EQ(instance.Close(), 0);
    const std::string next = QueueText();
    EXPECT_TRUE(next == moved || next == movedBack) << next;
}
