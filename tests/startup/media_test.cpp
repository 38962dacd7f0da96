// Pause, the keyboard and the desktop's media controls with the real
// program: keys pressed on its window through the X server, and playerctl
// and dbus-send on the test's own session bus. The fake player plays each
// song for ten minutes unless it is stopped; whether it is held is read
// from its process state.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/process_table.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

class Media : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("FAKE_PLAYER_MS", "600000", 1);
    }

    static std::vector<tdtest::FakePlayerRun> Runs() { return tdtest::ReadFakePlayerLog(PlayerLog()); }

    // Whether the player of run `index` is held (state T), or runs on when
    // held is false; waits for it.
    static bool Held(size_t index, bool held) {
        return tdtest::WaitUntil(
            [&] {
                const std::vector<tdtest::FakePlayerRun> runs = Runs();
                if (runs.size() <= index) return false;
                const auto entry = plat::ReadProcess(static_cast<pid_t>(runs[index].pid));
                return entry && (entry->state == 'T') == held;
            },
            20s);
    }

    // Waits until the player of run `index` has ended on its SIGTERM.
    static bool EndedByTerm(size_t index) {
        return tdtest::WaitUntil(
            [&] {
                const std::vector<tdtest::FakePlayerRun> runs = Runs();
                return runs.size() > index && runs[index].stopHow == "term";
            },
            20s);
    }

    // Queues a second song through a hand-off; with "Append" it goes after
    // the first.
    static void HandOff(const std::string& song) { ASSERT_EQ(RunProgram({Tunedeck(), song}).code, 0); }

    static std::string Trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    static std::string Playerctl(const std::vector<std::string>& args) {
        std::vector<std::string> command = {"playerctl", "--player=tunedeck"};
        command.insert(command.end(), args.begin(), args.end());
        return Trimmed(RunProgram(command).out);
    }
    // Waits until playerctl reports the status.
    static bool StatusBecomes(const std::string& status) {
        return tdtest::WaitUntil([&] { return Playerctl({"status"}) == status; }, 20s);
    }
    // A property's value as dbus-send prints it ("boolean true", "Tunedeck"),
    // from the player of that name on the bus.
    static std::string Property(const std::string& interface, const std::string& name,
                                const std::string& player = "tunedeck") {
        const Exit got =
            RunProgram({"dbus-send", "--session", "--print-reply=literal",
                        "--dest=org.mpris.MediaPlayer2." + player, "/org/mpris/MediaPlayer2",
                        "org.freedesktop.DBus.Properties.Get", "string:" + interface, "string:" + name});
        const size_t at = got.out.find("variant");
        if (at == std::string::npos) return "";
        const std::string value = Trimmed(got.out.substr(at + 7));
        return value.substr(std::min(value.find_first_not_of(' '), value.size()));
    }
    // The value of one line of `tunedeck --status`.
    static std::string StatusLine(const std::string& key) {
        const std::string out = "\n" + RunProgram({Tunedeck(), "--status"}).out;
        const size_t at = out.find("\n" + key + ": ");
        if (at == std::string::npos) return "";
        const size_t from = at + key.size() + 3;
        return out.substr(from, out.find('\n', from) - from);
    }
    static Exit Call(const std::string& method, const std::string& player = "tunedeck") {
        return RunProgram({"dbus-send", "--session", "--print-reply",
                           "--dest=org.mpris.MediaPlayer2." + player, "/org/mpris/MediaPlayer2", method});
    }
    // Waits until playerctl lists exactly these players.
    static bool PlayersListed(const std::vector<std::string>& players) {
        return tdtest::WaitUntil(
            [&] {
                std::istringstream listed(RunProgram({"playerctl", "--list-all"}).out);
                std::vector<std::string> names;
                for (std::string name; std::getline(listed, name);) names.push_back(name);
                std::sort(names.begin(), names.end());
                return names == players;
            },
            20s);
    }
};

// P pauses and resumes whatever button has the focus; the media keys
// pause, resume, stop, play and move through the queue; a player held when
// Tunedeck closes still gets to handle its SIGTERM.
TEST_F(Media, KeysPauseResumeAndMoveThroughTheQueue) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    Instance instance({a});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    HandOff(b);

    PressKey(instance.window(), "p");
    EXPECT_TRUE(Held(0, true)) << "P did not pause";
    PressKey(instance.window(), "p");
    EXPECT_TRUE(Held(0, false)) << "P did not resume";
    PressKey(instance.window(), "XF86AudioPause");
    EXPECT_TRUE(Held(0, true)) << "the Pause key did not pause";
    PressKey(instance.window(), "XF86AudioPlay");
    EXPECT_TRUE(Held(0, false)) << "the Play key did not resume";

    PressKey(instance.window(), "XF86AudioNext");
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(EndedByTerm(0));
    PressKey(instance.window(), "XF86AudioPrev");
    ASSERT_TRUE(WaitPlayed(3));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{a, b, a}));

    PressKey(instance.window(), "XF86AudioStop");
    EXPECT_TRUE(EndedByTerm(2));
    PressKey(instance.window(), "XF86AudioPlay");
    ASSERT_TRUE(WaitPlayed(4)) << "the Play key did not play the stopped song";

    PressKey(instance.window(), "XF86AudioPlay");
    ASSERT_TRUE(Held(3, true)) << "the Play key did not pause a playing song";
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_TRUE(EndedByTerm(3)) << "a player held at the close was left held";
}

// playerctl sees Tunedeck on the session bus, controls it and follows its
// state: every change is announced.
TEST_F(Media, PlayerctlControlsTunedeckAndFollowsItsState) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    Instance instance({a});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    ASSERT_TRUE(StatusBecomes("Playing")) << "playerctl does not see Tunedeck";
    HandOff(b);

    const std::string followed = tdtest::Scratch("followed-status");
    const pid_t follower =
        Start({"sh", "-c", "exec playerctl --player=tunedeck --follow status > '" + followed + "'"});
    ASSERT_TRUE(tdtest::WaitUntil([&] { return tdtest::ReadFile(followed) == "Playing\n"; }, 20s));

    EXPECT_EQ(Playerctl({"metadata", "xesam:title"}), "a.wav");
    EXPECT_EQ(Playerctl({"metadata", "xesam:url"}), "file://" + a);
    EXPECT_NE(Playerctl({"metadata", "mpris:trackid"}), "");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "CanGoNext"), "boolean true");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "CanGoPrevious"), "boolean false");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "CanControl"), "boolean true");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2", "Identity"), "Tunedeck");

    Playerctl({"pause"});
    EXPECT_TRUE(Held(0, true));
    EXPECT_TRUE(StatusBecomes("Paused"));
    Playerctl({"play"});
    EXPECT_TRUE(Held(0, false));
    EXPECT_TRUE(StatusBecomes("Playing"));
    Playerctl({"play-pause"});
    EXPECT_TRUE(StatusBecomes("Paused"));
    Playerctl({"play-pause"});
    EXPECT_TRUE(StatusBecomes("Playing"));

    Playerctl({"next"});
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Playerctl({"metadata", "xesam:title"}) == "b.wav"; }, 20s));
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "CanGoNext"), "boolean false");
    Playerctl({"previous"});
    ASSERT_TRUE(WaitPlayed(3));
    Playerctl({"stop"});
    EXPECT_TRUE(StatusBecomes("Stopped"));
    EXPECT_TRUE(EndedByTerm(2));
    // A second Stop keeps the queue, so that Play plays it again.
    Playerctl({"stop"});
    Playerctl({"play"});
    ASSERT_TRUE(WaitPlayed(4));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{a, b, a, a}));
    EXPECT_TRUE(StatusBecomes("Playing"));

    EXPECT_TRUE(tdtest::WaitUntil(
        [&] {
            return tdtest::ReadFile(followed) ==
                   "Playing\nPaused\nPlaying\nPaused\nPlaying\nStopped\nPlaying\n";
        },
        20s))
        << "followed: " << tdtest::ReadFile(followed);
    kill(follower, SIGTERM);
    WaitExit(follower, 20s);

    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Raise").code, 0);
    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Quit").code, 0);
    EXPECT_EQ(instance.WaitEnd(), 0) << "Quit did not close Tunedeck";
}

// Two Tunedecks on one bus (each with its own runtime and state folders):
// the second takes the name with its process id, as the media controls'
// rule for several instances says, and each is controlled on its own, the
// second still after the first has quit.
TEST_F(Media, TwoTunedecksOnOneBusAreEachControllable) {
    Instance first;
    ASSERT_TRUE(first.shown());
    ASSERT_TRUE(PlayersListed({"tunedeck"})) << "the first Tunedeck is not on the bus";
    const std::string runtime = tdtest::Scratch("second-runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    Instance second({}, {{"XDG_RUNTIME_DIR", runtime}, {"XDG_STATE_HOME", tdtest::Scratch("second-state")}});
    ASSERT_TRUE(second.shown());
    ASSERT_NE(second.pid(), first.pid());
    const std::string secondName = "tunedeck.instance" + std::to_string(second.pid());
    ASSERT_TRUE(PlayersListed({"tunedeck", secondName}));

    EXPECT_EQ(Property("org.mpris.MediaPlayer2", "Identity", secondName), "Tunedeck");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "PlaybackStatus", secondName), "Stopped");
    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Quit").code, 0);
    EXPECT_EQ(first.WaitEnd(), 0) << "Quit on the plain name did not close the first Tunedeck";
    EXPECT_TRUE(PlayersListed({secondName}));
    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Quit", secondName).code, 0);
    EXPECT_EQ(second.WaitEnd(), 0) << "Quit on the instance's name did not close the second Tunedeck";
}

// The test's bus named as the bus library reads addresses: its value
// %-escaped, and after an address whose bus is gone. Each time the media
// controls come, so the check before them reads the address as the
// library does.
TEST_F(Media, TheMediaControlsComeWhereverTheAddressLeadsToTheBus) {
    const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string escaped = bus.substr(0, bus.find(':') + 1);
    for (char c : bus.substr(escaped.size())) escaped += c == '/' ? std::string("%2f") : std::string(1, c);
    for (const std::string& address :
         {escaped, "unix:path=" + tdtest::Scratch("no-bus-here") + ";" + bus, "nonsense:;" + bus}) {
        SCOPED_TRACE(address);
        Instance instance({}, {{"DBUS_SESSION_BUS_ADDRESS", address}});
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(PlayersListed({"tunedeck"}));
        EXPECT_EQ(instance.Close(), 0);
    }
}

// A silent WAV file of the given length, 8 kHz mono.
std::string SilentWav(const std::string& path, int seconds) {
    const uint32_t data = static_cast<uint32_t>(seconds) * 8000 * 2;
    std::string wav = "RIFF";
    const auto put = [&wav](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += static_cast<char>(v >> (8 * i));
    };
    put(36 + data, 4);
    wav += "WAVEfmt ";
    put(16, 4);     // the format's size
    put(1, 2);      // PCM
    put(1, 2);      // one channel
    put(8000, 4);   // samples a second
    put(16000, 4);  // bytes a second
    put(2, 2);      // bytes a sample
    put(16, 2);     // bits a sample
    wav += "data";
    put(data, 4);
    wav.append(data, '\0');
    return tdtest::WriteFile(path, wav);
}

// The child of pid that runs that program, once there is one.
std::optional<pid_t> ChildRunning(pid_t parent, const std::string& name) {
    std::optional<pid_t> found;
    tdtest::WaitUntil(
        [&] {
            for (const plat::ProcessEntry& process : plat::ReadProcesses()) {
                std::ifstream comm("/proc/" + std::to_string(process.pid) + "/comm");
                std::string command;
                std::getline(comm, command);
                if (process.parent == parent && command == name) {
                    found = process.pid;
                    return true;
                }
            }
            return false;
        },
        20s);
    return found;
}

bool HoldsOpen(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    }
    return false;
}

// The mpv that a first start finds and sets up loads no script from mpv's
// folders: with Debian's mpv-mpris installed it would be a second player on
// the bus. The user's mpv.conf (here: no sound card, so no sound) is still
// read.
TEST_F(Media, TheMpvFoundOnTheFirstStartStaysOffTheBus) {
    const std::string plugin = "/etc/mpv/scripts/mpris.so";
    ASSERT_TRUE(std::filesystem::exists(plugin)) << "mpv-mpris is not installed (scripts/test installs it)";
    const Exit which = RunProgram({"sh", "-c", "command -v mpv"});
    ASSERT_EQ(which.code, 0) << "mpv is not installed (scripts/test installs it)";
    std::filesystem::remove(ProfilePath());
    const std::string bin = tdtest::Scratch("mpv-bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(Trimmed(which.out), bin + "/mpv");
    tdtest::WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mpv/mpv.conf", "ao=null\n");
    const std::string song = SilentWav(tdtest::Scratch("songs/silence.wav"), 120);

    Instance instance({song}, {{"PATH", bin}});
    ASSERT_TRUE(instance.shown());
    const std::optional<pid_t> mpv = ChildRunning(instance.pid(), "mpv");
    ASSERT_TRUE(mpv) << "Tunedeck started no mpv; it said: " << instance.Errors();
    // mpv loads its scripts before it opens the first file.
    ASSERT_TRUE(tdtest::WaitUntil([&] { return HoldsOpen(*mpv, song); }, 20s)) << "mpv did not play the song";
    // The plugin is a link into mpv-mpris's own folder, which is what mpv maps.
    EXPECT_EQ(tdtest::ReadFile("/proc/" + std::to_string(*mpv) + "/maps")
                  .find(std::filesystem::canonical(plugin).string()),
              std::string::npos)
        << "mpv loaded mpv-mpris";
    EXPECT_TRUE(PlayersListed({"tunedeck"}));
    EXPECT_EQ(instance.Close(), 0);
    kill(*mpv, SIGTERM);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return kill(*mpv, 0) != 0; }, 20s));
}

// Shuffle and LoopStatus can be read and set from the bus, each change is
// announced, and a change made elsewhere (the remote control) shows too.
TEST_F(Media, ShuffleAndLoopStatusAreReadWrittenAndAnnounced) {
    Instance instance({Song("a.wav"), Song("b.wav")});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(StatusBecomes("Playing")) << "playerctl does not see Tunedeck";
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "Shuffle"), "boolean false");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2.Player", "LoopStatus"), "None");

    const std::string followed = tdtest::Scratch("followed-loop");
    const pid_t follower =
        Start({"sh", "-c", "exec playerctl --player=tunedeck --follow loop > '" + followed + "'"});
    ASSERT_TRUE(tdtest::WaitUntil([&] { return tdtest::ReadFile(followed) == "None\n"; }, 20s));

    Playerctl({"shuffle", "on"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Playerctl({"shuffle"}) == "On"; }, 20s));
    EXPECT_EQ(StatusLine("shuffle"), "on");
    Playerctl({"loop", "Track"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return StatusLine("repeat") == "one"; }, 20s));
    Playerctl({"loop", "Playlist"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return StatusLine("repeat") == "all"; }, 20s));
    EXPECT_EQ(RunProgram({Tunedeck(), "--repeat", "off"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Playerctl({"loop"}) == "None"; }, 20s));
    EXPECT_TRUE(
        tdtest::WaitUntil([&] { return tdtest::ReadFile(followed) == "None\nTrack\nPlaylist\nNone\n"; }, 20s))
        << "followed: " << tdtest::ReadFile(followed);
    kill(follower, SIGTERM);
    WaitExit(follower, 20s);
    EXPECT_EQ(instance.Close(), 0);
}

}  // namespace
