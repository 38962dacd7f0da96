// The fault and bad-input suite: the real program under kills, damaged
// profiles, garbage on its socket, hostile file names and players that
// misbehave, on an X server, with the fake player as the player of *.WAV.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/remote/remote_protocol.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "tests/faults/fault_support.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"
#include "ui/main/main_window.h"

namespace {

using namespace tdtest;
using namespace faulttest;

// Adds the hand-off to the shared fixture: a second start of the program with a file, run to its
// end, while an instance is already up.
class Faults : public ProgramTest {
protected:
    static Exit HandOff(const std::string& file) { return RunProgram({Tunedeck(), file}); }
    // A hand-off that must be queued and played, as the n-th song played.
    static void HandOffPlays(const std::string& file, size_t n) {
        // n counts all songs in the player's log since it was last removed, not only this one. A
        // failed ASSERT here leaves this helper alone; the calling test goes on.
        const Exit exit = HandOff(file);
        EXPECT_EQ(exit.code, 0) << exit.err;
        ASSERT_TRUE(WaitPlayed(n));
        EXPECT_EQ(PlayedSongs().back(), file);
    }
};

// The process's open descriptors, each with what it is ("7 -> socket:[123]").
std::set<std::string> Descriptors(pid_t pid) {
    std::set<std::string> open;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
    for (const std::string& fd : DirectoryNames(dir)) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(dir + fd, error);
        if (!error) open.insert(fd + " -> " + target.string());
    }
    return open;
}

// What is in one set and not in the other, one per line.
std::string Beyond(const std::set<std::string>& these, const std::set<std::string>& those) {
    std::string text;
    for (const std::string& each : these) {
        if (!those.count(each)) text += "  " + each + "\n";
    }
    return text;
}

// ---- Kills

TEST_F(Faults, InstanceKilledAtRandomMoments) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 20; ++round) {
        const int delayMs = std::uniform_int_distribution<int>(0, 400)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delayMs) + " ms");
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();  // a first start: no queue kept
        const pid_t instance = Start({Tunedeck(), Song("first.wav")});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs / 2));
        const pid_t handOff = Start({Tunedeck(), Song("handed.wav")});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs / 2));
        KillAndReap(instance);
        // The later start ends, or, when it created the instance block
        // before the earlier start got to it, it is the instance itself.
        std::optional<int> handOffCode;
        std::vector<std::string> winner;
        tdtest::WaitUntil(
            [&] {
                handOffCode = WaitExit(handOff, 100ms);
                if (!handOffCode) winner = FindWindows(kMainWindowTitle, handOff);
                return handOffCode || !winner.empty();
            },
            15s);
        if (!winner.empty()) {
            ClickClose(winner.front());
            handOffCode = WaitExit(handOff, 15s);
        }
        if (!handOffCode) KillAndReap(handOff);
        ASSERT_TRUE(handOffCode) << "a start that met the dying instance did not end";

        // The next start becomes the instance, with the profile's player (and
        // without the queue the killed one kept, which it would restore).
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();
        const std::string probe = Song("probe.wav");
        Instance next({probe});
        ASSERT_TRUE(next.shown());
        // A player that the killed instance started just before it died
        // lives on and may still log its start; only what the new instance
        // plays counts here.
        const auto probesPlayed = [&] {
            const std::vector<std::string> played = PlayedSongs();
            return std::count(played.begin(), played.end(), probe);
        };
        ASSERT_TRUE(tdtest::WaitUntil([&] { return probesPlayed() >= 1; }, 20s));
        EXPECT_EQ(probesPlayed(), 1);
        EXPECT_EQ(next.Close(), 0);
    }
    EXPECT_FALSE(InstanceBlockExists());
    EXPECT_TRUE(DirectoryNames(RuntimeDirectory() + "/shm").empty());
    EXPECT_TRUE(ChildrenOf(getpid()).empty());
}

TEST_F(Faults, SettingsWriterKilledWhileSaving) {
    const std::string writer = PROFILE_WRITER_PATH;
    ASSERT_EQ(RunProgram({writer, "save-a"}).code, 0);
    const std::string first = RunProgram({writer, "show"}).out;
    ASSERT_EQ(RunProgram({writer, "save-b"}).code, 0);
    const std::string second = RunProgram({writer, "show"}).out;
    ASSERT_NE(first, second);

    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const pid_t pid = Start({writer, "loop"});
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(random)));
        KillAndReap(pid);
        const std::string loaded = RunProgram({writer, "show"}).out;
        EXPECT_TRUE(loaded == first || loaded == second) << "round " << round << " loaded:\n" << loaded;
    }
    // Temporaries of killed writers do not pile up.
    EXPECT_LE(DirectoryNames(std::filesystem::path(ProfilePath()).parent_path()).size(), 2u);
}

// ---- The instance's socket

// A block as the instance accepts one: sealed so that it cannot shrink.
int SealedBlock(const std::string& content) {
    // Sealing has to be allowed at creation, or adding the seals fails. The caller owns the
    // returned descriptor and closes it after sending.
    const int block = memfd_create("block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    (void)!write(block, content.data(), content.size());
    fcntl(block, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
    return block;
}

TEST_F(Faults, InstanceSocketFedGarbage) {
    WinInitialize(0);
    Instance instance;
    ASSERT_TRUE(instance.shown());
    std::mt19937 random(99);
    std::vector<char> noise(1 << 16);
    for (char& c : noise) c = static_cast<char>(random());

    struct Case {
        const char* what;
        std::function<void(Peer&)> send;
        bool refused = true;
    };
    const std::vector<Case> cases = {
        {"random bytes", [&](Peer& p) { p.Send(noise.data(), noise.size()); }},
        {"a truncated frame",
         [](Peer& p) {
             const remote::Request r = QueueRequest(QCMD_PLAY);
             p.Send(&r, sizeof r / 2);
         }},
        {"a wrong version",
         [](Peer& p) {
             remote::Request r = QueueRequest(QCMD_PLAY);
             r.version = 0xFFFFFFFF;
             p.Send(&r, sizeof r);
         }},
        {"a block announced but none attached, at a huge offset",
         [](Peer& p) {
             remote::Request r = QueueRequest(QCMD_ADD);
             r.hasBlock = 1;
             r.blockOffset = UINT64_MAX - 3;
             r.mp1 = 1;
             p.Send(&r, sizeof r);
         }},
        {"a block without a terminating zero",
         [](Peer& p) {
             const int block = memfd_create("garbage", MFD_CLOEXEC);
             std::string text(64, 'A');
             (void)!write(block, text.data(), text.size());
             remote::Request r = QueueRequest(QCMD_ADD);
             r.hasBlock = 1;
             r.mp1 = 1;
             r.blockOffset = 0;
             p.Send(&r, sizeof r, block);
             close(block);
         }},
        {"an add without a string",
         [](Peer& p) {
             const remote::Request r = QueueRequest(QCMD_ADD);
             p.Send(&r, sizeof r);
         },
         false},
        {"a message below WM_USER",
         [](Peer& p) {
             remote::Request r = QueueRequest(0);
             r.msg = WM_CLOSE;
             p.Send(&r, sizeof r);
         }},
        {"an mp2 that is too large",
         [](Peer& p) {
             remote::Request r = QueueRequest(QCMD_STOP);
             r.mp2 = 0x10000 + QCMD_STOP;
             p.Send(&r, sizeof r);
         }},
        {"a window that does not exist",
         [](Peer& p) {
             remote::Request r = QueueRequest(QCMD_STOP);
             r.hwnd ^= 0x3FF;
             p.Send(&r, sizeof r);
         }},
        {"a deadline long past",
         [](Peer& p) {
             remote::Request r = QueueRequest(QCMD_STOP);
             r.deadlineMs = 1;
             p.Send(&r, sizeof r);
         }},
        {"a status request with a block the instance may only read",
         [](Peer& p) {
             const int block = SealedBlock(std::string(256, '\0'));
             const int readOnly = open(("/proc/self/fd/" + std::to_string(block)).c_str(), O_RDONLY | O_CLOEXEC);
             remote::Request r = QueueRequest(0);
             r.msg = WM_QUERYSTATUS;
             r.hasBlock = 1;
             r.mp1 = 1;
             p.Send(&r, sizeof r, readOnly);
             close(readOnly);
             close(block);
         },
         false},
        {"a path list whose records are no paths, the last one running past the block",
         [](Peer& p) {
             const auto length = [](uint32_t cb) {
                 std::string bytes;
                 for (int i = 0; i < 4; ++i) bytes += static_cast<char>(cb >> (8 * i));
                 return bytes;
             };
             const std::string list = length(0) + length(4) + std::string("/\0.x", 4) + length(5000) +
                                      std::string(5000, 'x') + length(100) + "/unended.wav";
             const int block = SealedBlock(list);
             remote::Request r = QueueRequest(0);
             r.msg = WM_QUEUEFILES;
             r.hasBlock = 1;
             r.mp1 = 1;
             p.Send(&r, sizeof r, block);
             close(block);
         },
         false},
        {"a frame followed by noise",
         [&](Peer& p) {
             std::vector<char> frame(sizeof(remote::Request));
             const remote::Request r = QueueRequest(QCMD_PLAY);
             std::memcpy(frame.data(), &r, sizeof r);
             frame.insert(frame.end(), noise.begin(), noise.begin() + 4096);
             p.Send(frame.data(), frame.size());
         },
         false},
    };
    size_t played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Peer peer;
            ASSERT_TRUE(peer.connected());
            c.send(peer);
            const std::optional<uint32_t> status = peer.Reply();
            if (c.refused) {
                EXPECT_NE(status.value_or(remote::kRefused), uint32_t{remote::kDelivered});
            }
        }
        HandOffPlays(Song("after " + std::string(c.what) + ".wav"), ++played);
        EXPECT_TRUE(Alive(instance.pid()));
    }

    SCOPED_TRACE("many peers at once, half of them silent");
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 64; ++i) {
        peers.push_back(std::make_unique<Peer>());
        if (i % 2) peers.back()->Send(noise.data() + i, 200);
    }
    HandOffPlays(Song("while crowded.wav"), ++played);
    peers.clear();
    HandOffPlays(Song("after the crowd.wav"), ++played);
    EXPECT_EQ(instance.Close(), 0);
}

// ---- Damaged profiles

TEST_F(Faults, DamagedProfilesLoadToSomethingSensible) {
    std::mt19937 random(3);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string manyPlayers;
    for (int i = 2; i <= 500; ++i) {
        manyPlayers += "[Prog" + std::to_string(i) + "]\nProgram = \"player" + std::to_string(i) +
                       "\"\nPath = \"/nowhere\"\nExtentions = \"*.P" + std::to_string(i) + ";\"\n";
    }
    struct Case {
        const char* what;
        std::function<void()> write;
        bool plays;  // the fake player is still the player of *.WAV
        bool warns = false;  // a box at the start says what was not used
    };
    const std::vector<Case> cases = {
        {"empty", [] { tdtest::WriteFile(ProfilePath(), ""); }, false},
        {"truncated in the middle of a line", [] { WriteProfile({1, 1, "[Prog2]\nProgram = \"fake_pl"}); }, true},
        {"binary noise", [&] { WriteProfile({1, 1, noise}); }, true},
        {"a value of a megabyte",
         [] { WriteProfile({1, 1, "[Tunedeck]\nExtMixer = \"" + std::string(1 << 20, 'x') + "\"\n"}); }, true},
        {"500 player applications", [&] { WriteProfile({1, 1, manyPlayers}); }, true},
        {"Params of 1,000 bytes, refused with a box",
         [] {
             WriteProfile({1, 1, ""});
             std::string text = tdtest::ReadFile(ProfilePath());
             const std::string params = "Params = \"\"";
             text.replace(text.find(params), params.size(), "Params = \"" + std::string(1000, 'p') + "\"");
             tdtest::WriteFile(ProfilePath(), text);
         },
         true, true},
        {"fNewAction 7", [] { WriteProfile({7, 1, ""}); }, true},
        {"a WinPos of 3 bytes", [] { WriteProfile({1, 1, "[Tunedeck]\nWinPos = hex: 01 02 03\n"}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();  // a first start: no queue kept
        c.write();
        const std::string song = Song("a.wav");
        {
            Instance instance({song});
            ASSERT_TRUE(instance.shown());
            const std::optional<Position> at = WindowPosition(instance.window());
            ASSERT_TRUE(at);
            EXPECT_TRUE(at->x >= 0 && at->x < 1024 && at->y >= 0 && at->y < 768) << at->x << "," << at->y;
            if (c.warns) {
                EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", instance.pid()));
            }
            if (c.plays) {
                ASSERT_TRUE(WaitPlayed(1));
                EXPECT_EQ(PlayedSongs().back(), song);
                HandOffPlays(Song("b.wav"), 2);
            } else {
                EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", instance.pid()));
            }
            EXPECT_EQ(instance.Close(), 0);
        }
        // What the instance wrote back loads too; a value it did not use is
        // still there, and said again.
        Instance again;
        EXPECT_TRUE(again.shown());
        if (c.warns) {
            EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", again.pid()));
        }
        EXPECT_EQ(again.Close(), 0);
    }
}

// ---- Hostile file names

TEST_F(Faults, HostileFileNamesThroughTheCommandLineAndTheHandOff) {
    // A path of 4,000 characters in directories of 200 each, and one that
    // no path buffer holds.
    std::string longDir = tdtest::Scratch("long");
    while (longDir.size() < 3800) longDir += "/" + std::string(200, 'd');
    std::filesystem::create_directories(longDir);
    std::string longName = longDir + "/" + std::string(3990 - longDir.size(), 'n') + ".wav";
    tdtest::WriteFile(longName, "song");
    const std::string tooLong = tdtest::Scratch(std::string(5000, 't') + ".wav");

    struct Case {
        const char* what;
        std::string path;
        bool played;  // else refused with a message
    };
    const std::vector<Case> cases = {
        {"blanks", Song("  two  blanks .wav"), true},
        {"a leading '-'", Song("-leading.wav"), true},
        {"a newline", Song("new\nline.wav"), true},
        {"bytes that are not UTF-8", Song("bad\xff\xfe.wav"), true},
        {"a path of 4,000 characters", longName, true},
        {"double quotes", Song("say \"hi\".wav"), true},
        {"a quote between blanks", Song("Blue Monday (12\" Version).wav"), true},
        {"a path longer than the buffers", tooLong, false},
    };
    for (const bool viaHandOff : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (viaHandOff ? ", handed over" : ", on the first start's command line"));
            std::filesystem::remove(PlayerLog());
            RemoveKeptQueue();  // a first start: no queue kept
            std::optional<Instance> instance;
            if (viaHandOff) {
                instance.emplace();
                const Exit exit = HandOff(c.path);
                if (c.path.size() >= CCHMAXPATH) {
                    EXPECT_EQ(exit.code, 1);
                    EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1) << exit.err;
                } else {
                    EXPECT_EQ(exit.code, 0) << exit.err;
                }
            } else {
                instance.emplace(std::vector<std::string>{c.path});
            }
            ASSERT_TRUE(instance->shown());
            if (c.played) {
                ASSERT_TRUE(WaitPlayed(1));
                EXPECT_EQ(PlayedSongs(), std::vector<std::string>{c.path});
            } else if (!viaHandOff || c.path.size() < CCHMAXPATH) {
                EXPECT_TRUE(AnswerBox("^Tunedeck: Error!$", instance->pid()));
            }
            // Nothing else was queued in its place: a marker plays next.
            const std::string marker = Song("marker.wav");
            EXPECT_EQ(HandOff(marker).code, 0);
            ASSERT_TRUE(WaitPlayed(c.played ? 2 : 1));
            EXPECT_EQ(PlayedSongs().back(), marker);
            EXPECT_EQ(PlayedSongs().size(), c.played ? 2u : 1u);
            EXPECT_EQ(instance->Close(), 0);
        }
    }
}

// ---- Players that misbehave

TEST_F(Faults, PlayersThatMisbehave) {
    struct Case {
        const char* what;
        Env env;
        int songs;
        bool skipEach;  // Next while each one plays
    };
    const std::vector<Case> cases = {
        {"exits at once", {}, 100, false},
        {"starts a child and exits", {{"FAKE_PLAYER_DAEMON", "1"}}, 100, false},
        {"ignores SIGTERM", {{"FAKE_PLAYER_IGNORE_TERM", "1"}, {"FAKE_PLAYER_MS", "600000"}}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();  // a first start: no queue kept
        WriteProfile({1, 0, ""});
        Instance instance({}, c.env);
        ASSERT_TRUE(instance.shown());
        // One song first, so that what is opened once for good is open.
        const std::string warmUp = Song("warm-up.wav");
        ASSERT_EQ(HandOff(warmUp).code, 0);
        ClickButton(instance.window(), PB_PLAY);
        ASSERT_TRUE(WaitPlayed(1));
        if (c.skipEach) {
            // The first Stop ends the player, the second empties the queue.
            ClickButton(instance.window(), PB_STOP);
            ClickButton(instance.window(), PB_STOP);
        }
        ASSERT_TRUE(tdtest::WaitUntil([&] { return ChildrenOf(instance.pid()).empty(); }, 30s));
        const std::set<std::string> descriptors = Descriptors(instance.pid());
        std::vector<std::string> songs = {warmUp};
        for (int i = 0; i < c.songs; ++i) {
            songs.push_back(Song("song-" + std::to_string(i) + ".wav"));
            ASSERT_EQ(HandOff(songs.back()).code, 0);
        }
        ClickButton(instance.window(), PB_PLAY);
        for (size_t i = 2; c.skipEach && i < songs.size(); ++i) {
            ASSERT_TRUE(WaitPlayed(i));
            ClickButton(instance.window(), PB_NEXT);
        }
        ASSERT_TRUE(WaitPlayed(songs.size(), 60s));
        if (c.skipEach) {
            ClickButton(instance.window(), PB_STOP);
        }

        // Every song played once, in order, and every player and child of
        // one has ended.
        auto allEnded = [] {
            for (const tdtest::FakePlayerRun& run : tdtest::ReadFakePlayerLog(PlayerLog())) {
                if (kill(static_cast<pid_t>(run.pid), 0) == 0) return false;
                if (run.childPid && kill(static_cast<pid_t>(run.childPid), 0) == 0) return false;
            }
            return true;
        };
        EXPECT_TRUE(tdtest::WaitUntil(allEnded, 30s)) << "a player or a child of one is still running";
        EXPECT_EQ(PlayedSongs(), songs);
        int zombies = 0;
        EXPECT_TRUE(tdtest::WaitUntil([&] { return ChildrenOf(instance.pid(), &zombies).empty(); }))
            << ChildrenOf(instance.pid(), &zombies).size() << " children left, " << zombies << " of them zombies";
        // A player's watcher closes its descriptors just after reaping it, and
        // the instance closes a hand-off's connection after answering, so
        // either count may hold one of those for a moment; on a loaded
        // machine that thread may wait a while for its turn. A leaked
        // descriptor stays.
        EXPECT_TRUE(tdtest::WaitUntil([&] { return Descriptors(instance.pid()).size() <= descriptors.size(); }, 30s))
            << Descriptors(instance.pid()).size() << " descriptors open, " << descriptors.size()
            << " before the songs; open now and not before:\n"
            << Beyond(Descriptors(instance.pid()), descriptors) << "open before the songs and not now:\n"
            << Beyond(descriptors, Descriptors(instance.pid()));
        EXPECT_EQ(instance.Close(), 0);
    }
}

// ---- Writing the profile under injected faults

TEST_F(Faults, ProfileWriteFaultsKeepTheOldFile) {
    const std::string writer = PROFILE_WRITER_PATH;
    ASSERT_EQ(RunProgram({writer, "save-a"}).code, 0);
    const std::string old = tdtest::ReadFile(ProfilePath());
    const std::string directory = std::filesystem::path(ProfilePath()).parent_path();
    ASSERT_EQ(RunProgram({writer, "save-b"}).code, 0);
    const std::string saved = tdtest::ReadFile(ProfilePath());
    ASSERT_EQ(RunProgram({writer, "save-a"}).code, 0);

    struct Case {
        const char* what;
        std::vector<std::string> wrap;
    };
    std::vector<Case> cases = {
        {"no space left on writing",
         {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write,writev,pwrite64,pwritev", "-e",
          "inject=write,writev,pwrite64,pwritev:error=ENOSPC"}},
        {"an I/O error on fsync",
         {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync", "-e",
          "inject=fsync,fdatasync:error=EIO"}},
    };
    if (geteuid() == 0) {
        // Where permissions matter, as a user who may not write there; that
        // user must reach the writer (and the profile beside it in the build
        // tree), which a checkout in a private home folder does not let it.
        const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        std::vector<std::string> probe = asNobody;
        probe.insert(probe.end(), {"test", "-x", writer});
        if (RunProgram(probe).code == 0) {
            cases.push_back({"a directory the user may not write", asNobody});
        } else {
            std::fprintf(stderr, "note: the case of an unwritable directory is left out: user 65534 cannot reach %s\n",
                         writer.c_str());
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer's runtime the injected faults do not
        // reach the writer; the plain build runs these cases.
        if (c.wrap[0] == "strace") continue;
#endif
        if (c.wrap[0] == "setpriv") {
            chmod(ProfilePath().c_str(), 0644);
            chmod(directory.c_str(), 0755);
        }
        std::vector<std::string> command = c.wrap;
        command.insert(command.end(), {writer, "save-b"});
        // LeakSanitizer cannot work under ptrace.
        const Exit faulty = RunProgram(command, {{"ASAN_OPTIONS", "detect_leaks=0"}});
        ASSERT_NE(faulty.code, 127) << "cannot run " << c.wrap[0];
        EXPECT_EQ(faulty.code, 3) << "the failed save was not reported";
        EXPECT_EQ(tdtest::ReadFile(ProfilePath()), old);
        EXPECT_EQ(DirectoryNames(directory).size(), 1u) << "a temporary was left behind";
        chmod(directory.c_str(), 0700);

        // Once the fault is gone the next save works.
        ASSERT_EQ(RunProgram({writer, "save-b"}).code, 0);
        EXPECT_EQ(tdtest::ReadFile(ProfilePath()), saved);
        ASSERT_EQ(RunProgram({writer, "save-a"}).code, 0);
    }
}

}  // namespace
