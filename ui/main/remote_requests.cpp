#include "ui/main/remote_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "app/path_list.h"
#include "queue/controller.h"
#include "queue/song_list.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"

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

// The playing modes, as --status reports them.
std::string ModeLines() {
    static const char* const kRepeatNames[] = {"off", "all", "one"};
    return std::string("shuffle: ") + (ShuffleOn() ? "on" : "off") +
           "\nrepeat: " + kRepeatNames[RepeatMode()] + "\nstop-after: " + (StopAfterOn() ? "on" : "off") +
           "\n";
}

}  // namespace

std::vector<std::string> GivenPaths(const void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (DosQueryMem(const_cast<void*>(pBlock), &cb, &fl) != NO_ERROR) return {};
    return DecodePathList(pBlock, cb);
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
    const char* pszSong = pCurSong ? PathOfEntry(pCurSong->pszFile) : "";
    const char* pszPlayer = pCurSong ? shown.pszPlayer : "";
    const std::string text = std::string("state: ") + StateName() + "\nposition: " + std::to_string(sQueCur) +
                             "\nlength: " + std::to_string(sQueSize) + "\ntime: " + szTime +
                             "\nsong: " + Escaped(pszSong) + "\nplayer: " + Escaped(pszPlayer) + "\n" +
                             ModeLines();
    const size_t cch = std::min<size_t>(text.size(), cb - 1);
    std::memcpy(pBlock, text.data(), cch);
    static_cast<char*>(pBlock)[cch] = '\0';
}
