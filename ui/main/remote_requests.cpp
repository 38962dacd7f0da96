#include "ui/main/remote_requests.h"

#include <algorithm>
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
    const SONG_INFO* pInfo = *pszPath ? QuerySongInfo(pszPath) : nullptr;
    std::string title = pInfo && !pInfo->title.empty() ? pInfo->title : (*pszPath ? FNOnly(pszPath) : "");
    std::string duration;
    if (pInfo && pInfo->ulMilliseconds > 0) duration = std::to_string((pInfo->ulMilliseconds + 500) / 1000);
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
    const size_t cch = strnlen(pszEntry, cb);
    if (cch == cb || cch < 2 || pszEntry[0] != '"') return {};
    return {PathOfEntry(pszEntry)};
}

}  // namespace

std::vector<std::string> GivenPaths(const void* pBlock) {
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
    if (DosQueryMem(pBlock, &cb, &fl) != NO_ERROR || !(fl & PAG_WRITE) || cb == 0) return;
    IZ_SHOWN shown = {};
    WinSendMsg(WinWindowFromID(hwnd, ID_INFOZONE), WM_IZ_QUERYSHOWN, MPFROMP(&shown), nullptr);
    char szTime[32] = "";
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
                             SongLines(pszSong);
    const size_t cch = std::min<size_t>(text.size(), cb - 1);
    std::memcpy(pBlock, text.data(), cch);
    static_cast<char*>(pBlock)[cch] = '\0';
}
