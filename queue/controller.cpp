#include "queue/controller.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

constexpr char CAPTION_ERROR[] = TR_NOOP("Tunedeck: Error!");
constexpr char TEXT_NO_THREAD[] = TR_NOOP(
    "Can't start the song!\nNo thread could be made for its player. Close some programs, then press Play.");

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

// The shuffled play order: every song of the queue once, in the order of
// this round. iOrder is where the song last stepped from or to stands.
// Built when first needed after shuffle comes on or the queue is emptied or
// replaced (fOrderValid false); songs that join the queue join the rest of
// the round at a random place.
std::vector<LIST_DATA*> order;
size_t iOrder = 0;
bool fOrderValid = false;

std::mt19937& Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

// A new round of every song in the queue, pFirst (when given) first.
void NewRound(const LIST_DATA* pFirst) {
    order.clear();
    for (LIST_DATA* p = rootSong; p; p = p->Next) order.push_back(p);
    std::shuffle(order.begin(), order.end(), Random());
    const auto itFirst = std::find(order.begin(), order.end(), pFirst);
    if (itFirst != order.end()) std::iter_swap(order.begin(), itFirst);
    iOrder = 0;
    fOrderValid = true;
}

// A round that comes after the last: a new order, whose first song is not the
// one just played, so that no song plays twice in a row.
void NextRound(const LIST_DATA* pLast) {
    NewRound(nullptr);
    if (order.size() > 1 && order.front() == pLast) std::iter_swap(order.begin(), order.end() - 1);
}

// Puts iOrder on pSong, starting a round from it when the order does not hold it.
void FindInOrder(const LIST_DATA* pSong) {
    if (fOrderValid && iOrder < order.size() && order[iOrder] == pSong) return;
    const auto it = fOrderValid ? std::find(order.begin(), order.end(), pSong) : order.end();
    if (it == order.end()) {
        NewRound(pSong);
    } else {
        iOrder = static_cast<size_t>(it - order.begin());
    }
}

// A song that joins the queue takes a random place among the songs still to
// come this round (the place's song moves to the end).
void JoinOrder(LIST_DATA* pSong) {
    if (!fOrderValid) return;
    order.push_back(pSong);
    const size_t iFirstToCome = std::min(iOrder + 1, order.size() - 1);
    std::uniform_int_distribution<size_t> place(iFirstToCome, order.size() - 1);
    std::iter_swap(order.begin() + static_cast<std::ptrdiff_t>(place(Random())), order.end() - 1);
}

void ForgetOrder() {
    order.clear();
    iOrder = 0;
    fOrderValid = false;
}

// The song that plays after pFrom, by the shuffle and repeat modes; null
// when none does. fStep takes it: a new round begins when it wraps.
LIST_DATA* FollowingSong(const LIST_DATA* pFrom, bool fStep) {
    if (!pFrom) return nullptr;
    if (!ShuffleOn()) {
        if (pFrom->Next) return pFrom->Next;
        return RepeatMode() == REPEAT_ALL ? rootSong : nullptr;
    }
    FindInOrder(pFrom);
    if (iOrder + 1 < order.size()) {
        if (fStep) ++iOrder;
        return order[fStep ? iOrder : iOrder + 1];
    }
    if (RepeatMode() != REPEAT_ALL) return nullptr;
    if (!fStep) return order.size() > 1 ? order.front() : order.back();
    NextRound(pFrom);
    return order.front();
}

// The song before pFrom: back along the shuffled order, or the queue's.
// With Repeat all, before the first comes the last (outside shuffle only:
// a round has no song before its first).
LIST_DATA* PrecedingSong(const LIST_DATA* pFrom, bool fStep) {
    if (!pFrom) return nullptr;
    if (!ShuffleOn()) {
        if (pFrom->Previous) return pFrom->Previous;
        if (RepeatMode() != REPEAT_ALL || !pFrom->Next) return nullptr;
        LIST_DATA* pLast = pFrom->Next;
        while (pLast->Next) pLast = pLast->Next;
        return pLast;
    }
    FindInOrder(pFrom);
    if (iOrder == 0) return nullptr;
    if (fStep) --iOrder;
    return order[fStep ? iOrder : iOrder - 1];
}

// "Stop after the current song": once, then off.
BOOL fStopAfter = FALSE;

void SendModes(HWND hwnd) {
    ULONG flModes = 0;
    if (ShuffleOn()) flModes |= QMODE_SHUFFLE;
    if (RepeatMode() == REPEAT_ALL) flModes |= QMODE_REPEAT_ALL;
    if (RepeatMode() == REPEAT_ONE) flModes |= QMODE_REPEAT_ONE;
    if (fStopAfter) flModes |= QMODE_STOP_AFTER;
    if (pQueueView) pQueueView->pfnModes(hwnd, flModes);
}

// Empties the queue and the order that goes with it.
void DeleteAllSongs() {
    SLDeleteAll();
    ForgetOrder();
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
        DeleteAllSongs();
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
        JoinOrder(ulNewAction == 2 ? SLInsert(pszNewSong, pSongList, sQueCur) : SLAppend(pszNewSong));
    } else {
        // Any value other than 2 appends, which loses no queued song.
        JoinOrder(ulNewAction == 2 ? SLInsert(pszNewSong, pCurSong, sQueCur) : SLAppend(pszNewSong));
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
        DeleteAllSongs();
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
    LIST_DATA* pTo = step > 0 ? FollowingSong(pFrom, true) : PrecedingSong(pFrom, true);
    if (!pTo) return nullptr;
    // A step along the queue moves the position by one; a shuffled or
    // wrapping one is counted.
    sQueCur = pTo == pFrom->Next ? sQueCur + 1 : pTo == pFrom->Previous ? sQueCur - 1 : PositionOf(pTo);
    if (Status == QSTAT_STOPPED) {
        pCurSong = pTo;
        SendQueCur(hwnd);
        SendSongText(hwnd, pCurSong);
        return nullptr;
    }
    pSongList = pTo;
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

// Where the user asked for them, a desktop notification at each song's
// start, and once more should its tags be read after it. A pause is no
// start; playing again after a stop is.
void NotifySongStart(const std::string& file, const SONG_INFO* pInfo, ULONG ulTrack) {
    static bool fWasPlaying = false;
    static ULONG ulNotifiedTrack = 0;
    static std::string notifiedSummary, notifiedBody;
    const bool fStarted = !fWasPlaying;
    fWasPlaying = Status == QSTAT_PLAYING && !fHeld && pCurSong;
    if (!fWasPlaying || fPaused || !NotifyOn()) return;
    std::string summary = pInfo && !pInfo->title.empty() ? pInfo->title : SongTitleText(file.c_str());
    std::string body = pInfo ? pInfo->artist : "";
    if (!fStarted && ulTrack == ulNotifiedTrack && summary == notifiedSummary && body == notifiedBody) return;
    ulNotifiedTrack = ulTrack;
    notifiedSummary = std::move(summary);
    notifiedBody = std::move(body);
    PlatNotify(notifiedSummary.c_str(), notifiedBody.c_str());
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
    state.fCanNext = FollowingSong(pFrom, false) != nullptr;
    state.fCanPrevious = PrecedingSong(pFrom, false) != nullptr;
    state.fShuffle = ShuffleOn();
    state.ulLoop = RepeatMode() == REPEAT_ALL   ? MEDIA_LOOP_PLAYLIST
                   : RepeatMode() == REPEAT_ONE ? MEDIA_LOOP_TRACK
                                                : MEDIA_LOOP_NONE;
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
    NotifySongStart(file, pInfo, ulTrack);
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

// Shows pSong as the current song of a stopped deck.
void StopAt(HWND hwnd, LIST_DATA* pSong) {
    pCurSong = pSong;
    pSongList = nullptr;
    sQueCur = PositionOf(pSong);
    SendQueCur(hwnd);
    SendStopped(hwnd);
    SendSongText(hwnd, pCurSong);
}

// The playing song has ended (Status is stopped now): the next one by the
// modes starts, or the deck stops, or the queue ends.
void* NextAfterEnd(HWND hwnd) {
    const bool fStopNow = fStopAfter;
    if (fStopNow) {
        fStopAfter = FALSE;
        SendModes(hwnd);
    }
    if (RepeatMode() == REPEAT_ONE && !fStopNow) {
        pSongList = pCurSong;
        return CommonEnding(hwnd);
    }
    LIST_DATA* pNext = FollowingSong(pCurSong, true);
    if (pNext && fStopNow) {
        StopAt(hwnd, pNext);
        return CommonEnding(hwnd);
    }
    if (pNext) {
        pSongList = pNext;
        sQueCur = pNext == pCurSong->Next ? sQueCur + 1 : PositionOf(pNext);
        return CommonEnding(hwnd);
    }
    if (KeepPlayedOn()) {
        // Played again, the queue begins a new round.
        ForgetOrder();
        StopAt(hwnd, rootSong);
        return CommonEnding(hwnd);
    }
    DeleteAllSongs();
    Status = QSTAT_EMPTY;
    sQueSize = sQueCur = 0;
    pSongList = pCurSong = nullptr;
    StopSession(hwnd);
    SendNoSong(hwnd);
    SendQueCur(hwnd);
    return CommonEnding(hwnd);
}

void* SongEnded(HWND hwnd) {
    fLauncherRunning = false;
    fPaused = FALSE;
    fHeld = FALSE;
    switch (Status) {
        case QSTAT_PLAYING:
            Status = QSTAT_STOPPED;
            return NextAfterEnd(hwnd);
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

void ReplaceQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent);

// A mode command: the new mode is kept in the profile (stop after the
// current song is not: it is for this song only).
void* ModeCommand(HWND hwnd, ULONG cmd) {
    static constexpr ULONG kRepeatAfter[] = {REPEAT_ALL, REPEAT_ONE, REPEAT_OFF};
    const ULONG flShuffle = GenOptions.fShuffle;
    const ULONG ulRepeat = GenOptions.ulRepeat;
    switch (cmd) {
        case QCMD_SHUFFLE_ON:
        case QCMD_SHUFFLE_OFF:
        case QCMD_SHUFFLE_TOGGLE:
            GenOptions.fShuffle =
                cmd == QCMD_SHUFFLE_ON || (cmd == QCMD_SHUFFLE_TOGGLE && !ShuffleOn()) ? 1 : 0;
            // A new round, from the current song, begins when it is next needed.
            ForgetOrder();
            break;
        case QCMD_REPEAT_OFF:
            GenOptions.ulRepeat = REPEAT_OFF;
            break;
        case QCMD_REPEAT_ALL:
            GenOptions.ulRepeat = REPEAT_ALL;
            break;
        case QCMD_REPEAT_ONE:
            GenOptions.ulRepeat = REPEAT_ONE;
            break;
        case QCMD_REPEAT_CYCLE:
            GenOptions.ulRepeat = kRepeatAfter[RepeatMode()];
            break;
        case QCMD_STOP_AFTER:
            fStopAfter = TRUE;
            break;
        case QCMD_STOP_AFTER_TOGGLE:
            fStopAfter = !fStopAfter;
            break;
    }
    if (GenOptions.fShuffle != flShuffle || GenOptions.ulRepeat != ulRepeat) SaveModes();
    SendModes(hwnd);
    return nullptr;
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
        case QCMD_SHUFFLE_ON:
        case QCMD_SHUFFLE_OFF:
        case QCMD_SHUFFLE_TOGGLE:
        case QCMD_REPEAT_OFF:
        case QCMD_REPEAT_ALL:
        case QCMD_REPEAT_ONE:
        case QCMD_REPEAT_CYCLE:
        case QCMD_STOP_AFTER:
        case QCMD_STOP_AFTER_TOGGLE:
            return ModeCommand(hwnd, cmd);
        case QCMD_CLEAR:
            ReplaceQueue(hwnd, {}, -1);
            return nullptr;
        default:
            // No sender uses any other code.
            return nullptr;
    }
}

void AddEntries(HWND hwnd, const std::vector<std::string>& entries, ULONG ulNewAction) {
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
    DeleteAllSongs();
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

// The position of the song sQueCur counts: the one that is to start while a
// switch is pending, else the current one.
void CountPosition() {
    const LIST_DATA* pShown = Status == QSTAT_SWITCHING && pSongList ? pSongList : pCurSong;
    sQueCur = pShown ? PositionOf(pShown) : 0;
}

QUEUE_EDIT lastEdit = {};

// The node at index i (0 to sQueSize - 1), walked to from the nearest of the
// head, the shown song and the tail, so that the songs near the one that
// plays, or at either end, are found at once in a long queue.
LIST_DATA* NodeAt(LONG i) {
    LIST_DATA* pShown = Status == QSTAT_SWITCHING && pSongList ? pSongList : pCurSong;
    const LONG iShown = pShown ? sQueCur - 1 : -1;
    LONG iFrom = 0;
    LIST_DATA* pFrom = rootSong;
    if (iShown >= 0 && std::abs(i - iShown) < i) {
        iFrom = iShown;
        pFrom = pShown;
    }
    if (sQueSize - 1 - i < std::abs(i - iFrom)) {
        iFrom = sQueSize - 1;
        pFrom = SLTail();
    }
    for (; pFrom && iFrom < i; ++iFrom) pFrom = pFrom->Next;
    for (; pFrom && iFrom > i; --iFrom) pFrom = pFrom->Previous;
    return pFrom;
}

// Where a song at index p stands once cSongs from iFirst have moved before
// iTo.
LONG MovedIndex(LONG p, LONG iFirst, LONG cSongs, LONG iTo) {
    if (p >= iFirst && p < iFirst + cSongs) return (iTo > iFirst ? iTo - cSongs : iTo) + (p - iFirst);
    if (iTo > iFirst && p >= iFirst + cSongs && p < iTo) return p - cSongs;
    if (iTo < iFirst && p >= iTo && p < iFirst) return p + cSongs;
    return p;
}

// The run of cSongs nodes from iFirst, or false when it is not wholly in
// the queue.
bool FindRun(LONG iFirst, LONG cSongs, LIST_DATA*& pFirst, LIST_DATA*& pLast) {
    if (iFirst < 0 || cSongs <= 0 || iFirst > sQueSize - cSongs) return false;
    pFirst = NodeAt(iFirst);
    pLast = pFirst;
    for (LONG i = 1; pLast && i < cSongs; ++i) pLast = pLast->Next;
    return pFirst && pLast;
}

bool InRun(const LIST_DATA* pNode, const LIST_DATA* pFirst, const LIST_DATA* pLast) {
    if (!pNode) return false;
    for (const LIST_DATA* p = pFirst; p; p = p->Next) {
        if (p == pNode) return true;
        if (p == pLast) break;
    }
    return false;
}

void MoveRun(HWND hwnd, LONG iFirst, LONG cSongs, LONG iBefore) {
    LIST_DATA* pFirst = nullptr;
    LIST_DATA* pLast = nullptr;
    if (!FindRun(iFirst, cSongs, pFirst, pLast)) return;
    // Before itself or right after itself, the run stays where it is.
    const LONG iTo = std::clamp<LONG>(iBefore, 0, sQueSize);
    if (iTo >= iFirst && iTo <= iFirst + cSongs) return;
    // A step up or down needs no walk.
    LIST_DATA* pBefore = iTo == sQueSize                   ? nullptr
                         : iTo == iFirst + cSongs + 1 ? pLast->Next->Next
                         : iTo == iFirst - 1          ? pFirst->Previous
                                                      : NodeAt(iTo);
    SLMoveRun(pFirst, pLast, pBefore, iFirst, cSongs, iTo);
    lastEdit = {ulQueueChanges, QCHANGE_MOVE, iFirst, cSongs, iTo};
    const LONG sBefore = sQueCur;
    sQueCur = MovedIndex(sQueCur - 1, iFirst, cSongs, iTo) + 1;
    if (sQueCur != sBefore) SendQueCur(hwnd);
}

void RemoveRun(HWND hwnd, LONG iFirst, LONG cSongs) {
    LIST_DATA* pFirst = nullptr;
    LIST_DATA* pLast = nullptr;
    if (!FindRun(iFirst, cSongs, pFirst, pLast)) return;
    // While switching, what plays next is the pending song, or with none the
    // one being stopped.
    const bool fPlayingGoes =
        (Status == QSTAT_PLAYING && InRun(pCurSong, pFirst, pLast)) ||
        (Status == QSTAT_SWITCHING && InRun(pSongList ? pSongList : pCurSong, pFirst, pLast));
    if (fPlayingGoes) {
        StopSong(hwnd);
    } else if (Status == QSTAT_SWITCHING && pSongList && InRun(pCurSong, pFirst, pLast)) {
        // The song being stopped goes; the one that is to start stays so.
        pCurSong = pSongList;
    }
    if (cSongs == sQueSize) {
        // Nothing is left: as a second Stop leaves the queue.
        StopSong(hwnd);
        lastEdit.ulKind = QCHANGE_OTHER;
        return;
    }
    const LIST_DATA* pWasCurrent = pCurSong;
    if (InRun(pCurSong, pFirst, pLast)) pCurSong = pLast->Next ? pLast->Next : pFirst->Previous;
    if (InRun(pSongList, pFirst, pLast)) pSongList = nullptr;
    SLDeleteRun(pFirst, pLast, iFirst, cSongs);
    lastEdit = {ulQueueChanges, QCHANGE_REMOVE, iFirst, cSongs, 0};
    sQueSize -= cSongs;
    CountPosition();
    SendQueCur(hwnd);
    SendQueTot(hwnd);
    if (pCurSong != pWasCurrent) SendSongText(hwnd, pCurSong);
}

void PlayAt(HWND hwnd, LONG iSong) {
    LIST_DATA* pTo = iSong >= 0 && iSong < sQueSize ? NodeAt(iSong) : nullptr;
    if (!pTo) return;
    sQueCur = iSong + 1;
    pSongList = pTo;
    if (Status == QSTAT_STOPPED) {
        pCurSong = pTo;
    } else {
        Status = QSTAT_SWITCHING;
    }
    CommonEnding(hwnd);
}

void AddAt(HWND hwnd, const std::vector<std::string>& entries, LONG iBefore) {
    LONG iAt = iBefore >= 0 && iBefore < sQueSize ? iBefore : sQueSize;
    LIST_DATA* pBefore = iAt < sQueSize ? NodeAt(iAt) : nullptr;
    size_t iNext = 0;
    if (Status == QSTAT_EMPTY) {
        AddSong(hwnd, entries.front().c_str(), 1);
        iNext = 1;
    }
    if (iNext == entries.size()) return;
    for (; iNext < entries.size(); ++iNext) {
        SLInsertBefore(entries[iNext].c_str(), pBefore, iAt++);
        AskSongInfo(PathOfEntry(entries[iNext].c_str()));
        ++sQueSize;
    }
    const LONG sBefore = sQueCur;
    CountPosition();
    if (sQueCur != sBefore) SendQueCur(hwnd);
    SendQueTot(hwnd);
}

HWND hwndQueueWatcher = NULLHANDLE;
ULONG ulQueueWatchMsg = 0;

// What plays is told, to the desktop and to the queue's watcher.
void Tell(HWND hwnd) {
    PublishNowPlaying(hwnd);
    if (hwndQueueWatcher) WinSendMsg(hwndQueueWatcher, ulQueueWatchMsg, nullptr, nullptr);
}

// Every change ends here, with the controller's state whole: it is kept as
// one record, and told.
void Changed(HWND hwnd) {
    KeptCommit(sQueCur - 1);
    Tell(hwnd);
}

}  // namespace

const QUEUE_EDIT& LastQueueEdit() { return lastEdit; }

void MoveSongs(HWND hwnd, LONG iFirst, LONG cSongs, LONG iBefore) {
    ++ulQueueChanges;
    lastEdit = {ulQueueChanges, QCHANGE_NONE, 0, 0, 0};
    MoveRun(hwnd, iFirst, cSongs, iBefore);
    Changed(hwnd);
}

void RemoveSongs(HWND hwnd, LONG iFirst, LONG cSongs) {
    ++ulQueueChanges;
    lastEdit = {ulQueueChanges, QCHANGE_NONE, 0, 0, 0};
    RemoveRun(hwnd, iFirst, cSongs);
    Changed(hwnd);
}

void PlaySongAt(HWND hwnd, LONG iSong) {
    ++ulQueueChanges;
    PlayAt(hwnd, iSong);
    Changed(hwnd);
}

void AddSongsAt(HWND hwnd, const std::vector<std::string>& entries, LONG iBefore) {
    if (entries.empty()) return;
    ++ulQueueChanges;
    AddAt(hwnd, entries, iBefore);
    Changed(hwnd);
}

void WatchQueue(HWND hwnd, ULONG msg) {
    hwndQueueWatcher = hwnd;
    ulQueueWatchMsg = msg;
}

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

BOOL StopAfterOn() { return fStopAfter; }

void ShowModes(HWND hwnd) {
    ForgetOrder();
    SendModes(hwnd);
    PublishMediaState();
}

void* LoadSongList(HWND hwnd, const char* pszNewSong, ULONG cmd) {
    if (cmd == QCMD_CURRENT) return Command(hwnd, pszNewSong, cmd);
    ++ulQueueChanges;
    // A song handed over by an earlier version's hand-off.
    if (cmd == QCMD_ADD) KeptHandOffTaken(pszNewSong);
    void* pResult = Command(hwnd, pszNewSong, cmd);
    Changed(hwnd);
    return pResult;
}

void AddSongs(HWND hwnd, const std::vector<std::string>& entries) {
    AddSongsAs(hwnd, entries, GenOptions.fNewAction);
}

void AddSongsAs(HWND hwnd, const std::vector<std::string>& entries, ULONG ulNewAction) {
    if (entries.empty()) return;
    ++ulQueueChanges;
    AddEntries(hwnd, entries, ulNewAction);
    Changed(hwnd);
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
    Tell(hwnd);
}


void JumpTo(HWND hwnd, LONG iEntry) {
    if (iEntry < 0 || iEntry >= sQueSize) return;
    LIST_DATA* pTo = rootSong;
    for (LONG i = 0; i < iEntry && pTo; ++i) pTo = pTo->Next;
    if (!pTo) return;
    ++ulQueueChanges;
    sQueCur = iEntry + 1;
    if (Status == QSTAT_STOPPED) {
        pCurSong = pTo;
        SendQueCur(hwnd);
        SendSongText(hwnd, pCurSong);
        PlaySong(hwnd);
    } else {
        pSongList = pTo;
        Status = QSTAT_SWITCHING;
        CommonEnding(hwnd);
    }
    Changed(hwnd);
}

void RemoveEntries(HWND hwnd, std::vector<LONG> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<std::string> kept;
    LONG iCurrent = -1;       // the current song's place among the kept ones
    LONG iAfterCurrent = -1;  // where the song after a removed current one stands
    size_t iRemove = 0;
    LONG iEntry = 0;
    bool fCurrentGone = false;
    for (const LIST_DATA* p = rootSong; p; p = p->Next, ++iEntry) {
        while (iRemove < positions.size() && positions[iRemove] < iEntry) ++iRemove;
        const bool fRemoved = iRemove < positions.size() && positions[iRemove] == iEntry;
        if (p == pCurSong) fCurrentGone = fRemoved;
        if (fRemoved) continue;
        if (p == pCurSong) iCurrent = static_cast<LONG>(kept.size());
        if (fCurrentGone && iAfterCurrent < 0) iAfterCurrent = static_cast<LONG>(kept.size());
        kept.emplace_back(p->pszFile);
    }
    if (static_cast<LONG>(kept.size()) == sQueSize) return;
    ++ulQueueChanges;
    if (fCurrentGone) {
        // What plays is stopped as Stop stops it; the song that followed it
        // is current then, or the last one when it was the last.
        if (Status == QSTAT_PLAYING || Status == QSTAT_SWITCHING) StopSong(hwnd);
        iCurrent = iAfterCurrent >= 0 ? iAfterCurrent : static_cast<LONG>(kept.size()) - 1;
    }
    ReplaceQueue(hwnd, kept, iCurrent);
    Changed(hwnd);
}

void SetQueue(HWND hwnd, const std::vector<std::string>& entries, LONG iCurrent) {
    ++ulQueueChanges;
    ReplaceQueue(hwnd, entries, iCurrent);
    Changed(hwnd);
}
