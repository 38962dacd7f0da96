#include "ui/main/remote_requests.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "app/globals.h"
#include "app/hand_off.h"
#include "app/messages.h"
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

ULONG QueuingOfHandOff(MPARAM mp2) {
    const ULONG ulAs = static_cast<ULONG>(LONGFROMMP(mp2));
    return ulAs >= QUEUE_AS_FIRST && ulAs <= QUEUE_AS_LAST ? ulAs - QUEUE_AS_FIRST : GenOptions.fNewAction;
}

LONG WriteQueueList(void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (DosQueryMem(pBlock, &cb, &fl) != NO_ERROR || !(fl & PAG_WRITE) || cb == 0) return 0;
    std::string text;
    for (const LIST_DATA* p = rootSong; p; p = p->Next) {
        text += p == pCurSong ? "> " : "  ";
        text += Escaped(PathOfEntry(p->pszFile));
        text += '\n';
    }
    if (text.size() >= static_cast<size_t>(LONG_MAX)) return 0;
    if (text.size() < cb) {
        std::memcpy(pBlock, text.c_str(), text.size() + 1);
    } else {
        static_cast<char*>(pBlock)[0] = '\0';
    }
    return static_cast<LONG>(text.size() + 1);
}

void EditQueue(HWND hwnd, const void* pBlock, ULONG ulEdit) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (DosQueryMem(const_cast<void*>(pBlock), &cb, &fl) != NO_ERROR || cb < 5 || (cb - 1) % 4 != 0 ||
        static_cast<const char*>(pBlock)[cb - 1] != '\0') {
        return;
    }
    const size_t cNumbers = (cb - 1) / 4;
    if (cNumbers > static_cast<size_t>(sQueSize) || (ulEdit == QEDIT_JUMP && cNumbers != 1)) return;
    std::vector<LONG> positions;
    const auto* pb = static_cast<const unsigned char*>(pBlock);
    for (size_t i = 0; i < cNumbers; ++i, pb += 4) {
        const ULONG ulNumber = pb[0] | pb[1] << 8 | pb[2] << 16 | static_cast<ULONG>(pb[3]) << 24;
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
    if (ulStatus == ulLastStatus && SongPaused() == fLastPaused && song == lastSong) return;
    ulLastStatus = ulStatus;
    fLastPaused = SongPaused();
    lastSong = song;
    if (SharedHwnd) {
        PlatBumpSharedWord(
            reinterpret_cast<ULONG*>(reinterpret_cast<char*>(SharedHwnd) + kChangeCountOffset));
    }
}
