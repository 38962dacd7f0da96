// What the playing tests share: a main window that hands queue commands and
// launcher reports to the controller as the real one does, a display
// stand-in (id 8002) that records what it is sent, player records that run
// the fake player, and a message loop with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/player_switches.h"
#include "tests/support/test_support.h"

namespace playing {

// The display's messages, one text each: "QUECUR 2", "QUETOT 3", "STOPPED",
// "SONG a.mp3 / fp" (song, by its file name, and player), "SONG a.mp3 / -" (no player),
// "SONG idle" (the idle texts), "PAUSED 1", "PAUSED 0" and the modes shown,
// "MODES shuffle repeat-all repeat-one stop-after" or "MODES -".
extern std::vector<std::string> g_display;
// Songs sent by launchers (each launcher sends exactly one) and reports
// (WM_SONGDONE) handled by the main window.
extern int g_launches;
extern int g_reports;
// CLOCK_MONOTONIC nanoseconds at which the last report was handled.
extern long long g_lastReportNs;
// Called on the main thread after the display has recorded a message.
extern std::function<void(const std::string&)> g_onDisplay;

// Every message box shown, answered with OK: its text, caption and style,
// the display's last message then and how many players had started.
struct Box {
    std::string text;
    std::string caption;
    ULONG style;
    std::string display;
    size_t runs;
};
extern std::vector<Box> g_boxes;
// Called on the main thread once a box is recorded, before it is answered.
extern std::function<void()> g_onBox;

HWND MainWindow();

// The music directory (its name holds a blank) and a song file in it, made
// empty when it does not exist yet.
std::string MusicDir();
std::string Song(const std::string& fileName);
// The queue entry string of a path: a double quote, then the path.
std::string Entry(const std::string& path);

// Links the fake player into dir under the name prog; returns dir.
std::string InstallFakePlayer(const std::string& dir, const std::string& prog);
// Appends a player record to PlayersInfo; the settings store's
// ClearPlayers empties the list again.
void AddPlayer(const std::string& dir, const std::string& prog, const std::string& params,
               const std::string& extensions);

// The fake player's switches (player_switches.h). Each test begins with
// none but its own log.
using tdtest::ClearPlayerSwitch;
using tdtest::SetPlayerSwitch;

// Sends the main window WM_QUEUECMD, as the buttons and drops do.
void Send(ULONG cmd, const char* pszEntry = nullptr);

// Runs the message loop until pred holds; false when the deadline passes.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The fake player runs of the current test, in start order.
std::vector<tdtest::FakePlayerRun> Runs();

// The controller's state: "PLAYING 1/2 [a b] cur=a", with " next=b" while
// switching, " paused" while held and " stop-after" while the deck is to
// stop after the current song (songs by file name without extension).
std::string StateText();

// Carries out steps separated by ';': "add a" (queues a.mp3 of the music
// directory; a name with a dot is taken as it is), "addnull", "stop",
// "next", "prev", "play", "pause", "current", "cmd N", "shuffle on|off|toggle",
// "repeat off|all|one|cycle", "stopafter" (on), "stopafter toggle",
// "keepplayed on|off" (the setting), "jump N" (entry N from 0), "remove N M
// ..." (entries from 0), "clear", "addall a b ..."
// (several songs as one addition), "setqueue N a b ..." (the songs made the
// queue, the N-th from 0 current, -1 none), "launch" (waits until a
// launcher has sent its song and its player has started, and checks that no
// earlier player still ran then), "report" (waits for the next report) and
// "end" (ends the running player as if its song were over).
void RunSteps(const std::string& steps);

// A test name from a case's name: its letters and digits.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    }
    return name;
}

// Every test: a watchdog, its own fake player log, a fake player named "fp"
// in the directory PlayerDir() that plays *.MP3, and at the end a queue
// stopped and emptied with every launcher's report handled.
class PlayingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::string PlayerDir();

private:
    // Ends the whole run when a test hangs where no deadline of its own
    // helps.
    tdtest::Watchdog watchdog_{std::chrono::seconds(60)};
};

}  // namespace playing
