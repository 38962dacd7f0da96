/*
 * Serves other processes through memory blocks: takes paths out of them, writes the state or the
 * queue into them and applies the edits they describe. Each block is measured with DosQueryMem
 * before it is used. A hand-off comes through twice: KeepGivenPaths records its paths on arrival,
 * then GivenPaths marks the same block as taken and decodes it again for queuing. NoteChange keeps
 * its own memory of the last state, so it can be called after messages that changed nothing.
 */
#include "ui/main/remote_requests.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/path_list.h"
#include "queue/controller.h"
#include "queue/kept_queue.h"
#include "queue/song_info.h"
#include "queue/song_list.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"

namespace {

// The backslash is doubled so that the result can be undone: a backslash followed by the letter n
// in a name gives two backslashes and n, a real newline only one and n.
std::string Escaped(const char* psz) {
    std::string text;
    for (; *psz; ++psz) {
        if (*psz == '\\') {
            text += "\\\\";
        } else if (*psz == '\n') {
            text += "\\n";
        } else {
            text += *psz;
        }
    }
    return text;
}

// A held song outranks Status, so "waiting" can hide any other state. While switching, the pause
// state is not asked for.
const char* StateName() {
    if (SongHeld()) return "waiting";
    switch (Status) {
        case QSTAT_PLAYING:
            return SongPaused() ? "paused" : "playing";
        case QSTAT_SWITCHING:
            return "playing";
        case QSTAT_STOPPED:
            return "stopped";
        default:
            return "empty";
    }
}

// What is known of the current song, and how long it has played: title
// (its file's name where the file names none), artist, album, duration (its
// length in whole seconds, empty when not known) and elapsed (whole seconds
// played by the program's clock, empty while nothing plays).
std::string SongLines(const char* pszPath) {
    // pInfo is null for an empty path and may be null for a real one, so each use below tests it.
    const SONG_INFO* pInfo = *pszPath ? QuerySongInfo(pszPath) : nullptr;
    std::string title = pInfo && !pInfo->title.empty() ? pInfo->title : (*pszPath ? FNOnly(pszPath) : "");
    std::string duration;
    // Rounds to the nearest second: 213500 ms gives 214. A known length under half a second gives
    // 0, not an empty value.
    if (pInfo && pInfo->ulMilliseconds > 0) duration = std::to_string((pInfo->ulMilliseconds + 500) / 1000);
    // A negative result means that nothing plays. Elapsed time is cut, not rounded: 1999 ms gives
    // 1.
    const LONG lPlayed = PlayedMs();
    const std::string elapsed = lPlayed >= 0 ? std::to_string(lPlayed / 1000) : "";
    return "title: " + Escaped(title.c_str()) + "\nartist: " + Escaped(pInfo ? pInfo->artist.c_str() : "") +
           "\nalbum: " + Escaped(pInfo ? pInfo->album.c_str() : "") + "\nduration: " + duration +
           "\nelapsed: " + elapsed + "\n";
}

// The paths that a block given by another process holds: the list of a
// hand-off (WM_QUEUEFILES), or the one entry string of an earlier version's
// QCMD_ADD. Anything else holds none.
std::vector<std::string> BlockPaths(ULONG msg, const void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (!pBlock || DosQueryMem(const_cast<void*>(pBlock), &cb, &fl) != NO_ERROR) return {};
    if (msg == WM_QUEUEFILES) return DecodePathList(pBlock, cb);
    const char* pszEntry = static_cast<const char*>(pBlock);
    // The search stops at the block's end, so cch == cb means that no zero byte was found. Fewer
    // than two characters cannot be a quoted entry.
    const size_t cch = strnlen(pszEntry, cb);
    if (cch == cb || cch < 2 || pszEntry[0] != '"') return {};
    return {PathOfEntry(pszEntry)};
}

// The playing modes, as --status reports them.
std::string ModeLines() {
    // Indexed by RepeatMode(), so the names must stay in the order REPEAT_OFF, REPEAT_ALL,
    // REPEAT_ONE.
    static const char* const kRepeatNames[] = {"off", "all", "one"};
    return std::string("shuffle: ") + (ShuffleOn() ? "on" : "off") +
           "\nrepeat: " + kRepeatNames[RepeatMode()] + "\nstop-after: " + (StopAfterOn() ? "on" : "off") +
           "\n";
}

}  // namespace

std::vector<std::string> GivenPaths(const void* pBlock) {
    // The block's address ties this call to the KeepHandOff that KeepGivenPaths made for the same
    // message.
    KeptHandOffTaken(pBlock);
    return BlockPaths(WM_QUEUEFILES, pBlock);
}

void KeepGivenPaths(ULONG msg, PVOID mp1, MPARAM mp2) {
    const bool fHandOff = msg == WM_QUEUEFILES || (msg == WM_QUEUECMD && LONGFROMMP(mp2) == QCMD_ADD);
    if (fHandOff) KeepHandOff(mp1, BlockPaths(msg, mp1));
}

void WriteStatus(HWND hwnd, void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    // cb must not be 0, because cb - 1 below would wrap round to a huge length.
    if (DosQueryMem(pBlock, &cb, &fl) != NO_ERROR || !(fl & PAG_WRITE) || cb == 0) return;
    IZ_SHOWN shown = {};
    WinSendMsg(WinWindowFromID(hwnd, ID_INFOZONE), WM_IZ_QUERYSHOWN, MPFROMP(&shown), nullptr);
    char szTime[32] = "";
    // Negative seconds mean that no time is shown, and szTime stays empty. Minutes are not carried
    // into hours: 125 gives 2:05 and 3725 gives 62:05.
    if (shown.lSeconds >= 0) {
        std::snprintf(szTime, sizeof szTime, "%ld:%02ld", static_cast<long>(shown.lSeconds / 60),
                      static_cast<long>(shown.lSeconds % 60));
    }
    // With an empty queue the display shows its idle texts, no player.
    const LIST_DATA* pSong = ShownSong();
    const char* pszSong = pSong ? PathOfEntry(pSong->pszFile) : "";
    const char* pszPlayer = pSong ? shown.pszPlayer : "";
    const std::string text = std::string("state: ") + StateName() + "\nposition: " + std::to_string(sQueCur) +
                             "\nlength: " + std::to_string(sQueSize) + "\ntime: " + szTime +
                             "\nsong: " + Escaped(pszSong) + "\nplayer: " + Escaped(pszPlayer) + "\n" +
                             ModeLines() + SongLines(pszSong);
    // Text that is too long is cut to leave room for the zero byte: a block of 4096 bytes gets at
    // most 4095 characters. WriteQueueList writes no partial text instead.
    const size_t cch = std::min<size_t>(text.size(), cb - 1);
    std::memcpy(pBlock, text.data(), cch);
    static_cast<char*>(pBlock)[cch] = '\0';
}

// Maps QUEUE_AS_FIRST to option 0, the next value to 1 and so on. A negative mp2 becomes a huge
// ULONG and so falls back to the setting.
ULONG QueuingOfHandOff(MPARAM mp2) {
    const ULONG ulAs = static_cast<ULONG>(LONGFROMMP(mp2));
    return ulAs >= QUEUE_AS_FIRST && ulAs <= QUEUE_AS_LAST ? ulAs - QUEUE_AS_FIRST : GenOptions.fNewAction;
}

// An empty queue returns 1, for the zero byte alone, which keeps it apart from the 0 of a refused
// block.
LONG WriteQueueList(void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (DosQueryMem(pBlock, &cb, &fl) != NO_ERROR || !(fl & PAG_WRITE) || cb == 0) return 0;
    std::string text;
    for (const LIST_DATA* p = rootSong; p; p = p->Next) {
        // Compares the entries themselves, not their paths, so a song queued twice is marked only
        // where it is current.
        text += p == pCurSong ? "> " : "  ";
        text += Escaped(PathOfEntry(p->pszFile));
        text += '\n';
    }
    // The size plus its zero byte must still fit the LONG returned.
    if (text.size() >= static_cast<size_t>(LONG_MAX)) return 0;
    // Strictly less, to leave room for the zero byte: 99 characters fit a block of 100. With a
    // block of 99 the asker gets an empty string and the answer 100.
    if (text.size() < cb) {
        std::memcpy(pBlock, text.c_str(), text.size() + 1);
    } else {
        static_cast<char*>(pBlock)[0] = '\0';
    }
    return static_cast<LONG>(text.size() + 1);
}

// Reads all numbers before acting, so one bad number leaves the whole queue as it was.
void EditQueue(HWND hwnd, const void* pBlock, ULONG ulEdit) {
    ULONG cb = 0;
    ULONG fl = 0;
    // Each number takes four bytes and one zero byte ends the block: 5 bytes hold one number, 9
    // hold two, and 8 are refused because 7 is not a multiple of 4.
    if (DosQueryMem(const_cast<void*>(pBlock), &cb, &fl) != NO_ERROR || cb < 5 || (cb - 1) % 4 != 0 ||
        static_cast<const char*>(pBlock)[cb - 1] != '\0') {
        return;
    }
    const size_t cNumbers = (cb - 1) / 4;
    // There is at least one number here, so an empty queue always returns at this point. A jump
    // needs exactly one target.
    if (cNumbers > static_cast<size_t>(sQueSize) || (ulEdit == QEDIT_JUMP && cNumbers != 1)) return;
    std::vector<LONG> positions;
    const auto* pb = static_cast<const unsigned char*>(pBlock);
    for (size_t i = 0; i < cNumbers; ++i, pb += 4) {
        // Lowest byte first: 44, 1, 0, 0 gives 300. The top byte is made a ULONG before the shift,
        // since as an int it could run into the sign bit.
        const ULONG ulNumber = pb[0] | pb[1] << 8 | pb[2] << 16 | static_cast<ULONG>(pb[3]) << 24;
        // Zero is refused before the subtraction below turns the 1-based number into a 0-based
        // position.
        if (ulNumber == 0 || ulNumber > static_cast<ULONG>(sQueSize)) return;
        positions.push_back(static_cast<LONG>(ulNumber - 1));
    }
    if (ulEdit == QEDIT_JUMP) {
        JumpTo(hwnd, positions.front());
    } else if (ulEdit == QEDIT_REMOVE) {
        RemoveEntries(hwnd, positions);
    }
}

void NoteChange() {
    static ULONG ulLastStatus = QSTAT_EMPTY;
    static BOOL fLastPaused = FALSE;
    static std::string lastSong;
    const std::string song = pCurSong ? pCurSong->pszFile : "";
    // A switch plays on: --status says "playing" for both.
    const ULONG ulStatus = Status == QSTAT_SWITCHING ? QSTAT_PLAYING : Status;
    // The song is compared by its text, so moving between two entries with the same pszFile in the
    // same state counts as no change.
    if (ulStatus == ulLastStatus && SongPaused() == fLastPaused && song == lastSong) return;
    ulLastStatus = ulStatus;
    fLastPaused = SongPaused();
    lastSong = song;
    // The new state is already remembered by now, so a change met while SharedHwnd is null is not
    // counted later. The offset is in bytes, hence the cast to char*.
    if (SharedHwnd) {
        PlatBumpSharedWord(
            reinterpret_cast<ULONG*>(reinterpret_cast<char*>(SharedHwnd) + kChangeCountOffset));
    }
}
