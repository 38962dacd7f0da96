// The player launcher: one thread per song that finds the song's player,
// starts it as a session, waits for its end and reports it to the main
// window with WM_SONGDONE, whatever happened.
#pragma once

#include "platform/platform.h"

// The termination queue every launcher's session reports to.
#define TD_TERM_QUEUE "\\QUEUES\\TD_TERM.QUE"

// What a launcher tells the window its LAUNCHDATA names. The numbers are
// the main window's private messages; they stay distinct from its others.
// The song and its player: mp1 the song's path, as the controller keeps
// it, mp2 the player's name or 0 for none. Posted once the player runs,
// which does not wait for the main window; sent before a box that says why
// it could not, so that the box shows with the song named. Both stay valid
// until the launcher has reported its end.
#define WM_SONGPLAYER (WM_USER + 3)
#define WM_SONGDONE (WM_USER + 2)  // posted by a launcher when its song is over
// Sent just before the box that says why its song cannot be played: the
// song is not playing while the box waits for an answer.
#define WM_SONGHELD (WM_USER + 13)
// Posted when the player failed at once on this song and on the one before:
// it most likely fails on every song, and the queue stops as Stop stops it.
#define WM_PLAYERFAILING (WM_USER + 14)

// What the controller gives a launcher: the main window it reports to, and
// the path of its song, as queued, which the controller keeps until the
// launcher has reported its end. The launcher writes the name of the player
// it chose into szPlayer.
typedef struct _LAUNCHDATA {
    HWND hwndMain;
    const char* pszPath;
    char szPlayer[CCHMAXPATH];
} LAUNCHDATA;

// Thread function; pLaunch_in is a LAUNCHDATA.
void NewSong(void* pLaunch_in);
