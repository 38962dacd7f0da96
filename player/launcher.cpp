#include "player/launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "player/player_arguments.h"
#include "player/player_log.h"
#include "player/player_record.h"
#include "player/session_stop.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"

namespace {

constexpr char CAPTION_ERROR[] = TR_NOOP("Tunedeck: Error!");
constexpr char CAPTION_WARNING[] = TR_NOOP("Tunedeck: Warning!");
constexpr char TEXT_NO_PLAYER[] =
    TR_NOOP("No Player specfied for this file type.\nClick Setup to associate a player to this file type.");
constexpr char TEXT_NOT_FOUND[] = TR_NOOP("File not found..");
constexpr char TEXT_NO_PLAYER_DIR[] = TR_NOOP("Can't find player!\nHave you deleted one of the players?");
constexpr char TEXT_NO_QUEUE[] = TR_NOOP(
    "Can't wait for the player!\nIts termination queue could not be made. Close Tunedeck and start it "
    "again.");
constexpr char TEXT_START_FAILED[] =
    TR_NOOP("Error starting a new process!\nThe following DLL or EXE was not found!\n\n");

// A player that ends with an error this soon after its start most likely
// could not play the song; one that played for longer is left unremarked.
constexpr std::chrono::seconds kQuickFailure{5};
// How much of a failed player's output its box quotes.
constexpr size_t kQuotedLines = 6;

// What a start needs of the chosen player, taken from the store's copy.
struct PLAYER_COPY {
    std::string player;
    std::string path;
    std::string params;
};

// What the controller gave this launcher.
thread_local LAUNCHDATA* pLaunch = nullptr;

HWND MainWindow() { return pLaunch->hwndMain; }

// Every box of the launcher says why its song does not play; the main
// window knows it first, so that nothing tells the song as playing while
// the box waits.
void ShowBox(const char* pszText, const char* pszCaption) {
    WinSendMsg(MainWindow(), WM_SONGHELD, nullptr, nullptr);
    WinMessageBox(HWND_DESKTOP, MainWindow(), pszText, pszCaption, 0, MB_OK | MB_NOICON | MB_MOVEABLE);
}

// Names the song and its player (none for null) before the box that says
// why the player could not start.
void NameBeforeBox(const char* pszPlayer) {
    WinSendMsg(MainWindow(), WM_SONGPLAYER, MPFROMP(pLaunch->pszPath), MPFROMP(pszPlayer));
}

// Tells the main window that the song's player runs.
void NamePlaying(const std::string& player) {
    std::snprintf(pLaunch->szPlayer, sizeof pLaunch->szPlayer, "%s", player.c_str());
    WinPostMsg(MainWindow(), WM_SONGPLAYER, MPFROMP(pLaunch->pszPath), MPFROMP(pLaunch->szPlayer));
}

// The player that plays the song, as the store says.
bool FindPlayer(const std::string& path, PLAYER_COPY& found) {
    PROG_DATA* pCopy = PlayerFor(path.c_str());
    if (!pCopy) return false;
    found.player = pCopy->pszPlayer;
    found.path = pCopy->pszPath;
    found.params.assign(pCopy->szParams, strnlen(pCopy->szParams, sizeof pCopy->szParams));
    FreePlayers(pCopy);
    return true;
}

// The path the player is given: the song's own. A bare file name means the
// file in the current directory; the player runs in its own directory, so
// it gets the name made absolute. Empty when the current directory is gone.
std::string PlayerPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : (cwd / path).string();
}

// Whether the file that the player will get is there. A file of the same
// name elsewhere (in the current directory) is not the song.
bool SongFileFound(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return !path.empty() && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The folder the player runs in: its own.
std::string PlayerDir(const PLAYER_COPY& player) { return player.path.empty() ? "/" : player.path; }

bool PlayerDirFound(const PLAYER_COPY& player) {
    std::error_code ec;
    return std::filesystem::is_directory(PlayerDir(player), ec);
}

// The program of the player whose failure the last launcher reported, or
// empty: the one before this launcher's song failed in it at once too.
// Launchers run one after the other; the mutex orders the one that ends
// before the next that starts.
std::mutex mutexLastFailure;
std::string lastFailedProgram;

std::string TakeLastFailure() {
    std::lock_guard<std::mutex> lock(mutexLastFailure);
    return std::exchange(lastFailedProgram, std::string());
}

void RememberFailure(const std::string& program) {
    std::lock_guard<std::mutex> lock(mutexLastFailure);
    lastFailedProgram = program;
}

// Tells the user that the player ended with an error soon after its start,
// with the last lines it wrote. When it failed so on the song before as
// well, it most likely fails on every song (a broken sound output, wrong
// parameters): the queue is stopped, as the Stop button stops it, and one
// box says what to check, rather than one box for each song.
void ReportFailedPlayer(const PLAYER_COPY& player, const PLAYER_LOG& log, ULONG ulResult,
                        std::chrono::steady_clock::duration played, bool fFailedBefore) {
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(played).count() / 100;
    const std::string how = TR(" stopped after ") + std::to_string(tenths / 10) + "." +
                            std::to_string(tenths % 10) + TR(" s with exit status ") +
                            std::to_string(ulResult) + ".";
    std::string text = fFailedBefore
                           ? TR("The player ended with an error again!\n") + player.player + how +
                                 TR(" It failed on the song before too, so Tunedeck stopped the queue.")
                           : TR("The player ended with an error!\n") + player.player + how;
    const std::string said = LastPlayerLines(log, kQuotedLines);
    text += said.empty() ? TR("\nIt wrote nothing.") : TR("\nWhat it wrote last:\n") + said;
    if (!log.path.empty()) text += TR("\n\nAll it wrote is in ") + log.path + ".";
    if (fFailedBefore) {
        text +=
            TR("\n\nCheck its parameters on the Players page, that it plays this type of file and that its "
               "sound output works, then press Play.");
        WinPostMsg(MainWindow(), WM_PLAYERFAILING, nullptr, nullptr);
    } else {
        RememberFailure(player.path + "/" + player.player);
    }
    ShowBox(text.c_str(), CAPTION_ERROR);
}

// Starts the player's session for the song: its arguments as a vector,
// the song's path one of them exactly as given, in the player's own folder.
// A program that cannot start is named in loadError.
APIRET StartPlayer(const PLAYER_COPY& player, const std::string& program, const std::string& path,
                   const PLAYER_LOG& log, std::vector<char>& loadError, ULONG& idSession, PID& pid) {
    const std::vector<std::string> args = PlayerArguments(player.params, path);
    std::vector<PCSZ> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const std::string dir = PlayerDir(player);

    STARTDATA StartData{};
    StartData.Length = sizeof StartData;
    StartData.Related = SSF_RELATED_CHILD;
    StartData.FgBg = SSF_FGBG_BACK;
    StartData.TraceOpt = SSF_TRACEOPT_NONE;
    StartData.PgmTitle = player.player.c_str();
    StartData.PgmName = program.c_str();
    StartData.PgmArgs = argv.data();
    StartData.PgmDir = dir.c_str();
    StartData.TermQ = TD_TERM_QUEUE;
    StartData.Environment = nullptr;
    StartData.InheritOpt = SSF_INHERTOPT_PARENT;
    StartData.SessionType = SSF_TYPE_DEFAULT;
    StartData.IconFile = nullptr;
    StartData.PgmHandle = 0;
    StartData.PgmControl = SSF_CONTROL_MINIMIZE;
    StartData.ObjectBuffer = loadError.data();
    StartData.ObjectBuffLen = static_cast<ULONG>(loadError.size());
    StartData.OutputFile = log.path.empty() ? nullptr : log.path.c_str();
    return DosStartSession(&StartData, &idSession, &pid);
}

// Starts the player and waits for its session's end. Returns having shown
// its box when something fails. The main window learns the song and its
// player once the player runs, or before the box that says why it could
// not: the main window's thread may be saving the queue meanwhile, and the
// player does not wait for it.
void StartAndWait(const PLAYER_COPY& player, const std::string& path, bool fFailedBefore) {
    HQUEUE hqTerm = NULLHANDLE;
    if (DosCreateQueue(&hqTerm, QUE_FIFO | QUE_NOCONVERT_ADDRESS, TD_TERM_QUEUE) != NO_ERROR) {
        NameBeforeBox(player.player.c_str());
        ShowBox(TEXT_NO_QUEUE, CAPTION_ERROR);
        return;
    }
    const std::string program = player.path + "/" + player.player;
    std::vector<char> loadError(std::max<size_t>(CCHMAXPATH, program.size() + 1), '\0');
    const PLAYER_LOG log = BeginPlayerOutput(player.player, path);
    ULONG idSession = 0;
    PID pid = 0;
    if (StartPlayer(player, program, path, log, loadError, idSession, pid) != NO_ERROR) {
        DosCloseQueue(hqTerm);
        // A start that names nothing still names the program it tried.
        const std::string text =
            TR(TEXT_START_FAILED) + (loadError[0] ? std::string(loadError.data()) : program);
        NameBeforeBox(player.player.c_str());
        ShowBox(text.c_str(), CAPTION_ERROR);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    SessionStarted(idSession);
    NamePlaying(player.player);
    KeepPlayerRecord(pid, path, player.player);

    REQUESTDATA request{};
    ULONG cbData = 0;
    PVOID pData = nullptr;
    BYTE bPriority = 0;
    DosReadQueue(hqTerm, &request, &cbData, &pData, 0, DCWW_WAIT, &bPriority, NULLHANDLE);
    ULONG ulResult = 0;
    if (pData && cbData >= sizeof(TERMINATION_RECORD)) ulResult = static_cast<TERMINATION_RECORD*>(pData)->ulResult;
    if (pData) DosFreeMem(pData);
    DosCloseQueue(hqTerm);
    ForgetPlayerRecord(pid);
    const auto played = std::chrono::steady_clock::now() - started;
    if (ulResult != 0 && !SessionStopAsked() && played < kQuickFailure) {
        ReportFailedPlayer(player, log, ulResult, played, fFailedBefore);
    }
}

void PlaySong(const std::string& path) {
    const std::string failedBefore = TakeLastFailure();
    PLAYER_COPY player;
    if (!FindPlayer(path, player)) {
        NameBeforeBox(nullptr);
        ShowBox(TEXT_NO_PLAYER, CAPTION_WARNING);
        return;
    }
    const std::string playerPath = PlayerPath(path);
    if (!SongFileFound(playerPath)) {
        NameBeforeBox(nullptr);
        ShowBox(TEXT_NOT_FOUND, CAPTION_ERROR);
        return;
    }
    if (!PlayerDirFound(player)) {
        NameBeforeBox(player.player.c_str());
        ShowBox(TEXT_NO_PLAYER_DIR, CAPTION_ERROR);
        return;
    }
    StartAndWait(player, playerPath, failedBefore == player.path + "/" + player.player);
}

}  // namespace

void NewSong(void* pLaunch_in) {
    pLaunch = static_cast<LAUNCHDATA*>(pLaunch_in);
    const std::string path = pLaunch->pszPath;
    const HAB habLauncher = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(habLauncher, 0);
    PlaySong(path);
    WinDestroyMsgQueue(hmq);
    WinTerminate(habLauncher);
    WinPostMsg(MainWindow(), WM_SONGDONE, 0, 0);
}
