// The information display: the LCD-like child window (id 8002) of the main
// window that shows the song, the player, the state, the queue position and
// length, and the play time. Main thread only.
#pragma once

#include "platform/platform.h"

#define INFOZONE_CLASS "TDInfoZone"

// Private messages to the display, each sent with WinSendMsg.
#define WM_IZ_SETSONG (WM_USER + 2)    // mp1: the song's path or 0 (idle texts); mp2: player name or 0
#define WM_IZ_SETQUECUR (WM_USER + 3)  // mp1: queue position (low 16 bits)
#define WM_IZ_SETQUETOT (WM_USER + 4)  // mp1: queue length (low 16 bits)
#define WM_IZ_STOPPED (WM_USER + 5)    // shows STOPPED and a blank time at the next paint
#define WM_IZ_PAUSED (WM_USER + 6)     // mp1 TRUE: shows PAUSED, the time stands; FALSE: playing again
#define WM_IZ_SONGINFO (WM_USER + 7)   // more is known of the songs: the song is named anew
#define WM_IZ_SETTIME (WM_USER + 8)    // mp1: seconds the playing song has played already
#define WM_IZ_SETMODES (WM_USER + 9)   // mp1: the IZ_MODE_ flags of the modes that are on
#define WM_IZ_QUERYSHOWN (WM_USER + 20)  // mp1: an IZ_SHOWN to fill with what the display shows

// WM_IZ_SETMODES flags.
#define IZ_MODE_SHUFFLE 0x1
#define IZ_MODE_REPEAT_ALL 0x2
#define IZ_MODE_REPEAT_ONE 0x4
#define IZ_MODE_STOP_AFTER 0x8

// The song area names the song as SongTitleText (queue/song_info.h) does:
// "artist – title" where its file says so, else its file name; it follows
// what becomes known while it shows.

// What the display shows of the time and the player.
typedef struct _IZ_SHOWN {
    LONG lSeconds;          // the playing time shown; below zero while none shows
    const char* pszPlayer;  // the player's name, "" for none; valid until the display changes
} IZ_SHOWN;

// WM_CONTROL(ID_INFOZONE, IZN_QUEUECLICK) to the parent: a click on the
// queue's position and length numbers.
#define IZN_QUEUECLICK 1

// The idle texts.
#define IZ_IDLE_TITLE "Tunedeck 0.86\xC3\x9F"
#define IZ_IDLE_CREDIT "Tunedeck authors"

MRESULT fnInfoZone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
