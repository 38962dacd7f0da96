// Songs that cannot be played: each shows its box, the display shows what
// the launcher got to, and the queue goes on to the next song only once the
// box has been answered.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "player/launcher.h"
#include "player/player_log.h"
#include "queue/controller.h"
#include "tests/playing/playing_fixture.h"
#include "tests/support/testing.h"

namespace playing {
namespace {

constexpr char ERROR[] = "Tunedeck: Error!";
constexpr char WARNING[] = "Tunedeck: Warning!";
constexpr char NO_PLAYER[] =
    "No Player specfied for this file type.\nClick Setup to associate a player to this file type.";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct FailureCase {
    const char* name;
    const char* song;      // a file name
    bool fCreate;          // whether the file exists
    bool fBare;            // queued without a directory
    const char* playerDir;  // a second player for *.WAV whose program is missing, or null
    const char* playerProg;
    bool fDirExists;       // whether that player's directory exists
    const char* text;      // "$PLAYERS" stands for the scratch directory
    const char* caption;
    const char* display;     // the display's song just before the box
    bool fNamesake = false;  // a file of the same name lies in the current directory
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FailureCase> kFailures = {
    {"NoPlayerForTheExtension", "a.ogg", true, false, nullptr, nullptr, false, NO_PLAYER, WARNING,
     "SONG a.ogg / -"},
    {"NoExtension", "noext", true, false, nullptr, nullptr, false, NO_PLAYER, WARNING, "SONG noext / -"},
    {"ADotOnlyAtTheEnd", "noext.", true, false, nullptr, nullptr, false, NO_PLAYER, WARNING, "SONG noext. / -"},
    {"FileMissing", "gone.mp3", false, false, nullptr, nullptr, false, "File not found..", ERROR,
     "SONG gone.mp3 / -"},
    {"FileMissingWithANamesakeInTheCurrentDirectory", "namesake.mp3", false, false, nullptr, nullptr, false,
     "File not found..", ERROR, "SONG namesake.mp3 / -", true},
    {"BareFileNameNotInTheCurrentDirectory", "elsewhere.mp3", true, true, nullptr, nullptr, false,
     "File not found..", ERROR, "SONG elsewhere.mp3 / -"},
    {"PlayerDirectoryMissing", "a.wav", true, false, "removed dir", "fp", false,
     "Can't find player!\nHave you deleted one of the players?", ERROR, "SONG a.wav / fp"},
    {"PlayerProgramMissing", "a.wav", true, false, "wav dir", "gone", true,
     "Error starting a new process!\nThe following DLL or EXE was not found!\n\n$PLAYERS/wav dir/gone", ERROR,
     "SONG a.wav / gone"},
};

class FailureTest : public PlayingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsItsBoxThenTheQueueGoesOn) {
    const FailureCase& c = GetParam();
    if (c.playerDir) {
        const std::string dir = tdtest::Scratch(c.playerDir);
        if (c.fDirExists) std::filesystem::create_directories(dir);
        AddPlayer(dir, c.playerProg, "", "*.WAV;");
    }
    const std::string path = c.fCreate ? Song(c.song) : MusicDir() + "/" + c.song;
    if (c.fNamesake) tdtest::WriteFile(std::filesystem::current_path().string() + "/" + c.song, "");
    const std::string badEntry = c.fBare ? std::string("\"") + c.song : Entry(path);
    Send(QCMD_ADD, badEntry.c_str());
    Send(QCMD_ADD, Entry(Song("a.mp3")).c_str());
    RunSteps("launch");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, Replaced(c.text, "$PLAYERS", tdtest::ScratchDir()));
    EXPECT_EQ(g_boxes[0].caption, c.caption);
    EXPECT_EQ(g_boxes[0].style, static_cast<ULONG>(MB_OK | MB_MOVEABLE));
    // Nothing shows the song as playing while its box waits.
    EXPECT_EQ(g_boxes[0].display, "STOPPED");
    EXPECT_EQ(g_boxes[0].runs, 0u) << "the queue went on while the box was up";
    EXPECT_EQ(g_display, (std::vector<std::string>{"QUETOT 1", "QUECUR 1", "QUETOT 2", c.display, "STOPPED",
                                                   "QUETOT 2", "QUECUR 2", "SONG a.mp3 / fp"}));
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].args, std::vector<std::string>{Song("a.mp3")});
}

INSTANTIATE_TEST_SUITE_P(Launcher, FailureTest, ::testing::ValuesIn(kFailures), CaseName<FailureCase>);

// A player that fails at once is reported with what it wrote, which goes to
// the players' log and not to Tunedeck's terminal; the queue goes on after
// the box. A player ended by Stop is not a failure.
TEST_F(PlayingTest, APlayerThatFailsAtOnceIsReportedWithItsLastLines) {
    const std::string log = std::string(std::getenv("HOME")) + "/.local/state/tunedeck/players.log";
    SetPlayerSwitch("FAKE_PLAYER_SAY", "cannot open the audio device");
    SetPlayerSwitch("FAKE_PLAYER_EXIT", "2");
    SetPlayerSwitch("FAKE_PLAYER_MS", "0");
    // The next song starts once the box is answered: its player plays on.
    g_onBox = [] {
        ClearPlayerSwitch("FAKE_PLAYER_EXIT");
        SetPlayerSwitch("FAKE_PLAYER_MS", "60000");
    };
    RunSteps("add a; add b; launch");
    ASSERT_TRUE(PumpUntil([] { return Runs().size() == 2; }));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(g_boxes.size(), 1u);
    const std::string& text = g_boxes[0].text;
    EXPECT_EQ(text.rfind("The player ended with an error!\nfp stopped after 0.", 0), 0u) << text;
    EXPECT_NE(text.find(" s with exit status 2.\nWhat it wrote last:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot open the audio device (on standard output)\ncannot open the audio device\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\nAll it wrote is in " + log + "."), std::string::npos) << text;
    EXPECT_EQ(g_boxes[0].caption, ERROR);
    EXPECT_EQ(g_boxes[0].runs, 1u) << "the queue went on while the box was up";
    // Each song's output follows a line that names the time, the player and
    // the song; the box quotes only what the player wrote.
    const std::string written = tdtest::ReadFile(log);
    const size_t mark = written.find(" fp: " + Song("a.mp3") + "\ncannot open the audio device");
    ASSERT_NE(mark, std::string::npos) << written;
    const size_t lineStart =
        written.rfind('\n', mark) == std::string::npos ? 0 : written.rfind('\n', mark) + 1;
    // "==== 2027-01-02 18:04:26": 9 stands for a digit.
    const std::string shape = "==== 9999-99-99 99:99:99";
    const std::string start = written.substr(lineStart, mark - lineStart);
    bool fShaped = start.size() == shape.size();
    for (size_t i = 0; fShaped && i < shape.size(); ++i) {
        fShaped = shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(start[i])) != 0 : start[i] == shape[i];
    }
    EXPECT_TRUE(fShaped) << written;
    EXPECT_EQ(text.find("===="), std::string::npos) << text;

    // Stop ends the second player (exit 128 + SIGTERM): no box.
    RunSteps("stop");
    ASSERT_TRUE(PumpUntil([] { return !Runs()[1].stopHow.empty(); }));
    EXPECT_EQ(g_boxes.size(), 1u);
    ClearPlayerSwitch("FAKE_PLAYER_SAY");
}

// A song's name cannot break the mark's line.
TEST(PlayerLog, TheMarkIsOneLine) {
    const std::time_t when = std::time(nullptr);
    std::tm local{};
    localtime_r(&when, &local);
    char szTime[32];
    std::strftime(szTime, sizeof szTime, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_EQ(PlayerLogMark(when, "mpv", "/music/two\nlines \\ one.mp3"),
              "==== " + std::string(szTime) + " mpv: /music/two\\nlines \\\\ one.mp3\n");
}

// A player that fails at once on every song (a broken sound output) gets
// its box for the first song; when it fails again on the next, the queue
// stops there with one box that names the player and what to check, and
// no further song starts. After Play, a failure has its own box again.
TEST_F(PlayingTest, APlayerThatFailsOnEverySongStopsTheQueueWithOneBox) {
    SetPlayerSwitch("FAKE_PLAYER_EXIT", "2");
    SetPlayerSwitch("FAKE_PLAYER_MS", "0");
    const int reportsBefore = g_reports;
    const auto reported = [&](int n) { return g_reports - reportsBefore == n; };
    RunSteps("add a; add b; add c; add d");
    ASSERT_TRUE(PumpUntil([&] { return g_boxes.size() == 2 && reported(2); }))
        << g_boxes.size() << " boxes, " << g_reports - reportsBefore << " reports, " << StateText();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(g_boxes[0].text.rfind("The player ended with an error!\nfp stopped after 0.", 0), 0u)
        << g_boxes[0].text;
    const std::string& text = g_boxes[1].text;
    EXPECT_EQ(text.rfind("The player ended with an error again!\nfp stopped after 0.", 0), 0u) << text;
    EXPECT_NE(text.find("It failed on the song before too, so Tunedeck stopped the queue."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Check its parameters on the Players page"), std::string::npos) << text;
    EXPECT_EQ(g_boxes[1].caption, ERROR);
    // Both reports are in and the queue stands: no launcher runs, so
    // nothing more starts.
    EXPECT_EQ(Runs().size(), 2u);
    EXPECT_EQ(StateText(), "STOPPED 2/4 [a b c d] cur=b");

    RunSteps("play");
    ASSERT_TRUE(PumpUntil([&] { return g_boxes.size() == 4 && reported(4); }))
        << g_boxes.size() << " boxes, " << g_reports - reportsBefore << " reports, " << StateText();
    EXPECT_EQ(g_boxes[2].text.rfind("The player ended with an error!\n", 0), 0u) << g_boxes[2].text;
    EXPECT_EQ(g_boxes[3].text.rfind("The player ended with an error again!\n", 0), 0u) << g_boxes[3].text;
    EXPECT_EQ(StateText(), "STOPPED 3/4 [a b c d] cur=c");
    ClearPlayerSwitch("FAKE_PLAYER_EXIT");
    SetPlayerSwitch("FAKE_PLAYER_MS", "60000");
}

// The log keeps one older file: a log past its cap is moved aside at the
// next start.
TEST_F(PlayingTest, APlayersLogPastItsCapIsMovedAside) {
    const std::string log = std::string(std::getenv("HOME")) + "/.local/state/tunedeck/players.log";
    const std::string old(1024 * 1024 + 1, 'x');
    tdtest::WriteFile(log, old);
    SetPlayerSwitch("FAKE_PLAYER_SAY", "fresh");
    SetPlayerSwitch("FAKE_PLAYER_MS", "0");
    RunSteps("add a; launch");
    ASSERT_TRUE(PumpUntil([] { return !Runs().empty() && !Runs()[0].stopHow.empty(); }));
    ClearPlayerSwitch("FAKE_PLAYER_SAY");
    EXPECT_EQ(tdtest::ReadFile(log + ".1"), old);
    EXPECT_TRUE(PumpUntil([&] { return tdtest::ReadFile(log).find("fresh\n") != std::string::npos; }));
    EXPECT_EQ(tdtest::ReadFile(log).find(old.substr(0, 100)), std::string::npos) << "the old log stayed";
    EXPECT_LT(tdtest::ReadFile(log).size(), 1024u);
}

TEST_F(PlayingTest, ASongInADirectoryNamedWithASemicolonIsFound) {
    const std::string path = tdtest::WriteFile(MusicDir() + "/live; 1999/a.mp3", "");
    Send(QCMD_ADD, Entry(path).c_str());
    RunSteps("launch");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(Runs().back().args, std::vector<std::string>{path});
}

TEST_F(PlayingTest, AHeldTerminationQueueShowsABoxThenTheQueueGoesOn) {
    HQUEUE hq = NULLHANDLE;
    ASSERT_EQ(DosCreateQueue(&hq, QUE_FIFO, TD_TERM_QUEUE), static_cast<APIRET>(NO_ERROR));
    g_onBox = [&] { DosCloseQueue(hq); };
    RunSteps("add a; add b; launch");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text,
              "Can't wait for the player!\nIts termination queue could not be made. Close Tunedeck and start it "
              "again.");
    EXPECT_EQ(g_boxes[0].caption, ERROR);
    EXPECT_EQ(g_boxes[0].display, "STOPPED");
    EXPECT_EQ(g_boxes[0].runs, 0u);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].args, std::vector<std::string>{Song("b.mp3")});
}

TEST_F(PlayingTest, ALauncherThatCannotBeMadeLeavesTheSongStoppedAndCurrent) {
    PlatTestFailNextThread();
    RunSteps("add a");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text,
              "Can't start the song!\nNo thread could be made for its player. Close some programs, then press "
              "Play.");
    EXPECT_EQ(g_boxes[0].caption, ERROR);
    EXPECT_EQ(g_boxes[0].style, static_cast<ULONG>(MB_OK | MB_MOVEABLE));
    EXPECT_EQ(g_display, (std::vector<std::string>{"QUETOT 1", "QUECUR 1", "STOPPED", "SONG a.mp3 / -"}));
    EXPECT_EQ(StateText(), "STOPPED 1/1 [a] cur=a");

    g_display.clear();
    RunSteps("play; launch");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(g_display, (std::vector<std::string>{"QUETOT 1", "QUECUR 1", "SONG a.mp3 / fp"}));
    EXPECT_EQ(StateText(), "PLAYING 1/1 [a] cur=a");
}

}  // namespace
}  // namespace playing
