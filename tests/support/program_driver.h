// Running the real program as a user does: processes with a bounded wait,
// the instance started with a profile whose player is the fake player, what
// the fake player saw, and the windows and boxes on the X server (through
// xdotool).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tdtest {

using namespace std::chrono_literals;

// Runs a program to its end (Run in child_process.h); a program that cannot
// be started fails the test.
Exit RunProgram(const std::vector<std::string>& args, const Env& env = {},
                std::chrono::milliseconds limit = 20s, const std::string& cwd = "");

// Starts a program in the background; its standard output goes to
// /dev/null, its standard error to the file errPath (or /dev/null). The
// caller waits for it (WaitExit, KillAndReap in child_process.h).
pid_t Start(const std::vector<std::string>& args, const Env& env = {}, const std::string& cwd = "",
            const std::string& errPath = "");

std::string Tunedeck();  // the program under test

// What `tunedeck --status` prints, by key; a run that fails or a line
// without a key fails the test.
std::map<std::string, std::string> ProgramStatus();

// The main window's title, a regular expression: the program's own title,
// or "title – artist — Tunedeck" while a song plays.
extern const char kMainWindowTitle[];

// The profile "Tunedeck.INI" in $XDG_CONFIG_HOME/tunedeck: the general
// options and the fake player for *.WAV, with any further lines appended.
struct Settings {
    int newAction = 1;
    int autoPlay = 1;
    std::string extra;  // more profile text, appended as it stands
    int keepQueue = 1;
    int notify = 0;  // Song Notifications
};
std::string ProfilePath();
// Where the instance keeps its queue between runs; each test starts without
// one, as with a fresh profile.
std::string QueueFilePath();
// Removes every file of the kept queue: the list, its journals and what was
// kept aside.
void RemoveKeptQueue();
void WriteProfile(const Settings& settings);

// The fake player's log for this test, and the song each run was given.
std::string PlayerLog();
std::vector<std::string> PlayedSongs();
// Waits until the fake player has started n times.
bool WaitPlayed(size_t n, std::chrono::milliseconds limit = 20s);
// Kills every fake player the log names, with its process group.
void KillPlayers();

// Windows on the X server ($DISPLAY), by title (a regular expression) and
// optionally by the process that shows them.
std::vector<std::string> FindWindows(const std::string& titleRegex, pid_t pid = 0);
std::optional<std::string> WaitForWindow(const std::string& titleRegex, pid_t pid = 0,
                                         std::chrono::milliseconds limit = 20s);
// What the screen shows, a line per visible window (title, process,
// position and size), for a failure's report.
std::string Screen();
// Answers a message box as a user does: focuses it and presses Enter.
void PressEnter(const std::string& window);
// Focuses a window and presses a key there, by its X name ("p",
// "XF86AudioNext").
void PressKey(const std::string& window, const std::string& key);
// Waits for a box of the process by its title and answers it with Enter;
// the box's window, or nullopt when none showed.
std::optional<std::string> AnswerBox(const std::string& titleRegex, pid_t pid);
struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};
std::optional<Position> WindowPosition(const std::string& window);
void MoveWindow(const std::string& window, int x, int y);
// Clicks a button of the main window (PB_PLAY, PB_STOP, ...), found in its
// dialog template.
void ClickButton(const std::string& window, uint32_t id);
// Clicks the main window's close button.
void ClickClose(const std::string& window);

// A running instance of the program: started with the given arguments, its
// main window shown; killed when the object goes, if it still runs.
class Instance {
public:
    explicit Instance(const std::vector<std::string>& args = {}, const Env& env = {}, const std::string& cwd = "");
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& window() const { return window_; }
    bool shown() const { return !window_.empty(); }
    // What it wrote on standard error so far.
    std::string Errors() const;
    // Closes it with its close button; returns its exit code (nullopt when
    // it did not end).
    std::optional<int> Close();
    // Waits until it ends by itself; its exit code, or nullopt at the limit.
    std::optional<int> WaitEnd(std::chrono::milliseconds limit = 20s);
    void Kill();

private:
    pid_t pid_ = 0;
    std::string window_;
    std::string errPath_;
};

// The instance block's name exists in this test's runtime directory.
bool InstanceBlockExists();

// A test that runs the real program: a fresh player log, players that end
// at once, the default profile; afterwards no player and no instance left.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A song file in the scratch directory.
    static std::string Song(const std::string& name);
};

}  // namespace tdtest
