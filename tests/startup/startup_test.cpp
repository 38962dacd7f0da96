// Start-up, the single instance and the hand-off, with the real program as
// a user runs it: real processes on an X server, the fake player as the
// player of *.WAV (it ends at once unless a test says otherwise), and what
// the fake player was given as the proof of what the instance queued.
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "resources/Tunedeck.h"
#include "tests/startup/fake_bus.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

#ifndef __SANITIZE_ADDRESS__
// Whether an executable names a program interpreter (the dynamic loader);
// nullopt when it is no ELF file.
std::optional<bool> HasInterpreter(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        if (!in.read(reinterpret_cast<char*>(&program), sizeof program)) return std::nullopt;
        if (program.p_type == PT_INTERP) return true;
    }
    return false;
}
#endif

class Startup : public ProgramTest {
protected:
    static Exit HandOff(const std::string& file, const Env& env = {}, const std::string& cwd = "") {
        return RunProgram({Tunedeck(), file}, env, 20s, cwd);
    }
    // Starts the program, waits for its error box, answers it and returns
    // the exit code.
    static std::optional<int> ExitAfterErrorBox(const std::vector<std::string>& args, const Env& env = {}) {
        std::vector<std::string> command = {Tunedeck()};
        command.insert(command.end(), args.begin(), args.end());
        const pid_t pid = Start(command, env);
        const std::optional<std::string> box = WaitForWindow("^Tunedeck: Error!$", pid);
        EXPECT_TRUE(box) << "no error box was shown";
        if (!box) {
            KillAndReap(pid);
            return std::nullopt;
        }
        PressEnter(*box);
        const std::optional<int> code = WaitExit(pid, 15s);
        if (!code) KillAndReap(pid);
        return code;
    }
};

TEST_F(Startup, ExitCodes) {
    // A runtime directory that is not private makes the instance test fail
    // with an unexpected code.
    const std::string openRuntime = tdtest::Scratch("open-runtime");
    std::filesystem::create_directories(openRuntime + "/tunedeck");
    chmod((openRuntime + "/tunedeck").c_str(), 0777);

    struct Row {
        const char* situation;
        bool instanceRuns;
        std::vector<std::string> args;
        bool errorBox;
        int code;
        Env env;
    };
    const std::string song = Song("a.wav");
    const std::vector<Row> rows = {
        {"an instance runs and there is no argument", true, {}, false, 1, {}},
        {"the argument was handed to the running instance", true, {song}, false, 0, {}},
        {"two arguments handed to the running instance", true, {song, song}, false, 0, {}},
        {"a remote control done", true, {"--play"}, false, 0, {}},
        {"a remote control and no instance", false, {"--next"}, false, 1, {}},
        {"a remote control with a file", true, {"--next", song}, false, 2, {}},
        {"the instance test fails", false, {song}, true, 2, {{"XDG_RUNTIME_DIR", openRuntime}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        std::optional<Instance> instance;
        if (row.instanceRuns) instance.emplace();
        if (row.errorBox) {
            EXPECT_EQ(ExitAfterErrorBox(row.args, row.env), row.code);
        } else {
            std::vector<std::string> command = {Tunedeck()};
            command.insert(command.end(), row.args.begin(), row.args.end());
            const Exit exit = RunProgram(command, row.env);
            EXPECT_FALSE(exit.hung);
            EXPECT_EQ(exit.code, row.code);
        }
        if (instance) {
            EXPECT_TRUE(Alive(instance->pid()));
            EXPECT_EQ(instance->Close(), 0);
        }
    }

    SCOPED_TRACE("the first instance ends normally");
    Instance first;
    EXPECT_EQ(first.Close(), 0);
}

// The options are answered by the command and by the program it runs alike,
// before any instance or display is looked for.
TEST_F(Startup, OptionsAreAnsweredWithoutInstanceOrDisplay) {
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string outStart;
        std::string err;
    };
    const std::string song = Song("a.wav");
    const std::vector<Row> rows = {
        {{"--help"}, 0, "Usage: tunedeck [OPTION]... [--] [FILE]...\n", ""},
        {{"-h", song}, 0, "Usage: tunedeck", ""},
        {{"--version"}, 0, "Tunedeck " TD_VERSION "\n", ""},
        {{"--x"}, 2, "", "tunedeck: unknown option '--x' (try --help)\n"},
        {{song, "--help", "-q"}, 2, "", "tunedeck: unknown option '-q' (try --help)\n"},
        {{"--next", "--stop"}, 2, "", "tunedeck: --next takes no file and no other remote control (try --help)\n"},
        {{"--status"}, 1, "", "tunedeck: Tunedeck is not running.\n"},
    };
    for (const std::string& program : {Tunedeck(), std::string(TD_PROGRAM_PATH)}) {
        for (const Row& row : rows) {
            std::vector<std::string> command = {program};
            command.insert(command.end(), row.args.begin(), row.args.end());
            SCOPED_TRACE(command.back() + " to " + program);
            const Exit exit =
                RunProgram(command, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
            EXPECT_EQ(exit.code, row.code);
            EXPECT_EQ(exit.out.substr(0, row.outStart.size()), row.outStart) << exit.out;
            if (row.outStart.empty()) {
                EXPECT_EQ(exit.out, "");
            }
            EXPECT_EQ(exit.err, row.err);
            EXPECT_FALSE(InstanceBlockExists());
        }
    }
    EXPECT_TRUE(PlayedSongs().empty());

    const std::string help = RunProgram({Tunedeck(), "--help"}).out;
    for (const char* option : {"--play", "--pause", "--stop", "--next", "--previous", "--status", "--quit",
                               "--shuffle", "--repeat", "--stop-after", "--list", "--jump", "--append",
                               "--insert", "--replace", "--remove", "--clear", "--wait", "--json"}) {
        EXPECT_NE(help.find(std::string("      ") + option + " "), std::string::npos) << option << " is not listed";
    }
}

// After "--" a name that begins with a dash is a file: the first start
// queues it, and so does a hand-off to the running instance.
TEST_F(Startup, DoubleDashQueuesFilesThatBeginWithADash) {
    const std::string dir = tdtest::Scratch("songs");
    const std::string first = Song("-first.wav");
    const std::string second = Song("--help.wav");
    Instance instance({"--", "-first.wav"}, {}, dir);
    ASSERT_TRUE(WaitPlayed(1)) << instance.Errors();
    const Exit exit = HandOff("--", {}, dir);
    EXPECT_EQ(exit.code, 1) << "\"--\" alone names no file";
    const Exit handed = RunProgram({Tunedeck(), "--", "--help.wav"}, {}, 20s, dir);
    EXPECT_EQ(handed.code, 0) << handed.err;
    EXPECT_EQ(handed.out, "");
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{first, second}));
}

TEST_F(Startup, SecondStartWithoutFileChangesNothing) {
    Instance instance;
    const std::optional<Position> before = WindowPosition(instance.window());
    const Exit exit = RunProgram({Tunedeck()});
    EXPECT_FALSE(exit.hung);
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(FindWindows(kMainWindowTitle).size(), 1u);
    EXPECT_EQ(WindowPosition(instance.window()), before);

    // Nothing was queued: the next song handed over is the first one played.
    const std::string marker = Song("marker.wav");
    EXPECT_EQ(HandOff(marker).code, 0);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), std::vector<std::string>{marker});
}

TEST_F(Startup, RelativeNamesAreQueuedAbsolute) {
    const std::string dir = tdtest::Scratch("songs");
    const std::string first = Song("first.wav");
    const std::string second = Song("second song.wav");
    Instance instance({"first.wav"}, {}, dir);
    ASSERT_TRUE(WaitPlayed(1));
    const Exit exit = HandOff("second song.wav", {}, dir);
    EXPECT_EQ(exit.code, 0) << exit.err;
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{first, second}));
}

// A relative name from a folder that was removed meanwhile cannot be made
// absolute; the start says so instead of blaming the name's length.
TEST_F(Startup, ARemovedCurrentFolderIsNamed) {
    Instance instance;
    const std::string dir = tdtest::Scratch("removed");
    std::filesystem::create_directories(dir);
    const Exit exit =
        RunProgram({"/bin/sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$1\" a.wav", dir, Tunedeck()});
    EXPECT_FALSE(exit.hung);
    EXPECT_EQ(exit.code, 1);
    EXPECT_NE(exit.err.find("current folder no longer exists"), std::string::npos) << exit.err;
    EXPECT_EQ(exit.err.find("too long"), std::string::npos) << exit.err;
    EXPECT_EQ(instance.Close(), 0);
}

// Every file of a first start and of a hand-off is queued, in the order
// given, each through the queuing option: without queuing the first
// replaces the queue and the others join it, inserted files follow the
// current song in their order.
TEST_F(Startup, SeveralFilesAreQueuedInTheirOrderThroughTheQueuingOption) {
    const std::string x = Song("x.wav"), y = Song("y.wav");
    const std::vector<std::string> handed = {Song("a.wav"), Song("b.wav"), Song("c.wav")};
    struct Row {
        const char* option;
        int newAction;
        std::vector<std::string> queue;  // after the hand-off, from the current song on
    };
    const std::vector<Row> rows = {
        {"No Queuing", 0, handed},
        {"Append to Queue", 1, {x, y, handed[0], handed[1], handed[2]}},
        {"Insert into Queue", 2, {x, handed[0], handed[1], handed[2], y}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        // Each row starts with an empty queue: the last row may have closed
        // before its last song ended, and that queue is kept.
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();
        WriteProfile({.newAction = row.newAction, .autoPlay = 0, .extra = ""});
        Instance instance({x, y});
        ASSERT_TRUE(instance.shown());
        std::map<std::string, std::string> status = ProgramStatus();
        EXPECT_EQ(status["length"], "2");
        EXPECT_EQ(status["song"], x);

        std::vector<std::string> command = {Tunedeck()};
        command.insert(command.end(), handed.begin(), handed.end());
        const Exit exit = RunProgram(command);
        EXPECT_EQ(exit.code, 0) << exit.err;
        EXPECT_EQ(exit.err, "");
        EXPECT_EQ(ProgramStatus()["length"], std::to_string(row.queue.size()));

        EXPECT_EQ(RunProgram({Tunedeck(), "--play"}).code, 0);
        ASSERT_TRUE(WaitPlayed(row.queue.size()));
        EXPECT_EQ(PlayedSongs(), row.queue);
        EXPECT_EQ(instance.Close(), 0);
    }
}

// A folder or a song list named on the command line stands for its songs,
// on a first start and in a hand-off alike.
TEST_F(Startup, FoldersAndListsOnTheCommandLineQueueTheirSongs) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string track10 = Song("album/Track 10.wav"), track2 = Song("album/Track 2.wav");
    const std::string track1 = Song("album/Track 1.wav"), bonus = Song("album/z bonus/b.wav");
    Song("album/notes.txt");
    const std::string listed = Song("listed.wav");
    const std::string list = tdtest::WriteFile(tdtest::Scratch("songs/list.m3u"), "#EXTM3U\n# a comment\nlisted.wav\n");

    Instance instance({tdtest::Scratch("songs/album")});
    ASSERT_TRUE(instance.shown());
    EXPECT_EQ(ProgramStatus()["length"], "4");
    const Exit exit = RunProgram({Tunedeck(), list});
    EXPECT_EQ(exit.code, 0) << exit.err;
    EXPECT_EQ(ProgramStatus()["length"], "5");

    EXPECT_EQ(RunProgram({Tunedeck(), "--play"}).code, 0);
    ASSERT_TRUE(WaitPlayed(5));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{track1, track2, track10, bonus, listed}));
    EXPECT_EQ(instance.Close(), 0);
}

// A file manager runs the desktop entry's command with the files the user
// chose, expanding its field code (%F: all of them, %f: one); all of them
// arrive, in their order, in one start.
TEST_F(Startup, TheDesktopEntryTakesAllChosenFilesInOneStart) {
    std::istringstream entry(tdtest::ReadFile(TD_SOURCE_DIR "/app/tunedeck.desktop"));
    std::string exec;
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    }
    std::vector<std::string> chosen;
    for (int i = 1; i <= 5; ++i) chosen.push_back(Song("chosen-" + std::to_string(i) + ".wav"));
    std::istringstream words(exec);
    std::string program;
    words >> program;
    ASSERT_EQ(program, "tunedeck") << exec;
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
        if (word == "%F") {
            args.insert(args.end(), chosen.begin(), chosen.end());
        } else if (word == "%f") {
            args.push_back(chosen.front());
        } else {
            args.push_back(word);
        }
    }
    Instance instance(args);
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(chosen.size())) << "Exec=" << exec;
    EXPECT_EQ(PlayedSongs(), chosen);
}

// A file that cannot be queued is named, once, and the others are queued
// all the same: by a hand-off on standard error, by a first start in a box.
TEST_F(Startup, AFileThatCannotBeQueuedIsNamedAndTheOthersAreQueued) {
    const std::string tooLong = "/" + std::string(5000, 'n') + ".wav";
    const std::string a = Song("a.wav"), b = Song("b.wav");
    {
        SCOPED_TRACE("a hand-off");
        Instance instance;
        const Exit exit = RunProgram({Tunedeck(), a, tooLong, b});
        EXPECT_EQ(exit.code, 1);
        EXPECT_EQ(exit.err, "tunedeck: " + tooLong + " was not queued: the file name is too long.\n");
        ASSERT_TRUE(WaitPlayed(2));
        EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{a, b}));
        EXPECT_EQ(instance.Close(), 0);
    }
    SCOPED_TRACE("a first start");
    std::filesystem::remove(PlayerLog());
    Instance instance({b, tooLong, a});
    ASSERT_TRUE(instance.shown());
    const std::optional<std::string> box = WaitForWindow("^Tunedeck: Error!$", instance.pid());
    ASSERT_TRUE(box) << "no box named the file";
    PressEnter(*box);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(instance.Close(), 0);
}

// A thousand files are one hand-off: one connection to the instance.
TEST_F(Startup, AThousandFilesAreHandedOverInOneConnection) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    Instance instance;
    ASSERT_TRUE(instance.shown());
    const std::string trace = tdtest::Scratch("connects.trace");
    std::vector<std::string> command = {"strace", "-f", "-qq", "-e", "trace=connect", "-o", trace, Tunedeck()};
    for (int i = 0; i < 1000; ++i) command.push_back(Song("many-" + std::to_string(i) + ".wav"));
    // The leak checker of a sanitizer build does not work under strace.
    const Exit exit = RunProgram(command, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_EQ(exit.code, 0) << exit.err;
    const std::string calls = tdtest::ReadFile(trace);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
    std::map<std::string, std::string> status = ProgramStatus();
    EXPECT_EQ(status["length"], "1000");
    EXPECT_EQ(status["song"], Song("many-0.wav"));
    EXPECT_EQ(status["state"], "stopped");
    EXPECT_EQ(instance.Close(), 0);
}

TEST_F(Startup, RemoteControlsWithoutARunningTunedeckSaySoInOneLine) {
    for (const char* option : {"--play", "--pause", "--stop", "--next", "--previous", "--status", "--quit"}) {
        SCOPED_TRACE(option);
        const Exit exit = RunProgram({Tunedeck(), option});
        EXPECT_FALSE(exit.hung);
        EXPECT_EQ(exit.code, 1);
        EXPECT_EQ(exit.out, "");
        EXPECT_EQ(exit.err, "tunedeck: Tunedeck is not running.\n");
        EXPECT_FALSE(InstanceBlockExists());
    }
    EXPECT_TRUE(FindWindows("^Tunedeck").empty());
}

// The remote controls work as the buttons do, and --status tells what the
// display shows.
TEST_F(Startup, RemoteControlsDriveTheRunningTunedeck) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    Instance instance({a, b, c}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    const auto control = [](const char* option) {
        const Exit exit = RunProgram({Tunedeck(), option});
        EXPECT_EQ(exit.code, 0) << option << ": " << exit.err;
        EXPECT_EQ(exit.out, "") << option;
        EXPECT_EQ(exit.err, "") << option;
    };
    using Lines = std::map<std::string, std::string>;
    EXPECT_EQ(ProgramStatus(), (Lines{{"state", "stopped"},
                                      {"position", "1"},
                                      {"length", "3"},
                                      {"time", ""},
                                      {"song", a},
                                      {"player", ""},
                                      {"shuffle", "off"},
                                      {"repeat", "off"},
                                      {"stop-after", "off"},
                                      {"title", "a.wav"},
                                      {"artist", ""},
                                      {"album", ""},
                                      {"duration", ""},
                                      {"elapsed", ""}}));

    control("--play");
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["player"] == "fake_player"; }));
    EXPECT_EQ(ProgramStatus()["state"], "playing");
    // The display shows 0:00 at its second tick after the start, then counts.
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["time"] == "0:01"; }, 20s))
        << ProgramStatus()["time"];

    control("--next");
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), b);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["position"] == "2"; }));
    EXPECT_EQ(ProgramStatus()["song"], b);

    control("--previous");
    ASSERT_TRUE(WaitPlayed(3));
    EXPECT_EQ(PlayedSongs().back(), a);
    control("--pause");
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "paused"; }));
    control("--pause");
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "playing"; }));

    control("--stop");
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "stopped"; }));
    Lines status = ProgramStatus();
    EXPECT_EQ(status["position"], "1");
    EXPECT_EQ(status["length"], "3");
    EXPECT_EQ(status["time"], "");
    control("--stop");
    EXPECT_EQ(ProgramStatus(), (Lines{{"state", "empty"},
                                      {"position", "0"},
                                      {"length", "0"},
                                      {"time", ""},
                                      {"song", ""},
                                      {"player", ""},
                                      {"shuffle", "off"},
                                      {"repeat", "off"},
                                      {"stop-after", "off"},
                                      {"title", ""},
                                      {"artist", ""},
                                      {"album", ""},
                                      {"duration", ""},
                                      {"elapsed", ""}}));
    EXPECT_EQ(PlayedSongs().size(), 3u);
    EXPECT_EQ(instance.Close(), 0);
}

// While a box says why the current song cannot be played, --status tells
// that the queue waits for it: the song of the box and its position, no
// player and no time; a Next meanwhile names the song that follows once the
// box is answered, and then plays.
TEST_F(Startup, StatusWhileASongsBoxWaitsTellsTheTruth) {
    const std::string a = Song("a.wav"), b = Song("b.xyz"), c = Song("c.wav");
    Instance instance({a, b, c}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    // The first song's clock runs before the second one's box.
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["time"] == "0:01"; }, 20s))
        << ProgramStatus()["time"];
    ClickButton(instance.window(), PB_NEXT);
    const std::optional<std::string> box = WaitForWindow("^Tunedeck: Warning!$", instance.pid());
    ASSERT_TRUE(box) << Screen();
    using Lines = std::map<std::string, std::string>;
    EXPECT_EQ(ProgramStatus(), (Lines{{"state", "waiting"},
                                      {"position", "2"},
                                      {"length", "3"},
                                      {"time", ""},
                                      {"song", b},
                                      {"player", ""},
                                      {"shuffle", "off"},
                                      {"repeat", "off"},
                                      {"stop-after", "off"},
                                      {"title", "b.xyz"},
                                      {"artist", ""},
                                      {"album", ""},
                                      {"duration", ""},
                                      {"elapsed", ""}}));

    ASSERT_EQ(RunProgram({Tunedeck(), "--next"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["position"] == "3"; }));
    EXPECT_EQ(ProgramStatus(), (Lines{{"state", "waiting"},
                                      {"position", "3"},
                                      {"length", "3"},
                                      {"time", ""},
                                      {"song", c},
                                      {"player", ""},
                                      {"shuffle", "off"},
                                      {"repeat", "off"},
                                      {"stop-after", "off"},
                                      {"title", "c.wav"},
                                      {"artist", ""},
                                      {"album", ""},
                                      {"duration", ""},
                                      {"elapsed", ""}}));
    PressEnter(*box);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), c);
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "playing"; }));
    EXPECT_EQ(ProgramStatus()["song"], c);
    EXPECT_EQ(instance.Close(), 0);
}

// The mode controls set the modes, --status reports them, and shuffle and
// repeat are kept for the next run; a value that is not one of theirs is
// refused before anything is asked of Tunedeck.
TEST_F(Startup, ModeControlsSetTheModesAndTheProfileKeepsThem) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string a = Song("a.wav"), b = Song("b.wav");
    using Modes = std::vector<std::string>;
    const auto modes = [] {
        std::map<std::string, std::string> status = ProgramStatus();
        return Modes{status["shuffle"], status["repeat"], status["stop-after"]};
    };
    {
        Instance instance({a, b}, {{"FAKE_PLAYER_MS", "600000"}});
        ASSERT_TRUE(instance.shown());
        struct Row {
            std::vector<std::string> args;
            Modes after;
        };
        const std::vector<Row> rows = {
            {{"--shuffle", "on"}, {"on", "off", "off"}},     {{"--shuffle=toggle"}, {"off", "off", "off"}},
            {{"--shuffle", "toggle"}, {"on", "off", "off"}}, {{"--repeat", "one"}, {"on", "one", "off"}},
            {{"--repeat=all"}, {"on", "all", "off"}},        {{"--stop-after"}, {"on", "all", "on"}},
            {{"--stop-after"}, {"on", "all", "on"}},
        };
        for (const Row& row : rows) {
            std::vector<std::string> command = {Tunedeck()};
            command.insert(command.end(), row.args.begin(), row.args.end());
            SCOPED_TRACE(command.back());
            const Exit exit = RunProgram(command);
            EXPECT_EQ(exit.code, 0) << exit.err;
            EXPECT_EQ(exit.out + exit.err, "");
            EXPECT_TRUE(tdtest::WaitUntil([&] { return modes() == row.after; }))
                << ::testing::PrintToString(modes());
        }
        const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
            {{"--shuffle", "maybe"}, "tunedeck: --shuffle takes on, off or toggle (try --help)\n"},
            {{"--shuffle"}, "tunedeck: --shuffle takes on, off or toggle (try --help)\n"},
            {{"--repeat=twice"}, "tunedeck: --repeat takes off, all or one (try --help)\n"},
            {{"--repeat", "all", a},
             "tunedeck: --repeat takes no file and no other remote control (try --help)\n"},
        };
        for (const auto& [args, err] : refused) {
            std::vector<std::string> command = {Tunedeck()};
            command.insert(command.end(), args.begin(), args.end());
            SCOPED_TRACE(command.back());
            const Exit exit = RunProgram(command);
            EXPECT_EQ(exit.code, 2);
            EXPECT_EQ(exit.err, err);
        }
        EXPECT_EQ(modes(), (Modes{"on", "all", "on"}));
        EXPECT_EQ(instance.Close(), 0);
    }
    Instance next;
    ASSERT_TRUE(next.shown());
    EXPECT_EQ(modes(), (Modes{"on", "all", "off"})) << "stop after the current song is for one song only";
    EXPECT_EQ(next.Close(), 0);
}

// The remote controls for scripts: --list, --jump, --insert, --append,
// --replace, --remove and --clear change the queue as they say, and numbers
// outside the queue or not numbers at all are refused in one line.
TEST_F(Startup, ScriptControlsListAndEditTheQueue) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav"),
                      e = Song("e.wav"), f = Song("f.wav"), g = Song("g.wav");
    Instance instance({a, b, c}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    const auto list = [] {
        const Exit exit = RunProgram({Tunedeck(), "--list"});
        EXPECT_EQ(exit.code, 0) << exit.err;
        return exit.out;
    };
    const auto control = [](const std::vector<std::string>& args) {
        std::vector<std::string> command = {Tunedeck()};
        command.insert(command.end(), args.begin(), args.end());
        const Exit exit = RunProgram(command);
        EXPECT_EQ(exit.code, 0) << command[1] << ": " << exit.err;
        EXPECT_EQ(exit.out + exit.err, "") << command[1];
    };
    EXPECT_EQ(list(), "> " + a + "\n  " + b + "\n  " + c + "\n");

    control({"--jump", "2"});
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs().back(), b);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return list() == "  " + a + "\n> " + b + "\n  " + c + "\n"; }));

    control({"--insert", d});
    control({"--append", e});
    EXPECT_TRUE(tdtest::WaitUntil([&] {
        return list() == "  " + a + "\n> " + b + "\n  " + d + "\n  " + c + "\n  " + e + "\n";
    })) << list();

    struct Refused {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::vector<Refused> refused = {
        {{"--jump", "6"}, 1, "tunedeck: there is no entry 6: the queue has 5.\n"},
        {{"--remove", "1", "99"}, 1, "tunedeck: there is no entry 99: the queue has 5.\n"},
        {{"--jump", "0"},
         2,
         "tunedeck: --jump takes entry numbers from 1 (the first song), not '0' (try --help)\n"},
        {{"--jump", "-1"}, 2, "tunedeck: unknown option '-1' (try --help)\n"},
        {{"--remove", "2x"},
         2,
         "tunedeck: --remove takes entry numbers from 1 (the first song), not '2x' (try --help)\n"},
        {{"--jump", "99999999999999999999"},
         2,
         "tunedeck: --jump takes entry numbers from 1 (the first song), not '99999999999999999999' (try "
         "--help)\n"},
        {{"--jump"}, 2, "tunedeck: --jump takes one entry number (try --help)\n"},
        {{"--jump", "1", "2"}, 2, "tunedeck: --jump takes one entry number (try --help)\n"},
        {{"--remove"}, 2, "tunedeck: --remove takes one entry number or more (try --help)\n"},
        {{"--append"}, 2, "tunedeck: --append takes one FILE or more (try --help)\n"},
        {{"--append", a, "--next"}, 2, "tunedeck: --append takes no other remote control (try --help)\n"},
        {{"--clear", a}, 2, "tunedeck: --clear takes no file and no other remote control (try --help)\n"},
        {{"--next", "--json"},
         2,
         "tunedeck: --json goes with --status, --list or --wait only (try --help)\n"},
        {{"--json"}, 2, "tunedeck: --json goes with --status, --list or --wait only (try --help)\n"},
    };
    for (const Refused& row : refused) {
        std::vector<std::string> command = {Tunedeck()};
        command.insert(command.end(), row.args.begin(), row.args.end());
        SCOPED_TRACE(command[1] + (command.size() > 2 ? " " + command[2] : ""));
        const Exit exit = RunProgram(command);
        EXPECT_EQ(exit.code, row.code);
        EXPECT_EQ(exit.err, row.err);
        EXPECT_EQ(exit.out, "");
    }
    EXPECT_EQ(list(), "  " + a + "\n> " + b + "\n  " + d + "\n  " + c + "\n  " + e + "\n")
        << "a refusal changed the queue";

    // Entries given twice and out of order are each removed once; the song
    // that plays goes on.
    control({"--remove", "4", "1", "4"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return list() == "> " + b + "\n  " + d + "\n  " + e + "\n"; }))
        << list();
    EXPECT_EQ(PlayedSongs().size(), 1u);

    // --replace makes them the queue for this call only, whatever the
    // setting (Append here); the first plays, as a song that replaces the
    // queue does.
    control({"--replace", f, g});
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), f);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return list() == "> " + f + "\n  " + g + "\n"; })) << list();
    control({"--append", a});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return list() == "> " + f + "\n  " + g + "\n  " + a + "\n"; }))
        << list();

    control({"--clear"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["state"] == "empty"; }));
    EXPECT_EQ(list(), "");
    EXPECT_EQ(instance.Close(), 0);
}

// --list and --status with --json give one JSON object, whatever the names
// hold: quotes, backslashes, newlines, control characters and bytes that
// are no UTF-8.
TEST_F(Startup, JsonOutputEscapesHostileNames) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string dir = tdtest::Scratch("hostile");
    std::filesystem::create_directories(dir);
    const std::string odd = dir + "/q\"b\\n\nt\t\x01z\xff\xc3\xa9.wav";
    tdtest::WriteFile(odd, "");
    const std::string plain = Song("a.wav");
    Instance instance({odd, plain});
    ASSERT_TRUE(instance.shown());
    const std::string oddJson = "\"" + dir + "/q\\\"b\\\\n\\nt\\t\\u0001z\xEF\xBF\xBD\xC3\xA9.wav\"";

    Exit exit = RunProgram({Tunedeck(), "--list"});
    EXPECT_EQ(exit.out, "> " + dir + "/q\"b\\\\n\\nt\t\x01z\xff\xc3\xa9.wav\n  " + plain + "\n");
    exit = RunProgram({Tunedeck(), "--list", "--json"});
    EXPECT_EQ(exit.code, 0) << exit.err;
    EXPECT_EQ(exit.out, "{\"current\": 1, \"entries\": [" + oddJson + ", \"" + plain + "\"]}\n");
    exit = RunProgram({Tunedeck(), "--json", "--status"});
    EXPECT_EQ(exit.code, 0) << exit.err;
    EXPECT_EQ(
        exit.out,
        "{\"state\": \"stopped\", \"position\": 1, \"length\": 2, \"time\": \"\", \"song\": " + oddJson +
            ", \"player\": \"\", \"shuffle\": false, \"repeat\": \"off\", \"stop-after\": false, \"title\": " +
            oddJson.substr(0, 1) + oddJson.substr(dir.size() + 2) +
            ", \"artist\": \"\", \"album\": \"\", \"duration\": \"\", \"elapsed\": \"\"}\n");
    EXPECT_EQ(instance.Close(), 0);
}

// Whether the process sleeps on a futex: a --wait that waits.
bool WaitsOnFutex(pid_t pid) {
    return tdtest::WaitUntil([&] {
        return tdtest::ReadFile("/proc/" + std::to_string(pid) + "/wchan").find("futex") != std::string::npos;
    });
}

// --wait ends when the song or the state changes, and prints the state
// then: woken by a hand-off that gives an empty queue its song, and by Play.
TEST_F(Startup, WaitIsWokenByAHandOffAndByAStateChange) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    // The song plays until Tunedeck ends, so that only what the test does
    // changes the state.
    Instance instance({}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    const std::string a = Song("a.wav");
    const std::string printed = tdtest::Scratch("waited");
    const auto startWaiter = [&](const std::string& options) {
        return Start({"sh", "-c", "exec '" + Tunedeck() + "' " + options + " > '" + printed + "'"});
    };

    pid_t waiter = startWaiter("--wait");
    ASSERT_TRUE(WaitsOnFutex(waiter));
    ASSERT_EQ(RunProgram({Tunedeck(), a}).code, 0);
    EXPECT_EQ(WaitExit(waiter, 20s), std::optional<int>(0));
    EXPECT_NE(tdtest::ReadFile(printed).find("state: stopped\nposition: 1\nlength: 1\n"), std::string::npos)
        << tdtest::ReadFile(printed);

    // A change that is neither (a second song queued) lets it wait on.
    waiter = startWaiter("--wait --json");
    ASSERT_TRUE(WaitsOnFutex(waiter));
    ASSERT_EQ(RunProgram({Tunedeck(), Song("b.wav")}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ProgramStatus()["length"] == "2"; }));
    EXPECT_TRUE(Alive(waiter));
    ASSERT_EQ(RunProgram({Tunedeck(), "--play"}).code, 0);
    EXPECT_EQ(WaitExit(waiter, 20s), std::optional<int>(0));
    EXPECT_EQ(tdtest::ReadFile(printed).rfind("{\"state\": \"playing\"", 0), 0u) << tdtest::ReadFile(printed);

    // One that waits while Tunedeck ends says so.
    waiter = startWaiter("--wait");
    ASSERT_TRUE(WaitsOnFutex(waiter));
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_EQ(WaitExit(waiter, 20s), std::optional<int>(1));
}

// --quit closes Tunedeck as its close button does: it ends normally and
// keeps its place, and the song that plays goes on.
TEST_F(Startup, QuitClosesTunedeckAsItsCloseButtonDoes) {
    Instance instance({Song("a.wav")}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    const Position place{230, 170};
    MoveWindow(instance.window(), place.x, place.y);
    ASSERT_TRUE(tdtest::WaitUntil([&] { return WindowPosition(instance.window()) == place; }));
    const Exit exit = RunProgram({Tunedeck(), "--quit"});
    EXPECT_EQ(exit.code, 0) << exit.err;
    EXPECT_EQ(instance.WaitEnd(), std::optional<int>(0));
    EXPECT_TRUE(tdtest::WaitUntil([] { return !InstanceBlockExists(); }, 10s));
    const std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(PlayerLog());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(kill(static_cast<pid_t>(runs[0].pid), 0), 0) << "closing stopped the song";

    Instance next;
    EXPECT_TRUE(tdtest::WaitUntil([&] { return WindowPosition(next.window()) == place; }));
}

// --quit while a box waits for an answer ends Tunedeck whole: the box goes
// with it, the queue is kept, and the process ends with its instance block,
// so that no later answer writes an older queue over a new instance's. From
// the boxes of the player's launcher and from one of the main window.
TEST_F(Startup, QuitWhileABoxIsOpenEndsTunedeckWhole) {
    struct Case {
        const char* what;
        std::string song;  // the first song queued
        Env env;
        const char* box;   // the box's title
        bool handOffList;  // the box comes from a song list handed over
    };
    const std::string list = tdtest::WriteFile(tdtest::Scratch("songs/web.m3u"), "http://example.org/x.wav\n");
    const Case cases[] = {
        {"no player for the song", Song("a.xyz"), {}, "^Tunedeck: Warning!$", false},
        {"the player failed", Song("a.wav"), {{"FAKE_PLAYER_EXIT", "3"}}, "^Tunedeck: Error!$", false},
        {"web addresses left out", Song("a.wav"), {{"FAKE_PLAYER_MS", "600000"}}, "^Tunedeck: Error!$", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(QueueFilePath());
        const std::string b = Song("b.wav");
        std::optional<Instance> instance(std::in_place, std::vector<std::string>{c.song, b}, c.env);
        ASSERT_TRUE(instance->shown());
        if (c.handOffList) {
            ASSERT_TRUE(WaitPlayed(1));
            const pid_t sender = Start({Tunedeck(), list});
            EXPECT_TRUE(WaitExit(sender, 20s));
        }
        ASSERT_TRUE(WaitForWindow(c.box, instance->pid())) << Screen();
        const Exit quit = RunProgram({Tunedeck(), "--quit"});
        EXPECT_EQ(quit.code, 0) << quit.err;
        EXPECT_EQ(instance->WaitEnd(), std::optional<int>(0)) << "the program lives on with its box\n"
                                                             << Screen();
        instance.reset();
        EXPECT_TRUE(tdtest::WaitUntil([] { return !InstanceBlockExists(); }, 10s));
        const std::string kept = tdtest::ReadFile(QueueFilePath());
        EXPECT_NE(kept.find(c.song + "\n"), std::string::npos) << kept;
        EXPECT_NE(kept.find(b + "\n"), std::string::npos) << kept;
        KillPlayers();
    }
}

TEST_F(Startup, FirstStartWithFilePlaysIt) {
    const std::string song = Song("a.wav");
    Instance instance({song});
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), std::vector<std::string>{song});
    EXPECT_TRUE(Alive(instance.pid()));
}

// The main window and the settings notebook show the program's icon to the
// window manager (title bars, task switchers).
TEST_F(Startup, TheWindowsShowTheProgramsIcon) {
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_SETTINGS);
    const std::optional<std::string> notebook = WaitForWindow("^Tunedeck Setup$", instance.pid());
    ASSERT_TRUE(notebook) << "the settings notebook did not show";
    for (const std::string& window : {instance.window(), *notebook}) {
        const Exit icon = RunProgram({"xprop", "-id", window, "_NET_WM_ICON"});
        EXPECT_NE(icon.out.find("Icon (64 x 64)"), std::string::npos) << window << ": " << icon.out.substr(0, 80);
    }
}

// A first start with a fresh profile finds the players on the PATH, saves
// them, and plays with them at once.
TEST_F(Startup, AFreshProfileGetsThePlayersFoundOnThePath) {
    std::filesystem::remove(ProfilePath());
    const std::string bin = tdtest::Scratch("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(FAKE_PLAYER_PATH, bin + "/mpv");
    const std::string song = Song("a.wav");
    Instance instance({song}, {{"PATH", bin}});
    ASSERT_TRUE(WaitPlayed(1));
    const std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(PlayerLog());
    EXPECT_EQ(runs.front().args,
              (std::vector<std::string>{"--no-video", "--really-quiet", "--load-scripts=no", song}));
    EXPECT_EQ(runs.front().cwd, bin);
    const std::string profile = tdtest::ReadFile(ProfilePath());
    EXPECT_NE(profile.find("[Prog1]\nProgram = \"mpv\"\nPath = \"" + bin + "\""), std::string::npos) << profile;
    EXPECT_EQ(instance.Close(), 0);
}

// A first start whose profile cannot be written (a link into a folder that
// refuses new files, as another user's or a read-only one does) says so
// once, in a box, and plays with the players it found all the same.
TEST_F(Startup, SettingsThatCannotBeSavedAreToldOnce) {
    std::filesystem::remove(ProfilePath());
    std::filesystem::create_symlink("/sys/kernel/Tunedeck.INI", ProfilePath());
    // The tests after this one write their profile where the link is.
    struct Unlink {
        ~Unlink() { std::filesystem::remove(ProfilePath()); }
    } unlink;
    const std::string bin = tdtest::Scratch("unsaved-bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(FAKE_PLAYER_PATH, bin + "/mpv");
    Instance instance({Song("a.wav")}, {{"PATH", bin}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(AnswerBox("^Tunedeck: Error!$", instance.pid())) << "nothing said; the screen showed:\n"
                                                                  << Screen();
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(HandOff(Song("b.wav")).code, 0);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(FindWindows("^Tunedeck: Error!$", instance.pid()).empty()) << "told more than once";
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(ProfilePath()));
}

// The program sets switches of the toolkit's and of the bus library's in
// its environment; the players get the environment as the user left it.
TEST_F(Startup, PlayersGetTheEnvironmentAsTheUserLeftIt) {
    struct Row {
        const char* label;
        std::string variable;
        std::optional<std::string> userValue;
    };
    const std::string userBus = "unix:path=" + tdtest::Scratch("no-bus-here");
    for (const Row& row : {Row{"not set by the user", "QT_XCB_NO_MITSHM", std::nullopt},
                           Row{"set by the user", "QT_XCB_NO_MITSHM", "0"},
                           Row{"no session bus", "DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                           Row{"a session bus that is not there", "DBUS_SESSION_BUS_ADDRESS", userBus}}) {
        SCOPED_TRACE(row.variable + ", " + row.label);
        KillPlayers();
        std::filesystem::remove(PlayerLog());
        // Each row is a first start: the queue the last one kept would
        // leave this one's song waiting behind it.
        RemoveKeptQueue();
        Instance instance({Song("a.wav")}, {{"FAKE_PLAYER_MS", "60000"}, {row.variable, row.userValue}});
        ASSERT_TRUE(WaitPlayed(1));
        const long pid = tdtest::ReadFakePlayerLog(PlayerLog()).front().pid;
        std::optional<std::string> playerValue;
        std::istringstream environ(tdtest::ReadFile("/proc/" + std::to_string(pid) + "/environ"));
        for (std::string entry; std::getline(environ, entry, '\0');) {
            if (entry.rfind(row.variable + "=", 0) == 0) playerValue = entry.substr(entry.find('=') + 1);
        }
        EXPECT_EQ(playerValue, row.userValue);
    }
}

// The processes, other than this test's, that were started with this
// test's runtime directory: the program and whatever it left behind.
// Whether the process still runs on its own: not ending (a zombie, or gone
// while it is read) and not a child of this test's process, such as the
// xdotool of a window search, which the test itself waits for.
bool RunsOnItsOwn(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return false;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %ld", &state, &ppid) != 2) return false;
    return state != 'Z' && state != 'X' && ppid != getpid();
}

std::set<pid_t> ProcessesOfThisTest() {
    const std::string mark = std::string("XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR");
    std::set<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid() || !RunsOnItsOwn(pid)) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == mark) {
                found.insert(pid);
                break;
            }
        }
    }
    return found;
}

// Wherever the toolkit would use the session bus (accessibility, the media
// controls), the program starts and closes as quickly as without one: with
// no bus at all (the bus library would start one that outlives the
// program), and with buses that go silent at each stage of a connection,
// over every kind of address, alone or after one that is gone.
TEST_F(Startup, TheSessionBusNeverHoldsTheProgramUp) {
    const std::string silentBus = tdtest::Scratch("silent-bus");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, silentBus.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    const FakeBus afterAuth(BusStall::kAfterAuth, BusListens::kUnixPath);
    const FakeBus afterHello(BusStall::kAfterHello, BusListens::kUnixPath);
    const FakeBus abstractAfterAuth(BusStall::kAfterAuth, BusListens::kUnixAbstract);
    const FakeBus tcpAtOnce(BusStall::kAtOnce, BusListens::kTcp);
    const FakeBus tcpAfterHello(BusStall::kAfterHello, BusListens::kTcp);

    struct Row {
        const char* situation;
        std::optional<std::string> bus;
    };
    const std::string gone = "unix:path=" + tdtest::Scratch("no-bus-here");
    for (const Row& row : {
             Row{"no session bus", std::nullopt},
             Row{"a bus that never answers", "unix:path=" + silentBus},
             Row{"a bus that answers the authentication, then stalls", afterAuth.address()},
             Row{"a bus that answers Hello, then stalls", afterHello.address()},
             Row{"an abstract socket that answers the authentication, then stalls", abstractAfterAuth.address()},
             Row{"a tcp bus that takes the connection and never writes", tcpAtOnce.address()},
             Row{"a tcp bus that answers Hello, then stalls", tcpAfterHello.address()},
             Row{"a bus that is gone, then one that answers Hello and stalls", gone + ";" + afterHello.address()},
             Row{"a program on the other end that never answers", "unixexec:path=/bin/sleep,argv1=600"},
             Row{"an address the bus library would start a bus for", "autolaunch:"},
         }) {
        SCOPED_TRACE(std::string(row.situation) + ": " + row.bus.value_or("(none)"));
        const std::set<pid_t> before = ProcessesOfThisTest();
        {
            Instance instance({}, {{"DBUS_SESSION_BUS_ADDRESS", row.bus}});
            ASSERT_TRUE(instance.shown());
            EXPECT_EQ(instance.Close(), 0);
        }
        std::set<pid_t> left;
        for (pid_t pid : ProcessesOfThisTest()) {
            if (!before.count(pid)) left.insert(pid);
        }
        std::string names;
        for (pid_t pid : left) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            names += " " + std::to_string(pid) + " (" + name + ")";
        }
        EXPECT_TRUE(left.empty()) << "left running:" << names;
    }
    close(listener);
}

// The new start comes at once after the old instance is gone (closed, or
// killed and reaped).
TEST_F(Startup, ANewStartBecomesTheInstanceAfterTheOldOneEnds) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed with SIGKILL" : "closed");
        std::filesystem::remove(PlayerLog());
        RemoveKeptQueue();  // a first start: no queue kept
        {
            Instance old;
            if (killed) {
                old.Kill();
            } else {
                EXPECT_EQ(old.Close(), 0);
            }
        }
        const std::string song = Song(killed ? "after-kill.wav" : "after-close.wav");
        Instance next({song});
        EXPECT_TRUE(next.shown());
        ASSERT_TRUE(WaitPlayed(1));
        EXPECT_EQ(PlayedSongs(), std::vector<std::string>{song});
        EXPECT_TRUE(Alive(next.pid()));
    }
}

TEST_F(Startup, TwentyStartsAtOnceMakeOneInstanceWithEveryFile) {
    std::set<std::string> songs;
    std::vector<pid_t> starts;
    for (int i = 0; i < 20; ++i) songs.insert(Song("song-" + std::to_string(i) + ".wav"));
    for (const std::string& song : songs) starts.push_back(Start({Tunedeck(), song}));

    // Nineteen hand over and end; one stays as the instance.
    std::vector<pid_t> running = starts;
    tdtest::WaitUntil(
        [&] {
            std::erase_if(running, [](pid_t pid) {
                const std::optional<int> code = WaitExit(pid, 0ms);
                EXPECT_EQ(code.value_or(0), 0);
                return code.has_value();
            });
            return running.size() <= 1;
        },
        20s);
    ASSERT_EQ(running.size(), 1u);
    ASSERT_TRUE(WaitForWindow(kMainWindowTitle, running[0]));
    EXPECT_EQ(FindWindows(kMainWindowTitle).size(), 1u);
    ASSERT_TRUE(WaitPlayed(20));
    const std::vector<std::string> played = PlayedSongs();
    EXPECT_EQ(std::set<std::string>(played.begin(), played.end()), songs);
    EXPECT_EQ(played.size(), 20u);
    KillAndReap(running[0]);
}

TEST_F(Startup, AStoppedInstanceIsNotTakenForOneThatQueued) {
    Instance instance;
    const std::string lost = Song("while-stopped.wav");
    ASSERT_TRUE(StopChild(instance.pid()));
    const Exit exit = HandOff(lost);
    kill(instance.pid(), SIGCONT);
    EXPECT_FALSE(exit.hung);
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1) << exit.err;
    EXPECT_NE(exit.err.find(lost), std::string::npos) << exit.err;

    // It works as before, and the request it could not answer in time is
    // not queued later.
    const std::string first = Song("first.wav");
    const std::string second = Song("second.wav");
    EXPECT_EQ(HandOff(first).code, 0);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(HandOff(second).code, 0);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{first, second}));
}

TEST_F(Startup, TheWindowPositionIsKeptFromOneRunToTheNext) {
    const Position place{200, 150};
    {
        Instance first;
        MoveWindow(first.window(), place.x, place.y);
        ASSERT_TRUE(tdtest::WaitUntil([&] { return WindowPosition(first.window()) == place; }));
        EXPECT_EQ(first.Close(), 0);
    }
    EXPECT_NE(tdtest::ReadFile(ProfilePath()).find("WinPos"), std::string::npos);
    Instance second;
    EXPECT_TRUE(tdtest::WaitUntil([&] { return WindowPosition(second.window()) == place; }))
        << "shown at " << WindowPosition(second.window()).value_or(Position{}).x << ","
        << WindowPosition(second.window()).value_or(Position{}).y;
}

// Songs handed over from folder after folder change the profile not once
// while Tunedeck runs (each used to replace the file); the last folder is
// in it once Tunedeck has closed.
TEST_F(Startup, HandOffsFromManyFoldersLeaveTheProfileAloneUntilTheClose) {
    Instance instance;
    ASSERT_TRUE(instance.shown());
    EXPECT_EQ(HandOff(Song("before/first.wav")).code, 0);
    ASSERT_TRUE(WaitPlayed(1));
    struct stat before {};
    ASSERT_EQ(stat(ProfilePath().c_str(), &before), 0);
    constexpr int kFolders = 30;
    for (int i = 0; i < kFolders; ++i) {
        EXPECT_EQ(HandOff(Song("folder-" + std::to_string(i) + "/song.wav")).code, 0);
    }
    ASSERT_TRUE(WaitPlayed(1 + kFolders));
    struct stat after {};
    ASSERT_EQ(stat(ProfilePath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the profile was replaced while songs arrived";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(instance.Close(), 0);
    const std::string last = tdtest::Scratch("songs/folder-" + std::to_string(kFolders - 1));
    EXPECT_NE(tdtest::ReadFile(ProfilePath()).find("LastFolder = \"" + last + "\""), std::string::npos)
        << tdtest::ReadFile(ProfilePath());
}

TEST_F(Startup, HandOffNeedsNeitherDisplayNorToolkit) {
    {
        SCOPED_TRACE("a first start without a display says so");
        const Exit exit = RunProgram({Tunedeck(), Song("a.wav")}, {{"DISPLAY", std::nullopt}});
        EXPECT_NE(exit.code, 0);
        EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1) << exit.err;
        EXPECT_FALSE(InstanceBlockExists());
    }
    Instance instance;
    const std::string song = Song("b.wav");
    const Exit exit = HandOff(song, {{"DISPLAY", std::nullopt}, {"LD_DEBUG", "files"}});
    EXPECT_EQ(exit.code, 0);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's runtime is a shared library: the command loads it,
    // the C++ runtime it brings and the C library, and nothing more.
    EXPECT_NE(exit.err.find("libc.so"), std::string::npos) << "LD_DEBUG named no library at all";
    for (const char* library : {"tdplatform", "libQt6"}) {
        EXPECT_EQ(exit.err.find(library), std::string::npos) << library << " was loaded:\n" << exit.err;
    }
#else
    // Linked statically, the command starts without the dynamic loader and
    // loads no library at all.
    EXPECT_EQ(HasInterpreter(Tunedeck()), std::optional<bool>(false));
    EXPECT_EQ(exit.err, "");
#endif
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), std::vector<std::string>{song});
}

// A library in the directory the user starts Tunedeck from must never be
// loaded in place of its own: every file the loader tries has an absolute
// path, from the command through the window module and the toolkit.
TEST_F(Startup, NoLibraryIsLookedForInTheCurrentDirectory) {
    const std::string dir = tdtest::Scratch("start here");
    std::filesystem::create_directories(dir);
    std::string trace;
    {
        Instance instance({}, {{"LD_DEBUG", "libs"}}, dir);
        ASSERT_TRUE(instance.shown());
        trace = instance.Errors();
    }
    ASSERT_NE(trace.find("tdplatform_qt.so"), std::string::npos)
        << "LD_DEBUG did not show the window module loaded";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("trying file=");
        if (at == std::string::npos) continue;
        EXPECT_EQ(line[at + std::strlen("trying file=")], '/') << line;
    }
}

}  // namespace
