// Songs really played through the fake player: what a player gets (program,
// arguments, directory), which player a song finds, how Stop, Next and
// Previous end a session, and whole runs of a queue.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "player/session_stop.h"
#include "queue/controller.h"
#include "settings/settings.h"
#include "tests/playing/playing_fixture.h"

namespace playing {
namespace {

// The running process's argument vector, argv[0] included.
std::vector<std::string> CommandLineOf(long pid) {
    // The kernel keeps the arguments in this file one after another, each ended by a zero byte.
    // "fp\0-q\0" is read as "fp" (start 0, end 2) and "-q" (start 3, end 5), then start becomes 6,
    // the size, and the loop ends. An empty argument stays in the result as an empty string; an
    // empty file gives an empty vector.
    const std::string raw = tdtest::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (size_t start = 0; start < raw.size();) {
        const size_t end = raw.find('\0', start);
        args.push_back(raw.substr(start, end - start));
        // Without a closing zero the last piece runs to the end of the text, and start is set to
        // the size because npos + 1 would wrap to 0 and loop forever.
        start = end == std::string::npos ? raw.size() : end + 1;
    }
    return args;
}

// Picks the song messages out of g_display in the order they were recorded. "SONG idle" passes the
// filter too, so a comparison with the result also shows whether the queue ran out.
std::vector<std::string> SongsShown() {
    std::vector<std::string> songs;
    for (const std::string& text : g_display) {
        if (text.rfind("SONG ", 0) == 0) songs.push_back(text);
    }
    return songs;
}

// The arguments of one AddPlayer call. The order of a case's records matters, because the first
// one that lists the song's extension has to win.
struct PlayerSpec {
    const char* dir;  // in the scratch directory
    const char* prog;
    const char* params;
    const char* extensions;
};

// One song and the player list it is started against, with what the started process must report
// about itself.
struct StartCase {
    const char* name;
    std::vector<PlayerSpec> players;
    const char* song;  // a file of the music directory
    size_t chosen;     // index of the player that must play it
    std::vector<std::string> args;  // what the player gets, "$SONG" standing for the song's path
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Expected argument lists, written by hand. With "--input=%f --volume=50%% %d" the path goes
// inside the first word, "%%" turns into one percent sign and the unknown "%d" stays; since "%f"
// has placed the song, no path is added at the end. In the cases with chosen = 1 the record before
// it lists another extension, so taking simply the first player would fail.
const std::vector<StartCase> kStartCases = {
    {"ParametersSplitAtBlanksThenThePathWhole",
     {{"player dir", "fp", "--no-video --really-quiet", "*.MP3;"}}, "My Song.mp3", 0,
     {"--no-video", "--really-quiet", "$SONG"}},
    {"AnOpenQuoteInTheParametersEndsWithThem", {{"player dir", "fp", "--title \"x y", "*.MP3;"}}, "My Song.mp3",
     0, {"--title", "x y", "$SONG"}},
    {"ASongWhoseNameHoldsAQuotePlays", {{"player dir", "fp", "-q", "*.FLAC;"}}, "Blue Monday (12\" Version).flac",
     0, {"-q", "$SONG"}},
    {"QuotesAndOptionsInTheNameStayInThePath", {{"player dir", "fp", "", "*.MP3;"}},
     "x\" --script=evil.lua \"y.mp3", 0, {"$SONG"}},
    {"PercentFStandsForTheSong", {{"player dir", "fp", "%f --title \"a b\"", "*.MP3;"}}, "My Song.mp3", 0,
     {"$SONG", "--title", "a b"}},
    {"PercentFInsideAWordAndPercentSigns", {{"player dir", "fp", "--input=%f --volume=50%% %d", "*.FLAC;"}},
     "Blue Monday (12\" Version).flac", 0, {"--input=$SONG", "--volume=50%", "%d"}},
    {"WithoutParametersOnlyThePath", {{"player dir", "fp", "", "*.MP3;"}}, "a.mp3", 0, {"$SONG"}},
    {"ProgramAndDirectoryWithBlanks", {{"my players/the player", "my player", "-q", "*.MP3;"}}, "a.mp3", 0,
     {"-q", "$SONG"}},
    {"APlayerFolderWithAQuote", {{"the \"best\" players", "fp", "", "*.MP3;"}}, "a.mp3", 0, {"$SONG"}},
    {"TwoPlayersHoldTheExtensionTheFirstWins",
     {{"first player", "fp", "--first", "*.WAV;*.MP3;"}, {"second player", "fp", "--second", "*.MP3;"}}, "a.mp3",
     0, {"--first", "$SONG"}},
    {"TheFirstPlayerThatListsItWins",
     {{"wav player", "fp", "", "*.WAV;"}, {"mp3 player", "fp", "", "*.OGG;*.MP3;"}}, "a.mp3", 1, {"$SONG"}},
    {"UpperCaseSongFindsTheSamePlayerAndKeepsItsCase",
     {{"wav player", "fp", "", "*.WAV;"}, {"mp3 player", "fp", "", "*.OGG;*.MP3;"}}, "SONG.MP3", 1, {"$SONG"}},
    {"LowerCaseSongFindsThatPlayer",
     {{"wav player", "fp", "", "*.WAV;"}, {"mp3 player", "fp", "", "*.OGG;*.MP3;"}}, "song.mp3", 1, {"$SONG"}},
    {"AShorterExtensionMatchesALongerListedOne",
     {{"wav player", "fp", "", "*.WAV;"}, {"mp3 player", "fp", "", "*.MP3;"}}, "song.mp", 1, {"$SONG"}},
    {"TheLastDotDecides",
     {{"wav player", "fp", "", "*.WAV;"}, {"mp3 player", "fp", "", "*.MP3;"}}, "live.mp3.wav", 0, {"$SONG"}},
};

class StartTest : public PlayingTest, public ::testing::WithParamInterface<StartCase> {};

// Queues one song and compares what the fake player logged about its arguments and folder with the
// case, then looks at the live process and at the display for the program's name.
TEST_P(StartTest, ThePlayerGetsItsProgramArgumentsAndDirectory) {
    const StartCase& c = GetParam();
    // The fixture's own "fp" also plays *.MP3 and stands first in the list, so it would win over
    // the players of the case.
    ClearPlayers();
    for (const PlayerSpec& p : c.players) {
        AddPlayer(InstallFakePlayer(tdtest::Scratch(p.dir), p.prog), p.prog, p.params, p.extensions);
    }
    const std::string path = Song(c.song);
    // Sent as a command of its own and not as an "add" step, so that blanks and quotes in the name
    // reach the queue unchanged behind the one leading quote of Entry.
    Send(QCMD_ADD, Entry(path).c_str());
    RunSteps("launch");
    // A fatal assertion inside RunSteps returns only from that helper. Without this check the test
    // would go on and index runs that may not exist.
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    const PlayerSpec& chosen = c.players[c.chosen];
    const std::string dir = tdtest::Scratch(chosen.dir);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        // Only the five characters of the placeholder are replaced, so "--input=$SONG" becomes
        // "--input=" followed by the path.
        if (const size_t at = arg.find("$SONG"); at != std::string::npos) arg.replace(at, 5, path);
    }
    EXPECT_EQ(runs[0].args, args);
    EXPECT_EQ(runs[0].cwd, dir);
    // Has to be read while the player still runs: once a process has ended, /proc no longer gives
    // its arguments.
    const std::vector<std::string> commandLine = CommandLineOf(runs[0].pid);
    ASSERT_FALSE(commandLine.empty());
    EXPECT_EQ(commandLine[0], dir + "/" + chosen.prog);
    EXPECT_EQ(SongsShown(), std::vector<std::string>{std::string("SONG ") + c.song + " / " + chosen.prog});
}

INSTANTIATE_TEST_SUITE_P(Players, StartTest, ::testing::ValuesIn(kStartCases), CaseName<StartCase>);

// The player runs in its own directory, so it gets the file found in the
// current directory by its full path.
TEST_F(PlayingTest, ABareFileNameIsFoundInTheCurrentDirectory) {
    const std::string path = std::filesystem::current_path().string() + "/bare song.mp3";
    tdtest::WriteFile(path, "");
    // The entry has the leading quote but no directory, unlike what Entry(Song(...)) makes.
    Send(QCMD_ADD, "\"bare song.mp3");
    RunSteps("launch");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Runs().back().args, std::vector<std::string>{path});
    EXPECT_EQ(SongsShown(), std::vector<std::string>{"SONG bare song.mp3 / fp"});
}

// Every folder the process had as its current one, read over and over on
// a thread of its own from construction until Stop.
class FolderWatcher {
public:
    // The thread notes a folder only when it is not in seen_ yet, so a process that stays where it
    // is leaves a list of one, however many times it was read.
    FolderWatcher()
        : thread_([this] {
              while (!done_) {
                  // The overload with an error code does not throw; an exception leaving the
                  // thread would end the whole test program. A failed read gives an empty path,
                  // which is noted like a folder and makes the comparison fail.
                  std::error_code ec;
                  const std::string now = std::filesystem::current_path(ec).string();
                  std::lock_guard<std::mutex> lock(mutex_);
                  if (std::find(seen_.begin(), seen_.end(), now) == seen_.end()) seen_.push_back(now);
                  std::this_thread::yield();
              }
          }) {}
    // Needed when an assertion leaves the test early: destroying a thread that is still joinable
    // calls std::terminate.
    ~FolderWatcher() { Stop(); }
    // May be called again, as the destructor does after the test's own call; joinable() keeps the
    // second call from joining twice.
    std::vector<std::string> Stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<std::string> seen_;
    // Must stay the last member. Members are built in the order of declaration, and the thread
    // uses the other three as soon as it starts.
    std::thread thread_;
};

// Each player runs in its own folder; the process's current folder, which
// every thread shares, never moves for it.
TEST_F(PlayingTest, PlayersRunInTheirFolderAndTheProgramsFolderStays) {
    const std::string otherDir = tdtest::Scratch("wav player");
    // Joins the fixture's MP3 player in the list, so the three songs switch from one folder to the
    // other and back.
    AddPlayer(InstallFakePlayer(otherDir, "fp"), "fp", "", "*.WAV;");
    const std::string folder = std::filesystem::current_path().string();
    // With this switch the players end by themselves, so the queue runs through without "end"
    // steps.
    SetPlayerSwitch("FAKE_PLAYER_MS", "0");
    const int reports = g_reports;
    FolderWatcher watcher;
    RunSteps("add a; add b.wav; add c");
    // The third report alone is not enough; the queue must also have become empty before the
    // watcher is stopped and the runs are read.
    ASSERT_TRUE(PumpUntil([&] { return g_reports == reports + 3 && Status == QSTAT_EMPTY; }));
    EXPECT_EQ(watcher.Stop(), std::vector<std::string>{folder});

    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].cwd, PlayerDir());
    EXPECT_EQ(runs[1].cwd, otherDir);
    EXPECT_EQ(runs[2].cwd, PlayerDir());
}

// A command given while a song plays, and the song that has to come after it.
struct EndCase {
    const char* name;
    const char* setup;   // leaves a song playing
    ULONG cmd;
    const char* follows;  // the song that starts after the report, or null
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Previous needs a longer setup: a is played to its end and reported so that b is the running song
// and there is one to go back to.
const std::vector<EndCase> kEndCases = {
    {"Stop", "add a; add b; launch", QCMD_STOP, nullptr},
    {"Next", "add a; add b; launch", QCMD_NEXT, "b.mp3"},
    {"Previous", "add a; add b; launch; end; report; launch", QCMD_PREV, "a.mp3"},
};

class EndTest : public PlayingTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, EndsTheSessionAndTheNextSongStartsOnlyAfterTheReport) {
    const EndCase& c = GetParam();
    RunSteps(c.setup);
    ASSERT_FALSE(HasFatalFailure());
    // The running song is the last run so far, at index runsBefore - 1. For Previous that is index
    // 1, the run of b.
    const size_t runsBefore = Runs().size();
    const int reportsBefore = g_reports;

    Send(c.cmd);
    ASSERT_TRUE(PumpUntil([&] { return g_reports > reportsBefore; }));
    ASSERT_GE(Runs().size(), runsBefore);
    // "term" tells a player that was made to end from one whose song was over, which logs "done".
    EXPECT_EQ(Runs()[runsBefore - 1].stopHow, "term") << "the session was not ended";
    if (c.follows) {
        // Copied before the next launch, because the handling of any later report overwrites the
        // global.
        const long long reportNs = g_lastReportNs;
        RunSteps("launch");
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<tdtest::FakePlayerRun> runs = Runs();
        ASSERT_EQ(runs.size(), runsBefore + 1);
        EXPECT_GT(runs.back().startNs, reportNs);
        EXPECT_EQ(std::filesystem::path(runs.back().args.back()).filename(), c.follows);
    } else {
        // Nothing starts by itself: the next start is Play's, of the same song.
        RunSteps("play; launch");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Runs().size(), runsBefore + 1);
        EXPECT_EQ(Runs().back().args.back(), Song("a.mp3"));
    }
    // The following song is still playing here, so the one extra report belongs to the song that
    // the command ended.
    EXPECT_EQ(g_reports, reportsBefore + 1) << "the ended song was reported more than once";
}

INSTANTIATE_TEST_SUITE_P(Commands, EndTest, ::testing::ValuesIn(kEndCases), CaseName<EndCase>);

TEST_F(PlayingTest, AStopWhileThePlayerIsStillStartingEndsIt) {
    // The display's song comes from the launcher just before it starts the
    // session; a Stop handled right then must still end that session.
    bool fStopped = false;
    // Runs on the main thread while the display's message is being handled, so the Stop is sent at
    // exactly that point. The flag is set before Send, so a message recorded during it cannot send
    // a second Stop.
    g_onDisplay = [&](const std::string& text) {
        if (!fStopped && text == "SONG a.mp3 / fp") {
            fStopped = true;
            Send(QCMD_STOP);
        }
    };
    const int launches = g_launches, reports = g_reports;
    // A changed pidSession is the proof that a session was begun. The log cannot give it, since it
    // may be empty here.
    const ULONG sessionBefore = pidSession;
    RunSteps("add a");
    ASSERT_TRUE(PumpUntil([&] { return g_launches == launches + 1 && g_reports == reports + 1; }))
        << "the player went on playing";
    ASSERT_TRUE(fStopped);
    EXPECT_NE(pidSession, sessionBefore) << "no session was started";
    // Ended so early, the player may not have got to write its log.
    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_LE(runs.size(), 1u);
    if (!runs.empty()) {
        EXPECT_EQ(runs[0].stopHow, "term");
    }
    // Stop leaves the song in the queue as the current one.
    EXPECT_EQ(StateText(), "STOPPED 1/1 [a] cur=a");
}

TEST_F(PlayingTest, AWholeQueuePlaysOneSongAfterTheOther) {
    SetPlayerSwitch("FAKE_PLAYER_MS", "100");
    const int reports = g_reports;
    RunSteps("add a; add b; add c");
    ASSERT_TRUE(PumpUntil([&] { return g_reports == reports + 3 && Status == QSTAT_EMPTY; }));

    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    const char* const songs[] = {"a.mp3", "b.mp3", "c.mp3"};
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(songs[i]);
        EXPECT_EQ(runs[i].args, std::vector<std::string>{Song(songs[i])});
        EXPECT_EQ(runs[i].stopHow, "done");
        if (i > 0) {
            EXPECT_GT(runs[i].startNs, runs[i - 1].stopNs) << "two players at once";
        }
    }
    EXPECT_EQ(SongsShown(), (std::vector<std::string>{"SONG a.mp3 / fp", "SONG b.mp3 / fp", "SONG c.mp3 / fp",
                                                      "SONG idle"}));
    ASSERT_GE(g_display.size(), 3u);
    // The size check above keeps end() - 3 inside the vector. The idle texts must come before the
    // two zero counts.
    EXPECT_EQ(std::vector<std::string>(g_display.end() - 3, g_display.end()),
              (std::vector<std::string>{"SONG idle", "QUECUR 0", "QUETOT 0"}));
    EXPECT_EQ(StateText(), "EMPTY 0/0 [] cur=-");
}

TEST_F(PlayingTest, AWholeQueueWithStopPlayAndNextInTheMiddle) {
    const int reports = g_reports;
    // After the Next the songs end as if they were over.
    RunSteps("add a; add b; add c; launch; stop; play; launch; next; launch; end; report; launch; end");
    ASSERT_FALSE(HasFatalFailure());
    // The four reports are a stopped, a left by Next, b ended and c ended. The count was taken
    // before the first step, so the "report" step in the middle is included.
    ASSERT_TRUE(PumpUntil([&] { return g_reports == reports + 4 && Status == QSTAT_EMPTY; }));

    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    const char* const songs[] = {"a.mp3", "a.mp3", "b.mp3", "c.mp3"};
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].args, std::vector<std::string>{Song(songs[i])});
        // The runs end in different ways here, so only the fact that each one logged its end is
        // checked.
        EXPECT_NE(runs[i].stopNs, 0);
        if (i > 0) {
            EXPECT_GT(runs[i].startNs, runs[i - 1].stopNs) << "two players at once";
        }
    }
    EXPECT_EQ(SongsShown(), (std::vector<std::string>{"SONG a.mp3 / fp", "SONG a.mp3 / fp", "SONG b.mp3 / fp",
                                                      "SONG c.mp3 / fp", "SONG idle"}));
    EXPECT_EQ(StateText(), "EMPTY 0/0 [] cur=-");
}

}  // namespace
}  // namespace playing
