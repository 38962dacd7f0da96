#include "ui/main/remote_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "queue/controller.h"
#include "queue/kept_queue.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"

namespace {

// A queue entry string: the double quote and a path of up to CCHMAXPATH
// bytes.
constexpr size_t CCH_ENTRY_MAX = CCHMAXPATH + 1;

// The entries in the block, in order.
std::vector<const char*> SplitEntries(const char* pEntries, size_t cb) {
    std::vector<const char*> entries;
    size_t offset = 0;
    while (offset < cb) {
        const char* pszEntry = pEntries + offset;
        const size_t cch = strnlen(pszEntry, cb - offset);
        if (cch == cb - offset) break;
        if (cch > 1 && cch <= CCH_ENTRY_MAX && pszEntry[0] == '"') entries.push_back(pszEntry);
        offset += cch + 1;
    }
    return entries;
}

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

}  // namespace

std::vector<std::string> EntryPaths(const char* pEntries, size_t cb) {
    std::vector<std::string> paths;
    for (const char* pszEntry : SplitEntries(pEntries, cb)) paths.emplace_back(pszEntry + 1);
    return paths;
}

namespace {

std::vector<std::string> BlockPaths(const void* pBlock) {
    ULONG cb = 0;
    ULONG fl = 0;
    if (!pBlock || DosQueryMem(const_cast<void*>(pBlock), &cb, &fl) != NO_ERROR) return {};
    return EntryPaths(static_cast<const char*>(pBlock), cb);
}

}  // namespace

std::vector<std::string> GivenPaths(const void* pBlock) {
    KeptHandOffTaken(pBlock);
    return BlockPaths(pBlock);
}

void KeepGivenPaths(ULONG msg, PVOID mp1, MPARAM mp2) {
    const bool fHandOff = msg == WM_QUEUEFILES || (msg == WM_QUEUECMD && LONGFROMMP(mp2) == QCMD_ADD);
    if (fHandOff) KeepHandOff(mp1, BlockPaths(mp1));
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
    const char* pszSong = pCurSong ? pCurSong->pszFile : "";
    const char* pszPlayer = pCurSong ? shown.pszPlayer : "";
    if (*pszSong == '"') ++pszSong;
    const std::string text = std::string("state: ") + StateName() + "\nposition: " + std::to_string(sQueCur) +
                             "\nlength: " + std::to_string(sQueSize) + "\ntime: " + szTime +
                             "\nsong: " + Escaped(pszSong) + "\nplayer: " + Escaped(pszPlayer) + "\n";
    const size_t cch = std::min<size_t>(text.size(), cb - 1);
    std::memcpy(pBlock, text.data(), cch);
    static_cast<char*>(pBlock)[cch] = '\0';
}
