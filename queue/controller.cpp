#include "queue/controller.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "player/adopted_song.h"
#include "player/launcher.h"
#include "player/player_record.h"
#include "player/session_stop.h"
#include "queue/kept_queue.h"
#include "queue/song_info.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"

ULONG Status = QSTAT_EMPTY;
LIST_DATA* pSongList = nullptr;
LIST_DATA* pCurSong = nullptr;
LONG sQueSize = 0;
LONG sQueCur = 0;
ULONG ulQueueChanges = 0;

namespace {

constexpr char CAPTION_ERROR[] = "Tunedeck: Error!";
constexpr char TEXT_NO_THREAD[] =
    "Can't start the song!\nNo thread could be made for its player. Close some programs, then press Play.";

// A launcher has been started and has not reported its end yet. A start
// asked for meanwhile waits for that report (QSTAT_SWITCHING), so that only
// one launcher runs at a time.
bool fLauncherRunning = false;

// The path of the song handed to the running launcher, and what it is
// given, which it reads and writes until it reports its end. The queue may
// free its own node before then; these are replaced only by the next start,
// which comes after the launcher has reported.
std::string strLaunchedPath;
LAUNCHDATA launchData = {};
// The same for a player taken up from an earlier run.
PLAYER_RECORD adoptedRecord;
ADOPTDATA adoptData = {};

// The playing song's player is held (QCMD_PAUSE).
BOOL fPaused = FALSE;
// The running launcher shows a box about its song (QCMD_HELD).
BOOL fHeld = FALSE;

// The program's own clock of the song that plays: from its launcher's start,
// standing while it is held.
std::chrono::steady_clock::time_point tpClockRun;  // when it last began to run
std::chrono::milliseconds msClockBefore{0};        // what it counted before that

void StartClock() {
    msClockBefore = std::chrono::milliseconds{0};
    tpClockRun = std::chrono::steady_clock::now();
}

void HoldClock(BOOL fHold) {
    const auto now = std::chrono::steady_clock::now();
    if (fHold) {
        msClockBefore += std::chrono::duration_cast<std::chrono::milliseconds>(now - tpClockRun);
    } else {
        tpClockRun = now;
    }
}

// The view of the queue, as its owner set it; none is told while it is
// null.
const QUEUE_VIEW* pQueueView = nullptr;

void SendQueCur(HWND hwnd) {
    if (pQueueView) pQueueView->pfnPosition(hwnd, sQueCur);
}

void SendQueTot(HWND hwnd) {
    if (pQueueView) pQueueView->pfnLength(hwnd, sQueSize);
}

void SendStopped(HWND hwnd) {
    if (pQueueView) pQueueView->pfnStopped(hwnd);
}

void SendPaused(HWND hwnd, BOOL fPausedNow) {
    if (pQueueView) pQueueView->pfnPaused(hwnd, fPausedNow);
}

// The idle texts: nothing is queued.
void SendNoSong(HWND hwnd) {
    if (pQueueView) pQueueView->pfnSong(hwnd, nullptr);
}

// The view names a song by its path, by what is known of it.
void SendSongText(HWND hwnd, const LIST_DATA* pSong) {
    if (pQueueView) pQueueView->pfnSong(hwnd, PathOfEntry(pSong->pszFile));
}

// Asks the running session to end. A held one is let go on by the stop
// itself; the display counts again until the next song starts.
void StopSession(HWND hwnd) {
    if (fPaused) {
        fPaused = FALSE;
        HoldClock(FALSE);
        SendPaused(hwnd, FALSE);
    }
    AskSessionStop();
}

LONG PositionOf(const LIST_DATA* pSong) {
    LONG sPos = 1;
    for (const LIST_DATA* p = rootSong; p && p != pSong; p = p->Next) ++sPos;
    return sPos;
}

void StartLauncherFailed(HWND hwnd) {
    pCurSong = pSongList;
    pSongList = nullptr;
    Status = QSTAT_STOPPED;
    SendQueCur(hwnd);
    SendStopped(hwnd);
    SendSongText(hwnd, pCurSong);
    // The state is whole before the box: its loop may run further commands.
    WinMessageBox(HWND_DESKTOP, hwnd, TEXT_NO_THREAD, CAPTION_ERROR, 0, MB_OK | MB_NOICON | MB_MOVEABLE);
}

void* CommonEnding(HWND hwnd) {
    SendQueTot(hwnd);
    if (!pSongList) return nullptr;
    if (Status == QSTAT_SWITCHING) {
        StopSession(hwnd);
        return nullptr;
    }
    if (Status != QSTAT_STOPPED) return nullptr;
    if (fLauncherRunning) {
        // The launcher of a stopped song has not reported yet: hold the start
        // until it does, as a pending switch.
        pCurSong = pSongList;
        Status = QSTAT_SWITCHING;
        StopSession(hwnd);
        return nullptr;
    }
    strLaunchedPath = PathOfEntry(pSongList->pszFile);
    launchData = {hwnd, strLaunchedPath.c_str(), {}};
    ForgetStopAsked();
    TID tid = 0;
    if (DosCreateThread(&tid, NewSong, &launchData, CREATE_READY, 8192) != NO_ERROR) {
        StartLauncherFailed(hwnd);
        return nullptr;
    }
    fLauncherRunning = true;
    StartClock();
    SendQueCur(hwnd);
    Status = QSTAT_PLAYING;
    pCurSong = pSongList;
    return nullptr;
}

// One song, queued as ulNewAction says (GenOptions.fNewAction's values).
void* AddSong(HWND hwnd, const char* pszNewSong, ULONG ulNewAction) {
    if (!pszNewSong) return nullptr;
    AskSongInfo(PathOfEntry(pszNewSong));
    if (ulNewAction == 0) {
        SLDeleteAll();
        sQueSize = 0;
        sQueCur = 0;
        SLAppend(pszNewSong);
        pSongList = nullptr;
        if (Status == QSTAT_PLAYING) {
            // The new song replaces the one playing and starts at its end.
            sQueCur = 1;
            pSongList = pCurSong = rootSong;
            Status = QSTAT_SWITCHING;
        } else if (Status == QSTAT_STOPPED || Status == QSTAT_SWITCHING) {
            // While switching, the pending song is dropped with the rest of
            // the queue: the new one becomes current and waits for Play.
            sQueCur = 1;
            pCurSong = rootSong;
        }
    } else if (Status == QSTAT_SWITCHING) {
        // The pending song stays pending and keeps its position: an inserted
        // song goes right after it, so it is the one that plays next.
        if (ulNewAction == 2) {
            SLInsert(pszNewSong, pSongList, sQueCur);
        } else {
            SLAppend(pszNewSong);
        }
    } else {
        // Any value other than 2 appends, which loses no queued song.
        if (ulNewAction == 2) {
            SLInsert(pszNewSong, pCurSong, sQueCur);
        } else {
            SLAppend(pszNewSong);
        }
        pSongList = nullptr;
    }
    ++sQueSize;
    if (Status == QSTAT_EMPTY) {
        ++sQueCur;
        Status = QSTAT_STOPPED;
        pSongList = rootSong;
        if (!AutoPlayOn()) {
            pCurSong = pSongList;
            SendQueCur(hwnd);
            SendQueTot(hwnd);
            SendStopped(hwnd);
            SendSongText(hwnd, pCurSong);
            return nullptr;
        }
    }
    return CommonEnding(hwnd);
}

void* StopSong(HWND hwnd) {
    StopSession(hwnd);
    if (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING) {
        if (Status == QSTAT_SWITCHING) sQueCur = PositionOf(pCurSong);
        SendStopped(hwnd);
        pSongList = nullptr;
        Status = QSTAT_STOPPED;
    } else {
        SLDeleteAll();
        Status = QSTAT_EMPTY;
        pCurSong = pSongList = nullptr;
        sQueSize = sQueCur = 0;
        SendNoSong(hwnd);
        SendQueCur(hwnd);
        SendQueTot(hwnd);
    }
    return CommonEnding(hwnd);
}

// Next (step +1) and Previous (step -1). While switching, the step is taken
// from the pending song, so that the position stays on it.
void* StepSong(HWND hwnd, int step) {
    LIST_DATA* pFrom = Status == QSTAT_SWITCHING ? pSongList : pCurSong;
    if (!pFrom) return nullptr;
    LIST_DATA* pTo = step > 0 ? pFrom->Next : pFrom->Previous;
    if (!pTo) return nullptr;
    if (Status == QSTAT_STOPPED) {
        pCurSong = pTo;
        sQueCur += step;
        SendQueCur(hwnd);
        SendSongText(hwnd, pCurSong);
        return nullptr;
    }
    pSongList = pTo;
    sQueCur += step;
    Status = QSTAT_SWITCHING;
    return CommonEnding(hwnd);
}

void* PlaySong(HWND hwnd) {
    if (Status != QSTAT_STOPPED) return nullptr;
    pSongList = pCurSong;
    return CommonEnding(hwnd);
}

// Holds the playing song's player, or lets it go on. Only a song whose
// player runs is held: while a switch is pending, or before the player has
// started, nothing changes.
void* PauseSong(HWND hwnd) {
    if (Status != QSTAT_PLAYING || !fLauncherRunning) return nullptr;
    if (DosPauseSession(pidSession, !fPaused) != NO_ERROR) return nullptr;
    fPaused = !fPaused;
    HoldClock(fPaused);
    SendPaused(hwnd, fPaused);
    return nullptr;
}

// The running launcher could not play its song and shows a box about it
// until the user answers: the display stops counting and shows STOPPED
// meanwhile, as nothing sounds.
void* HoldSong(HWND hwnd) {
    if (!fLauncherRunning) return nullptr;
    fHeld = TRUE;
    SendStopped(hwnd);
    return nullptr;
}

// Tells the desktop's media controls where the queue stands. The current
// song gets a new number whenever another one becomes current.
void PublishMediaState() {
    static const LIST_DATA* pShown = nullptr;
    static std::string shownFile;
    static ULONG ulTrack = 0;
    const std::string file = pCurSong ? PathOfEntry(pCurSong->pszFile) : "";
    if (pCurSong != pShown || file != shownFile) ++ulTrack;
    pShown = pCurSong;
    shownFile = file;
    // While switching, the song that is to start is the one Next and
    // Previous step from.
    const LIST_DATA* pFrom = Status == QSTAT_SWITCHING && pSongList ? pSongList : pCurSong;
    MEDIASTATE state = {};
    state.ulStatus = MEDIA_STOPPED;
    if (Status == QSTAT_PLAYING || (Status == QSTAT_SWITCHING && pSongList)) state.ulStatus = MEDIA_PLAYING;
    if (fPaused) state.ulStatus = MEDIA_PAUSED;
    if (fHeld) state.ulStatus = MEDIA_STOPPED;
    state.pszFile = pCurSong ? file.c_str() : nullptr;
    state.ulTrack = ulTrack;
    state.fCanNext = pFrom && pFrom->Next;
    state.fCanPrevious = pFrom && pFrom->Previous;
    state.fCanPlay = pCurSong != nullptr;
    state.fCanPause = Status == QSTAT_PLAYING;
    const SONG_INFO* pInfo = pCurSong ? QuerySongInfo(file.c_str()) : nullptr;
    // The current song is read before the rest of a long queue.
    static std::string urgedFile;
    if (pCurSong && !pInfo && file != urgedFile) {
        urgedFile = file;
        AskSongInfoFirst(file.c_str());
    }
    if (pInfo) {
        state.pszTitle = pInfo->title.c_str();
        state.pszArtist = pInfo->artist.c_str();
        state.pszAlbum = pInfo->album.c_str();
        state.ulLengthMs = pInfo->ulMilliseconds;
    }
    const LONG lPlayed = PlayedMs();
    state.lPositionMs = lPlayed;
    state.fPositionRuns = lPlayed >= 0 && !fPaused;
    PlatSetMediaState(&state);
}

// The window's title, which task bars show: the song while one plays, the
// template's title otherwise.
void ShowInTitle(HWND hwnd) {
    static std::string idleTitle;
    static std::string shownTitle;
    if (idleTitle.empty()) {
        char szTitle[256] = "";
        WinQueryWindowText(hwnd, sizeof szTitle, szTitle);
        idleTitle = shownTitle = szTitle;
    }
    std::string title = idleTitle;
    if (pCurSong && (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING)) {
        const char* pszPath = PathOfEntry(pCurSong->pszFile);
        const SONG_INFO* pInfo = QuerySongInfo(pszPath);
        // Named as the display names it: by the file's name where the
        // file gives no title.
        const bool fTitled = pInfo && !pInfo->title.empty();
        title = fTitled ? pInfo->title : FNOnly(pszPath);
        if (fTitled && !pInfo->artist.empty()) title += " \xE2\x80\x93 " + pInfo->artist;
        title += " \xE2\x80\x94 Tunedeck";
    }
    if (title == shownTitle) return;
    shownTitle = title;
    WinSetWindowText(hwnd, title.c_str());
}

void* SongEnded(HWND hwnd) {
    fLauncherRunning = false;
    fPaused = FALSE;
    fHeld = FALSE;
    switch (Status) {
        case QSTAT_PLAYING:
            Status = QSTAT_STOPPED;
            if (pCurSong->Next) {
                pSongList = pCurSong->Next;
                ++sQueCur;
                return CommonEnding(hwnd);
            }
            SLDeleteAll();
            Status = QSTAT_EMPTY;
            sQueSize = sQueCur = 0;
            pSongList = pCurSong = nullptr;
            StopSession(hwnd);
            SendNoSong(hwnd);
            SendQueCur(hwnd);
            return CommonEnding(hwnd);
        case QSTAT_SWITCHING:
            Status = QSTAT_STOPPED;
            if (!pSongList) {
                // Nothing is to start: the display still shows the song that
                // was stopped as playing.
                SendQueCur(hwnd);
                SendStopped(hwnd);
                SendSongText(hwnd, pCurSong);
            }
            return CommonEnding(hwnd);
        case QSTAT_STOPPED:
            pSongList = nullptr;
            return CommonEnding(hwnd);
        default:
            return CommonEnding(hwnd);
    }
}

void* Command(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    switch (cmd) {
        case QCMD_ADD:
            return AddSong(hwnd, pszNewSong, GenOptions.fNewAction);
        case QCMD_STOP:
            return StopSong(hwnd);
        case QCMD_NEXT:
            return StepSong(hwnd, +1);
        case QCMD_PREV:
            return StepSong(hwnd, -1);
        case QCMD_ENDED:
            return SongEnded(hwnd);
        case QCMD_PLAY:
            return PlaySong(hwnd);
        case QCMD_CURRENT:
            return pCurSong ? pCurSong->pszFile : nullptr;
        case QCMD_PAUSE:
            return PauseSong(hwnd);
        case QCMD_HELD:
            return HoldSong(hwnd);
        default:
            // No sender uses any other code.
            return nullptr;
    }
}

void AddEntries(HWND hwnd, const std::vector<std::string>& entries) {
    const ULONG ulNewAction = GenOptions.fNewAction;
    if (ulNewAction != 2) {
        // Only the first replaces the queue; the others follow it.
        AddSong(hwnd, entries.front().c_str(), ulNewAction);
        const ULONG ulRest = ulNewAction == 0 ? 1 : ulNewAction;
        for (size_t i = 1; i < entries.size(); ++i) AddSong(hwnd, entries[i].c_str(), ulRest);
        return;
    }
    // Each insert goes right after the same song, so they go in backwards;
    // into an empty queue the first goes first, as it becomes current.
    size_t iFirstBackwards = 0;
    if (Status == QSTAT_EMPTY) {
        AddSong(hwnd, entries.front().c_str(), ulNewAction);
        iFirstBackwards = 1;
    }
    for (size_t i = entries.size(); i > iFirstBackwards; --i) {
        AddSong(hwnd, entries[i - 1].c_str(), ulNewAction);
    }
}

void ReplaceQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent) {
    const bool fGoesOn =
        Status == QSTAT_PLAYING && iCurrent >= 0 && iCurrent < static_cast<LONG>(entries.size());
    if (!fGoesOn && (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING)) StopSong(hwnd);
    SLDeleteAll();
    pSongList = pCurSong = nullptr;
    for (const std::string& entry : entries) {
        SLAppend(entry.c_str());
        AskSongInfo(PathOfEntry(entry.c_str()));
    }
    sQueSize = static_cast<LONG>(entries.size());
    if (entries.empty()) {
        Status = QSTAT_EMPTY;
        sQueCur = 0;
        SendNoSong(hwnd);
        SendQueCur(hwnd);
        SendQueTot(hwnd);
        return;
    }
    const LONG iNew = iCurrent >= 0 && iCurrent < sQueSize ? iCurrent : 0;
    pCurSong = rootSong;
    for (LONG i = 0; i < iNew; ++i) pCurSong = pCurSong->Next;
    sQueCur = iNew + 1;
    SendQueCur(hwnd);
    SendQueTot(hwnd);
    if (fGoesOn) return;
    Status = QSTAT_STOPPED;
    SendStopped(hwnd);
    SendSongText(hwnd, pCurSong);
}

}  // namespace

void SetQueueView(const QUEUE_VIEW* pView) { pQueueView = pView; }

BOOL SongPaused() { return fPaused; }

LONG PlayedMs() {
    if (!fLauncherRunning || fHeld || (Status != QSTAT_PLAYING && Status != QSTAT_SWITCHING)) return -1;
    auto played = msClockBefore;
    if (!fPaused) {
        played += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                        tpClockRun);
    }
    return static_cast<LONG>(std::min<long long>(played.count(), LONG_MAX));
}

void PublishNowPlaying(HWND hwnd) {
    PublishMediaState();
    ShowInTitle(hwnd);
}

BOOL SongHeld() { return fHeld; }

const LIST_DATA* ShownSong() { return Status == QSTAT_SWITCHING && pSongList ? pSongList : pCurSong; }

void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    if (cmd == QCMD_CURRENT) return Command(hwnd, pszNewSong, cmd);
    ++ulQueueChanges;
    // A song handed over by an earlier version's hand-off.
    if (cmd == QCMD_ADD) KeptHandOffTaken(pszNewSong);
    void* pResult = Command(hwnd, pszNewSong, cmd);
    KeptCommit(sQueCur - 1);
    PublishNowPlaying(hwnd);
    return pResult;
}

void AddSongs(HWND hwnd, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    ++ulQueueChanges;
    AddEntries(hwnd, entries);
    KeptCommit(sQueCur - 1);
    PublishNowPlaying(hwnd);
}

void TakeUpKeptPlayer(HWND hwnd) {
    PLAYER_RECORD& record = adoptedRecord;
    if (Status != QSTAT_STOPPED || fLauncherRunning || !pCurSong || !ReadLivePlayerRecord(record)) return;
    if (record.song != PathOfEntry(pCurSong->pszFile)) return;
    HQUEUE hqTerm = NULLHANDLE;
    if (DosCreateQueue(&hqTerm, QUE_FIFO | QUE_NOCONVERT_ADDRESS, TD_TERM_QUEUE) != NO_ERROR) return;
    ULONG idSession = 0;
    BOOL fFoundHeld = FALSE;
    if (PlatAdoptSession(&record.player, record.members.data(), static_cast<ULONG>(record.members.size()),
                         TD_TERM_QUEUE, &idSession, &fFoundHeld) != NO_ERROR) {
        DosCloseQueue(hqTerm);
        return;
    }
    // From now on the player is this run's: a later start leaves it to us.
    KeepPlayerRecord(record.player.pid, record.song, record.name, record.members);
    ForgetStopAsked();
    SessionStarted(idSession);
    adoptData = {hwnd, hqTerm, record.player};
    TID tid = 0;
    if (DosCreateThread(&tid, KeepAdoptedSong, &adoptData, CREATE_READY, 8192) != NO_ERROR) {
        // Nobody waits for its end, and the queue stays open so that no
        // launcher takes that end for its own player's; it plays on as it was.
        return;
    }
    fLauncherRunning = true;
    pSongList = nullptr;
    Status = QSTAT_PLAYING;
    // The display counts from the player's start, as it would have had this
    // run started it; one held by the earlier run stays held.
    StartClock();
    ULONG ulPlayed = 0;
    if (!PlatProcessLives(&record.player, &ulPlayed)) ulPlayed = 0;
    msClockBefore = std::chrono::seconds{ulPlayed};
    if (pQueueView) pQueueView->pfnTakenUp(hwnd, record.song.c_str(), record.name.c_str(), ulPlayed);
    if (fFoundHeld) {
        fPaused = TRUE;
        HoldClock(TRUE);
        SendPaused(hwnd, TRUE);
    }
    PublishNowPlaying(hwnd);
}

void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent) {
    ++ulQueueChanges;
    ReplaceQueue(hwnd, entries, iCurrent);
    KeptCommit(sQueCur - 1);
    PublishNowPlaying(hwnd);
}
