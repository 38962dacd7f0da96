#include "tests/support/program_driver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"
#include "tests/support/test_support.h"

namespace tdtest {

namespace {

// The program looks for well-known players on the PATH when its profile
// has none; it is given a PATH without any (unless a test gives its own), so
// that what is installed on the machine changes nothing.
Env ForProgram(const std::vector<std::string>& args, Env env) {
    // A PATH entry of nullopt counts as the test's own choice too, so a test can also run the
    // program with no PATH at all.
    if (args.empty() || args[0] != Tunedeck() || env.count("PATH")) return env;
    static const std::string noPlayers = [] {
        const std::string dir = tdtest::Scratch("no-players");
        std::filesystem::create_directories(dir);
        return dir;
    }();
    env["PATH"] = noPlayers;
    return env;
}

ChildSetup SetupFor(const std::vector<std::string>& args, const Env& env, const std::string& cwd) {
    ChildSetup setup;
    setup.env = ForProgram(args, env);
    setup.cwd = cwd;
    return setup;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// What a failed xdotool call means: a failure of the test; for a search,
// that nothing was found (it exits 1); or, while describing the screen,
// nothing (the root window has no process, say).
enum class Xfail { Reported, NoMatchIsAnAnswer, Ignored };

// Runs xdotool; a call that fails or hangs is a failure of the test, said
// with what xdotool said, so that a missed click does not pass for a program
// that did not react.
std::string Xdotool(const std::vector<std::string>& args, Xfail xfail = Xfail::Reported) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    Exit exit = RunProgram(command, {}, 20s);
    // A window that goes while xdotool looks at it (a box being answered)
    // makes the server answer BadWindow: the look is simply made again.
    for (int retry = 0; retry < 5 && exit.code == 1 && exit.err.find("BadWindow") != std::string::npos;
         ++retry) {
        exit = RunProgram(command, {}, 20s);
    }
    const bool noMatch = exit.code == 1 && exit.err.empty() && xfail == Xfail::NoMatchIsAnAnswer;
    if ((exit.hung || exit.code != 0) && !noMatch && xfail != Xfail::Ignored) {
        std::string line;
        for (const std::string& arg : command) line += arg + " ";
        ADD_FAILURE() << line << (exit.hung ? "did not end" : "failed with " + std::to_string(exit.code))
                      << ": " << exit.err;
    }
    return exit.out;
}

// Whether process pid is still a fake player: the number of one that has
// ended may already belong to another process on this machine (another
// test run's, or the one that runs this test).
bool IsFakePlayer(long pid) {
    std::error_code ec;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && std::filesystem::equivalent(exe, FAKE_PLAYER_PATH, ec);
}

}  // namespace

Exit RunProgram(const std::vector<std::string>& args, const Env& env, std::chrono::milliseconds limit,
                const std::string& cwd) {
    Exit exit = Run(args, SetupFor(args, env, cwd), limit);
    if (exit.code == -1 && !exit.hung) ADD_FAILURE() << exit.err;
    return exit;
}

pid_t Start(const std::vector<std::string>& args, const Env& env, const std::string& cwd,
            const std::string& errPath) {
    ChildSetup setup = SetupFor(args, env, cwd);
    if (!errPath.empty()) {
        setup.err = Stream::File;
        setup.errFile = errPath;
    }
    Child child(args, setup);
    if (!child.started()) ADD_FAILURE() << child.startError();
    return child.Release();
}

// The parent hears of a stop only once every thread has stopped.
std::string Tunedeck() { return TD_BUILD_DIR "/tunedeck"; }

std::map<std::string, std::string> ProgramStatus() {
    const Exit exit = RunProgram({Tunedeck(), "--status"});
    EXPECT_EQ(exit.code, 0) << exit.err;
    std::map<std::string, std::string> lines;
    std::istringstream in(exit.out);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": ");
        EXPECT_NE(colon, std::string::npos) << line;
        if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}

// XDG_CONFIG_HOME must be set, as a std::string cannot be made from a null pointer.
std::string ProfilePath() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/tunedeck/Tunedeck.INI"; }

void WriteProfile(const Settings& settings) {
    const std::filesystem::path player = FAKE_PLAYER_PATH;
    std::ostringstream text;
    text << "[Tunedeck]\n"
         << "NewAction = hex: 0" << settings.newAction << " 00 00 00\n"
         << "AutoPlay = hex: 0" << settings.autoPlay << " 00 00 00\n"
         << "KeepQueue = hex: 0" << settings.keepQueue << " 00 00 00\n"
         << "Notify = hex: 0" << settings.notify << " 00 00 00\n"
         << "[Prog1]\n"
         << "Program = \"" << player.filename().string() << "\"\n"
         << "Path = \"" << player.parent_path().string() << "\"\n"
         << "Params = \"\"\n"
         << "Options = hex: 00 00 00 00\n"
         << "Extentions = \"*.WAV;\"\n"
         << settings.extra;
    tdtest::WriteFile(ProfilePath(), text.str());
}

std::string PlayerLog() { return tdtest::Scratch("player.log"); }

void RemoveKeptQueue() {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::path(QueueFilePath()).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().filename().string().rfind("queue", 0) == 0)
            std::filesystem::remove(entry.path(), error);
    }
}

std::string QueueFilePath() { return std::string(std::getenv("HOME")) + "/.local/state/tunedeck/queue.m3u8"; }

std::vector<std::string> PlayedSongs() {
    std::vector<std::string> songs;
    if (!std::filesystem::exists(PlayerLog())) return songs;
    for (const tdtest::FakePlayerRun& run : tdtest::ReadFakePlayerLog(PlayerLog())) {
        // The song is the last argument. A run without arguments still adds an empty string, so
        // the size equals the number of runs.
        songs.push_back(run.args.empty() ? "" : run.args.back());
    }
    return songs;
}

// n is the total in the log, not the number of further runs: after two songs, waiting for one more
// takes n = 3.
bool WaitPlayed(size_t n, std::chrono::milliseconds limit) {
    return tdtest::WaitUntil([n] { return PlayedSongs().size() >= n; }, limit);
}

void KillPlayers() {
    if (!std::filesystem::exists(PlayerLog())) return;
    for (const tdtest::FakePlayerRun& run : tdtest::ReadFakePlayerLog(PlayerLog())) {
        // A player leads its own process group, whose number is free only
        // once the player is gone.
        if (IsFakePlayer(run.pid)) {
            kill(static_cast<pid_t>(-run.pid), SIGKILL);
            kill(static_cast<pid_t>(run.pid), SIGKILL);
        }
        if (run.childPid && IsFakePlayer(run.childPid)) kill(static_cast<pid_t>(run.childPid), SIGKILL);
    }
}

std::vector<std::string> FindWindows(const std::string& titleRegex, pid_t pid) {
    std::vector<std::string> args = {"search", "--onlyvisible"};
    // With --all a window must match both the process and the title; xdotool otherwise accepts a
    // match on either.
    if (pid) args.insert(args.end(), {"--all", "--pid", std::to_string(pid)});
    args.insert(args.end(), {"--name", titleRegex});
    return Lines(Xdotool(args, Xfail::NoMatchIsAnAnswer));
}

std::string Screen() {
    std::string text;
    for (const std::string& window :
         Lines(Xdotool({"search", "--onlyvisible", "--name", ""}, Xfail::NoMatchIsAnAnswer))) {
        // A window may vanish between the search and these queries, so their failures are ignored
        // and the report carries on with what it has.
        const std::vector<std::string> name = Lines(Xdotool({"getwindowname", window}, Xfail::Ignored));
        const std::vector<std::string> pid = Lines(Xdotool({"getwindowpid", window}, Xfail::Ignored));
        text += "  window " + window + " \"" + (name.empty() ? "" : name.front()) + "\"" +
                (pid.empty() ? "" : " of process " + pid.front()) + "\n";
        for (const std::string& line : Lines(Xdotool({"getwindowgeometry", window}, Xfail::Ignored))) {
            text += "   " + line + "\n";
        }
    }
    return text.empty() ? "  no window\n" : text;
}

std::optional<std::string> WaitForWindow(const std::string& titleRegex, pid_t pid,
                                         std::chrono::milliseconds limit) {
    std::optional<std::string> found;
    tdtest::WaitUntil(
        [&] {
            const std::vector<std::string> windows = FindWindows(titleRegex, pid);
            if (!windows.empty()) found = windows.front();
            return found.has_value();
        },
        limit);
    return found;
}

void PressEnter(const std::string& window) { PressKey(window, "Return"); }

void PressKey(const std::string& window, const std::string& key) {
    // The key goes to whichever window has the focus, so --sync waits for the focus to arrive
    // before the key is sent.
    Xdotool({"windowfocus", "--sync", window, "key", key});
}

std::optional<std::string> AnswerBox(const std::string& titleRegex, pid_t pid) {
    const std::optional<std::string> box = WaitForWindow(titleRegex, pid);
    if (box) PressEnter(*box);
    return box;
}

// Two numbers after a label in xdotool's report ("Position: 10,20").
std::optional<std::pair<int, int>> Field(const std::string& text, const std::string& label,
                                         const char* format) {
    const size_t at = text.find(label);
    std::pair<int, int> v;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + label.size(), format, &v.first, &v.second) != 2) {
        return std::nullopt;
    }
    return v;
}

std::optional<Position> WindowPosition(const std::string& window) {
    const auto v = Field(Xdotool({"getwindowgeometry", window}), "Position:", " %d,%d");
    if (!v) return std::nullopt;
    return Position{v->first, v->second};
}

void MoveWindow(const std::string& window, int x, int y) {
    Xdotool({"windowmove", "--sync", window, std::to_string(x), std::to_string(y)});
}

void ClickButton(const std::string& window, ULONG id) {
    RegisterResources();
    const DLGTEMPLATE_DEF* dialog = PlatFindDialog(DLG_MAIN);
    ASSERT_NE(dialog, nullptr);
    const auto size = Field(Xdotool({"getwindowgeometry", window}), "Geometry:", " %dx%d");
    ASSERT_TRUE(size) << "no geometry for window " << window;
    const int height = size->second;
    for (ULONG i = 1; i < dialog->cItems; ++i) {
        const DLGITEM_DEF& item = dialog->pItems[i];
        if (item.id != id) continue;
        // Dialog units are 2 pixels; X counts from the top. The move is not
        // waited for: the server takes the click after it in any case, and a
        // pointer that is already there (the last click's place) never moves.
        const int x = 2 * item.x + item.cx;
        // 2 * (y + cy / 2) is the button's middle counted from the bottom, hence the subtraction.
        // With a height of 200, y = 5 and cy = 12 the click lands at 200 - 22 = 178 from the top.
        const int y = height - (2 * item.y + item.cy);
        Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
        return;
    }
    ADD_FAILURE() << "no button " << id << " in the main window's template";
}

void ClickClose(const std::string& window) { ClickButton(window, PB_CLOSE); }

const char kMainWindowTitle[] = "^Tunedeck V|\xE2\x80\x94 Tunedeck$";

Instance::Instance(const std::vector<std::string>& args, const Env& env, const std::string& cwd) {
    std::vector<std::string> command = {Tunedeck()};
    command.insert(command.end(), args.begin(), args.end());
    static int count = 0;
    errPath_ = tdtest::Scratch("instance-" + std::to_string(++count) + ".err");
    pid_ = Start(command, env, cwd, errPath_);
    if (!pid_) return;
    window_ = WaitForWindow(kMainWindowTitle, pid_).value_or("");
    EXPECT_FALSE(window_.empty()) << "the instance showed no main window; it said: " << Errors()
                                  << "\nThe screen showed:\n"
                                  << Screen();
}

std::string Instance::Errors() const {
    return std::filesystem::exists(errPath_) ? tdtest::ReadFile(errPath_) : "";
}

Instance::~Instance() { Kill(); }

std::optional<int> Instance::Close() {
    if (!pid_) return std::nullopt;
    ClickClose(window_);
    std::optional<int> code = WaitExit(pid_, 15s);
    if (code) {
        // Forgetting the reaped pid turns later calls of Close, WaitEnd and Kill into no-ops, and
        // keeps the destructor from killing an unrelated process that was given the same number.
        // When the instance did not end, pid_ stays for the destructor.
        pid_ = 0;
    } else {
        ADD_FAILURE() << "the instance did not end after a click on its close button; it said: " << Errors()
                      << "\nThe screen showed:\n"
                      << Screen();
    }
    return code;
}

std::optional<int> Instance::WaitEnd(std::chrono::milliseconds limit) {
    if (!pid_) return std::nullopt;
    const std::optional<int> code = WaitExit(pid_, limit);
    if (code) pid_ = 0;
    return code;
}

void Instance::Kill() {
    if (!pid_) return;
    KillAndReap(pid_);
    pid_ = 0;
}

bool InstanceBlockExists() {
    static const HAB hab = WinInitialize(0);
    (void)hab;
    PVOID pv = nullptr;
    if (DosGetNamedSharedMem(&pv, "\\SHAREMEM\\TD_HWND", PAG_READ) != NO_ERROR) return false;
    // The lookup gives this process a hold on the block too; it is given back at once, so that the
    // check does not itself keep the block in existence.
    DosFreeMem(pv);
    return true;
}

void ProgramTest::SetUp() {
    std::filesystem::remove(PlayerLog());
    setenv("FAKE_PLAYER_LOG", PlayerLog().c_str(), 1);
    setenv("FAKE_PLAYER_MS", "0", 1);
    WriteProfile({});
    RemoveKeptQueue();
}

void ProgramTest::TearDown() {
    KillPlayers();
    // Instances local to the test body are already destroyed here, so the block should go soon;
    // waiting for that keeps the next test from meeting this one's block.
    EXPECT_TRUE(tdtest::WaitUntil([] { return !InstanceBlockExists(); }, 10s));
}

std::string ProgramTest::Song(const std::string& name) {
    return tdtest::WriteFile(tdtest::Scratch("songs/" + name), "song");
}

}  // namespace tdtest
