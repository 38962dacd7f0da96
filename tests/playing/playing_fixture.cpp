/*
 * Drives the queue controller and its launchers from short text scripts and records what reaches
 * the display, the message boxes and the fake player's log. A script is cut into steps, which
 * reach the controller through a message to a test main window or by a direct call; launchers
 * answer with messages to the same window, and a test display turns its messages into lines of
 * text. The records are globals shared by the window procedures and the tests, most of them reset
 * before each test. The windows must exist before the first test runs, and waiting must keep
 * dispatching messages, or no launcher's report would be handled.
 */
#include "tests/playing/playing_fixture.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/globals.h"
#include "player/adopted_song.h"
#include "player/launcher.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/support/testing.h"
#include "tests/support/window_driver.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"
#include "ui/main/queue_display.h"

namespace playing {

std::vector<std::string> g_display;
// Counts the songs shown outside controller calls; it runs on from test to test, so a test
// compares it with a value saved earlier.
int g_launches = 0;
// SetUp leaves this alone because TearDown compares it with the number of launcher threads
// started; a test that wants its own count takes a difference.
int g_reports = 0;
// The songs that launchers named with their player, in order: a launcher
// does so once its player runs. The players that earlier "launch" steps saw
// start, and how many of those songs they took: a new player may be in the
// log before its step begins.
std::vector<std::string> g_launcherSongs;
size_t g_runsLaunched = 0;
// One past the last entry of g_launcherSongs that a "launch" step matched, so the same song played
// twice needs a second entry.
size_t g_launcherSongsSeen = 0;
long long g_lastReportNs = 0;
// Called after the line has been added to g_display, so the hook finds its own line at the end.
std::function<void(const std::string&)> g_onDisplay;
std::vector<Box> g_boxes;
// Called once the box is in g_boxes. It may capture a test's locals by reference, so it must not
// outlive the test body; TearDown drops it.
std::function<void()> g_onBox;

namespace {

HWND g_hwndMain = NULLHANDLE;
// Depth of controller calls made by the main window: a song that reaches
// the display outside them was sent by a launcher.
int g_controllerDepth = 0;
// A new path for each test, so Runs() starts out empty every time.
std::string g_logPath;

// Counts on the monotonic clock, which setting the system time does not move: 2 s and 5 ns give
// 2000000005.
long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Messages with a case here become one line each in g_display; the others go to the default
// procedure and leave no trace.
MRESULT fnTestDisplay(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string text;
    switch (msg) {
        case WM_IZ_SETSONG:
            // The display is given the song's path; it is recorded by the
            // file name that the display shows while nothing more is known.
            if (g_controllerDepth == 0) ++g_launches;
            // A null player is written as "-", as in "SONG a.mp3 / -", and a null path gives "SONG
            // idle" whatever the player.
            text = mp1 ? "SONG " + std::string(FNOnly(static_cast<const char*>(mp1))) + " / " +
                             (mp2 ? static_cast<const char*>(mp2) : "-")
                       : "SONG idle";
            // Only a song that comes with its player counts here, since the "launch" step takes an
            // entry as a sign that the player runs.
            if (g_controllerDepth == 0 && mp1 && mp2)
                g_launcherSongs.push_back(FNOnly(static_cast<const char*>(mp1)));
            break;
        case WM_IZ_SETQUECUR:
            text = "QUECUR " + std::to_string(SHORT1FROMMP(mp1));
            break;
        case WM_IZ_SETQUETOT:
            text = "QUETOT " + std::to_string(SHORT1FROMMP(mp1));
            break;
        case WM_IZ_STOPPED:
            text = "STOPPED";
            break;
        case WM_IZ_PAUSED:
            text = "PAUSED " + std::to_string(LONGFROMMP(mp1));
            break;
        case WM_IZ_SETMODES: {
            // The names are added in a fixed order, so shuffle with repeat-one always reads "MODES
            // shuffle repeat-one"; no flag at all gives "MODES -".
            const ULONG fl = static_cast<ULONG>(LONGFROMMP(mp1));
            text = "MODES";
            if (fl & IZ_MODE_SHUFFLE) text += " shuffle";
            if (fl & IZ_MODE_REPEAT_ALL) text += " repeat-all";
            if (fl & IZ_MODE_REPEAT_ONE) text += " repeat-one";
            if (fl & IZ_MODE_STOP_AFTER) text += " stop-after";
            if (fl == 0) text += " -";
            break;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    g_display.push_back(text);
    if (g_onDisplay) g_onDisplay(text);
    return 0;
}

MRESULT fnTestMain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_QUEUECMD:
            // A counter and not a flag: if a further message is handled during the call, the outer
            // call still counts once the inner one has returned.
            ++g_controllerDepth;
            LoadSongList(hwnd, static_cast<const char*>(mp1), LONGFROMMP(mp2));
            --g_controllerDepth;
            return 0;
        case WM_SONGPLAYER:
            // The depth is left as it is, so that the song this puts on the display counts as the
            // launcher's.
            ShowSongPlayer(hwnd, static_cast<const char*>(mp1), static_cast<const char*>(mp2));
            return 0;
        case WM_SONGDONE:
            // Counted and timed before the controller acts on it, so a display or box hook that
            // runs during the call already sees this report.
            ++g_reports;
            g_lastReportNs = MonotonicNs();
            ++g_controllerDepth;
            LoadSongList(hwnd, static_cast<const char*>(mp1), QCMD_ENDED);
            --g_controllerDepth;
            return 0;
        case WM_SONGHELD:
            ++g_controllerDepth;
            LoadSongList(hwnd, nullptr, QCMD_HELD);
            --g_controllerDepth;
            return 0;
        case WM_PLAYERFAILING:
            ++g_controllerDepth;
            // A failing player is turned into an ordinary Stop, made as a controller call.
            LoadSongList(hwnd, nullptr, QCMD_STOP);
            --g_controllerDepth;
            return 0;
        case WM_TIMER:
            return 0;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Every box is answered with OK once recorded with what was going on then.
void AnswerBoxes() {
    // The qualifier is needed: without it the function would call itself.
    tdtest::AnswerBoxes();
    tdtest::MessageBoxes& boxes = tdtest::Boxes();
    boxes.whenNoneLeft = [](ULONG) { return ULONG(MBID_OK); };
    boxes.onShow = [] {
        const tdtest::ShownBox& box = tdtest::Boxes().shown.back();
        // Keeps the last display line, or an empty string if there is none, and the number of
        // players started so far. A test that finds runs at 0 knows that no player started before
        // the box.
        g_boxes.push_back({box.text, box.caption, box.style, g_display.empty() ? "" : g_display.back(), Runs().size()});
        if (g_onBox) g_onBox();
    };
}

void CreateWindows(bool fPresented) {
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "TestMain", fnTestMain, 0, 0);
    WinRegisterClass(hab, "TestDisplay", fnTestDisplay, 0, 0);
    // The main window comes first because the display is made as its child.
    g_hwndMain = WinCreateWindow(fPresented ? HWND_DESKTOP : HWND_OBJECT, "TestMain", "", 0, 0, 0, 335, 110,
                                 NULLHANDLE, HWND_TOP, DLG_MAIN, nullptr, nullptr);
    WinCreateWindow(g_hwndMain, "TestDisplay", "", 0, 6, 42, 313, 62, g_hwndMain, HWND_TOP, ID_INFOZONE, nullptr,
                    nullptr);
    // Wakes the loop so that PumpUntil sees conditions no message announces.
    WinStartTimer(hab, g_hwndMain, 1, 10);
    SetQueueView(&DisplayView);
    AnswerBoxes();
}

// Cuts at the last dot, so "a.b.mp3" gives "a.b" and a name without a dot stays whole. An entry
// queued without a directory can still have its opening quote in front, which is dropped.
std::string Stem(const LIST_DATA* pSong) {
    std::string name = FNOnly(pSong->pszFile);
    if (!name.empty() && name[0] == '"') name.erase(0, 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Runs of blanks count as one and leading blanks vanish, so " add b" after a semicolon reads as
// "add" and "b". A song whose name holds a blank cannot be written in a step.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A failed ASSERT leaves only this function, so the caller has to look for the failure itself. An
// empty step is passed over, and a verb with the wrong number of words can end up as an unknown
// step.
void RunStep(const std::string& step) {
    SCOPED_TRACE("step \"" + step + "\"");
    const std::vector<std::string> words = Words(step);
    if (words.empty()) return;
    const std::string& verb = words[0];
    if (verb == "add" && words.size() == 2) {
        // A name without a dot is taken as an MP3: "add a" queues a.mp3, while "add a.ogg" stays
        // as written.
        const std::string name = words[1].find('.') == std::string::npos ? words[1] + ".mp3" : words[1];
        Send(QCMD_ADD, Entry(Song(name)).c_str());
    } else if (verb == "addall" || verb == "setqueue") {
        // "addall a b c" queues the songs as one addition; "setqueue N a b"
        // makes them the queue with the N-th (from 0; -1 none) current.
        const size_t first = verb == "setqueue" ? 2 : 1;
        std::vector<std::string> entries;
        for (size_t i = first; i < words.size(); ++i) {
            const bool fBare = words[i].find('.') == std::string::npos;
            entries.push_back(Entry(Song(fBare ? words[i] + ".mp3" : words[i])));
        }
        // Stands before the depth is raised, because a failed ASSERT returns at once and would
        // leave it raised. It also makes sure that "setqueue" has its number in words[1].
        ASSERT_GE(words.size(), first);
        // Called as the main window calls them, so that their songs count
        // as the controller's.
        ++g_controllerDepth;
        if (verb == "addall") {
            AddSongs(MainWindow(), entries);
        } else {
            SetQueue(MainWindow(), entries, std::stoi(words[1]));
        }
        --g_controllerDepth;
    } else if (verb == "move" || verb == "remove" || verb == "playat" || verb == "addat") {
        // The queue window's operations: "move F C B" moves C songs from
        // position F (from 0) before position B; "remove F C"; "playat I";
        // "addat B a b" queues the songs before position B.
        std::vector<LONG> numbers;
        std::vector<std::string> entries;
        for (size_t i = 1; i < words.size(); ++i) {
            // A word that begins with a digit or a minus is a number, so "addat 1 a b" gives one
            // number and two songs; a song named here must not begin that way.
            if (std::isdigit(static_cast<unsigned char>(words[i][0])) || words[i][0] == '-') {
                numbers.push_back(std::stol(words[i]));
            } else {
                entries.push_back(Entry(Song(words[i].find('.') == std::string::npos ? words[i] + ".mp3" : words[i])));
            }
        }
        const size_t cNumbers = verb == "move" ? 3 : verb == "remove" ? 2 : 1;
        // The calls below index numbers without a further check, so the count must be exact; a
        // failure here also returns before the depth changes.
        ASSERT_EQ(numbers.size(), cNumbers) << step;
        ++g_controllerDepth;
        if (verb == "move") {
            MoveSongs(MainWindow(), numbers[0], numbers[1], numbers[2]);
        } else if (verb == "remove") {
            RemoveSongs(MainWindow(), numbers[0], numbers[1]);
        } else if (verb == "playat") {
            PlaySongAt(MainWindow(), numbers[0]);
        } else {
            AddSongsAt(MainWindow(), entries, numbers[0]);
        }
        --g_controllerDepth;
    } else if (verb == "addnull") {
        Send(QCMD_ADD, nullptr);
    } else if (verb == "stop") {
        Send(QCMD_STOP);
    } else if (verb == "next") {
        Send(QCMD_NEXT);
    } else if (verb == "prev") {
        Send(QCMD_PREV);
    } else if (verb == "play") {
        Send(QCMD_PLAY);
    } else if (verb == "pause") {
        Send(QCMD_PAUSE);
    } else if (verb == "shuffle" && words.size() == 2) {
        // A word other than "on" or "off" toggles.
        Send(words[1] == "on" ? QCMD_SHUFFLE_ON : words[1] == "off" ? QCMD_SHUFFLE_OFF : QCMD_SHUFFLE_TOGGLE);
    } else if (verb == "repeat" && words.size() == 2) {
        Send(words[1] == "off"   ? QCMD_REPEAT_OFF
             : words[1] == "all" ? QCMD_REPEAT_ALL
             : words[1] == "one" ? QCMD_REPEAT_ONE
                                 : QCMD_REPEAT_CYCLE);
    } else if (verb == "stopafter") {
        Send(words.size() == 2 && words[1] == "toggle" ? QCMD_STOP_AFTER_TOGGLE : QCMD_STOP_AFTER);
    } else if (verb == "jump" && words.size() == 2) {
        ++g_controllerDepth;
        JumpTo(MainWindow(), std::stoi(words[1]));
        --g_controllerDepth;
    } else if (verb == "removeentries") {
        // The remote control's --remove: "removeentries P..." (from 0).
        std::vector<LONG> positions;
        for (size_t i = 1; i < words.size(); ++i) positions.push_back(std::stoi(words[i]));
        ++g_controllerDepth;
        RemoveEntries(MainWindow(), positions);
        --g_controllerDepth;
    } else if (verb == "clear") {
        Send(QCMD_CLEAR);
    } else if (verb == "keepplayed" && words.size() == 2) {
        GenOptions.fKeepPlayed = words[1] == "on" ? 1 : 0;
    } else if (verb == "current") {
        // Called without raising the depth, so a song that this puts on the display is counted in
        // g_launches.
        LoadSongList(MainWindow(), nullptr, QCMD_CURRENT);
    } else if (verb == "cmd" && words.size() == 2) {
        Send(static_cast<ULONG>(std::stoul(words[1])));
    } else if (verb == "launch") {
        // A launcher names its song and player on the display once the
        // player runs. The song is one of the player's arguments, the last
        // unless the parameters place it.
        const auto shown = [] {
            const std::vector<tdtest::FakePlayerRun> runs = Runs();
            // The log must have grown since the last "launch" step; otherwise the last run is the
            // one that step already took.
            if (runs.size() <= g_runsLaunched) return false;
            for (const std::string& arg : runs.back().args) {
                const std::string name = std::filesystem::path(arg).filename();
                for (size_t i = g_launcherSongsSeen; i < g_launcherSongs.size(); ++i) {
                    // The display has only the file name, so the argument is reduced to its file
                    // name too. A path inside a longer argument such as "--input=/m/a.mp3" still
                    // matches by its last part.
                    if (g_launcherSongs[i] == name) {
                        // A match uses up the entry, so this condition changes state when it first
                        // holds and is not one to evaluate twice.
                        g_launcherSongsSeen = i + 1;
                        return true;
                    }
                }
            }
            return false;
        };
        ASSERT_TRUE(PumpUntil(shown)) << "no player started";
        g_runsLaunched = Runs().size();
        const std::vector<tdtest::FakePlayerRun> all = Runs();
        // Each earlier player must have ended, with a stop time other than 0, before the last one
        // started, so no two sounded together. With a single run there is nothing to compare.
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            EXPECT_TRUE(all[i].stopNs != 0 && all[i].stopNs < all.back().startNs)
                << "player " << i + 1 << " still ran when player " << all.size() << " started";
        }
    } else if (verb == "report") {
        // Only a report that arrives after the step begins will do; one already counted does not
        // satisfy it.
        const int reports = g_reports;
        ASSERT_TRUE(PumpUntil([&] { return g_reports > reports; })) << "no report";
    } else if (verb == "end") {
        const std::vector<tdtest::FakePlayerRun> all = Runs();
        ASSERT_FALSE(all.empty()) << "no player to end";
        // A stop time of 0 means that the player still runs. Its process id is used only then,
        // since the system may give the id of an ended process to another.
        ASSERT_EQ(all.back().stopNs, 0) << "the last player has ended already";
        kill(static_cast<pid_t>(all.back().pid), SIGTERM);
    } else {
        FAIL() << "unknown step";
    }
}

}  // namespace

HWND MainWindow() { return g_hwndMain; }

std::string MusicDir() { return tdtest::Scratch("music dir"); }

// Makes an empty file on first use and leaves an existing one as it is, so a test can name the
// same song again to get its path.
std::string Song(const std::string& fileName) {
    const std::string path = MusicDir() + "/" + fileName;
    if (!std::filesystem::exists(path)) tdtest::WriteFile(path, "");
    return path;
}

// The quote is opened and not closed: /m/a.mp3 becomes "/m/a.mp3 with nothing after it.
std::string Entry(const std::string& path) { return "\"" + path; }

// One fake player serves under any program name through a link. An existing link is kept, because
// making it again would throw; the directory is returned so that the call can stand as an argument
// of AddPlayer.
std::string InstallFakePlayer(const std::string& dir, const std::string& prog) {
    std::filesystem::create_directories(dir);
    const std::string link = dir + "/" + prog;
    if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(FAKE_PLAYER_PATH, link);
    return dir;
}

void AddPlayer(const std::string& dir, const std::string& prog, const std::string& params,
               const std::string& extensions) {
    PROG_DATA* pNew = NewPlayer(prog.c_str(), dir.c_str(), params.c_str(), extensions.c_str());
    ASSERT_NE(pNew, nullptr) << "no memory for the player record";
    AppendPlayer(pNew);
}

void Send(ULONG cmd, const char* pszEntry) {
    // WinSendMsg returns only after the window procedure has run, so the text of a temporary
    // string passed by the caller lives through the whole command.
    WinSendMsg(MainWindow(), WM_QUEUECMD, MPFROMP(pszEntry), MPFROMLONG(cmd));
}

// Messages are dispatched while it waits; a plain sleep on this thread would keep the launchers'
// reports from the window procedures.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    tdtest::LoopOptions loop;
    loop.limit = timeout;
    return tdtest::DispatchUntil(pred, loop);
}

// Reads the log afresh on each call, so two calls can differ while players run; take a copy to
// compare runs with each other.
std::vector<tdtest::FakePlayerRun> Runs() { return tdtest::ReadFakePlayerLog(g_logPath); }

// Gives, for example, "STOPPED 2/4 [a b c d] cur=b": the current position and the size, the songs
// by stem, then the current song. The names are indexed by Status and must keep the order of its
// values.
std::string StateText() {
    static const char* const names[] = {"STOPPED", "SWITCHING", "PLAYING", "EMPTY"};
    std::string text = Status < 4 ? names[Status] : "?" + std::to_string(Status);
    text += " " + std::to_string(sQueCur) + "/" + std::to_string(sQueSize) + " [";
    for (const LIST_DATA* p = rootSong; p; p = p->Next) text += (p == rootSong ? "" : " ") + Stem(p);
    text += "] cur=" + (pCurSong ? Stem(pCurSong) : "-");
    if (Status == QSTAT_SWITCHING) text += " next=" + (pSongList ? Stem(pSongList) : "-");
    if (SongPaused()) text += " paused";
    if (StopAfterOn()) text += " stop-after";
    return text;
}

void RunSteps(const std::string& steps) {
    std::istringstream in(steps);
    for (std::string step; std::getline(in, step, ';');) {
        RunStep(step);
        // Without this check the remaining steps would run on after a failed one.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void PlayingTest::SetUp() {
    static int s_tests = 0;
    g_logPath = tdtest::Scratch("fake_player_" + std::to_string(++s_tests) + ".log");
    tdtest::SetPlayerSwitches({{"FAKE_PLAYER_LOG", g_logPath}});
    GenOptions.fNewAction = 1;
    GenOptions.fAutoPlay = 1;
    GenOptions.fShuffle = 0;
    GenOptions.ulRepeat = REPEAT_OFF;
    GenOptions.fKeepPlayed = 0;
    // The command flips the setting, so it is sent only when the setting is on. It goes before the
    // display record is cleared, which removes any line it causes.
    if (StopAfterOn()) Send(QCMD_STOP_AFTER_TOGGLE);
    g_display.clear();
    g_boxes.clear();
    // These two positions must go back to 0 together with the log and the song list they refer to;
    // with an old value the first "launch" step would pass over this test's first player.
    g_runsLaunched = 0;
    g_launcherSongsSeen = 0;
    g_launcherSongs.clear();
    tdtest::Boxes().shown.clear();
    // Only MP3 files have a player by default; a test that plays another type adds its own.
    AddPlayer(InstallFakePlayer(PlayerDir(), "fp"), "fp", "", "*.MP3;");
}

void PlayingTest::TearDown() {
    // The hooks go first: the Stops below can still cause display lines, and the locals a hook
    // captured are gone by now.
    g_onDisplay = nullptr;
    g_onBox = nullptr;
    // At most two Stops are sent, as one can leave a stopped queue that still holds its songs; the
    // state check below requires an empty one.
    for (int i = 0; i < 2 && Status != QSTAT_EMPTY; ++i) Send(QCMD_STOP);
    // Each launcher's last act is its report, so none runs on into the next
    // test once every one started has reported. (A launcher's song on the
    // display does not count them: it may still be on its way.)
    const auto launchersStarted = [] {
        return static_cast<int>(PlatTestThreadsStarted(NewSong) + PlatTestThreadsStarted(KeepAdoptedSong));
    };
    EXPECT_TRUE(PumpUntil([&] { return g_reports == launchersStarted(); })) << "a launcher never reported";
    EXPECT_EQ(StateText(), "EMPTY 0/0 [] cur=-");
    // The players are cleared last, when no launcher is left that could still use one.
    ClearPlayers();
}

std::string PlayingTest::PlayerDir() { return tdtest::Scratch("player dir"); }

}  // namespace playing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Made before the tests run, since SetUp may already send a command to the main window.
    playing::CreateWindows(TD_PLAYING_PRESENTED);
    return RUN_ALL_TESTS();
}
