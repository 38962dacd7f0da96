/*
 * Turns the callbacks of a QUEUE_VIEW into WM_IZ_ messages for the ID_INFOZONE child of the window
 * passed in. DisplayView hands these functions out as a table, and ShowSongPlayer adds a direct
 * way in for a song with its player. No state is kept here.
 */
#include "ui/main/queue_display.h"

#include <algorithm>
#include <climits>

#include "resources/Tunedeck.h"
#include "ui/display/info_zone.h"

namespace {

// Sends rather than posts, so the caller's strings in mp1 and mp2 still exist while the display
// handles the message.
void SendDisplay(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WinSendMsg(WinWindowFromID(hwnd, ID_INFOZONE), msg, mp1, mp2);
}

// The display takes a 16-bit count and shows at most 99, so a longer queue
// is sent as the largest count it takes rather than one that wraps.
MPARAM CountParam(LONG lCount) { return MPFROMSHORT(static_cast<USHORT>(std::min<LONG>(lCount, SHRT_MAX))); }

void ShowSong(HWND hwnd, const char* pszSong) { SendDisplay(hwnd, WM_IZ_SETSONG, MPFROMP(pszSong), 0); }

void ShowPosition(HWND hwnd, LONG lPosition) { SendDisplay(hwnd, WM_IZ_SETQUECUR, CountParam(lPosition), 0); }

void ShowLength(HWND hwnd, LONG lLength) { SendDisplay(hwnd, WM_IZ_SETQUETOT, CountParam(lLength), 0); }

void ShowStopped(HWND hwnd) { SendDisplay(hwnd, WM_IZ_STOPPED, 0, 0); }

void ShowPaused(HWND hwnd, BOOL fPaused) { SendDisplay(hwnd, WM_IZ_PAUSED, MPFROMLONG(fPaused), 0); }

void ShowTakenUp(HWND hwnd, const char* pszSong, const char* pszPlayer, ULONG ulPlayedSeconds) {
    SendDisplay(hwnd, WM_IZ_SETSONG, MPFROMP(pszSong), MPFROMP(pszPlayer));
    SendDisplay(hwnd, WM_IZ_SETTIME, MPFROMLONG(ulPlayedSeconds), 0);
}

// Translates bit by bit, so the QMODE_ and IZ_MODE_ values need not agree. A mode without a line
// here is dropped silently.
void ShowModes(HWND hwnd, ULONG flModes) {
    ULONG flShown = 0;
    if (flModes & QMODE_SHUFFLE) flShown |= IZ_MODE_SHUFFLE;
    if (flModes & QMODE_REPEAT_ALL) flShown |= IZ_MODE_REPEAT_ALL;
    if (flModes & QMODE_REPEAT_ONE) flShown |= IZ_MODE_REPEAT_ONE;
    if (flModes & QMODE_STOP_AFTER) flShown |= IZ_MODE_STOP_AFTER;
    SendDisplay(hwnd, WM_IZ_SETMODES, MPFROMLONG(flShown), 0);
}

}  // namespace

// The order must follow the fields of QUEUE_VIEW: ShowPosition and ShowLength have the same
// signature, so swapping them would still compile.
const QUEUE_VIEW DisplayView = {ShowSong, ShowPosition, ShowLength, ShowStopped, ShowPaused, ShowTakenUp, ShowModes};

void ShowSongPlayer(HWND hwnd, const char* pszSong, const char* pszPlayer) {
    SendDisplay(hwnd, WM_IZ_SETSONG, MPFROMP(pszSong), MPFROMP(pszPlayer));
}
