// The player launcher: one thread per song that finds the song's player,
// starts it as a session, waits for its end and reports it to the main
// window with WM_SONGDONE, whatever happened.
#pragma once

#include "platform/platform.h"

// The termination queue every launcher's session reports to.
#define TD_TERM_QUEUE "\\QUEUES\\TD_TERM.QUE"

// What the controller gives a launcher: the main window it reports to, and
// the path of its song, as queued. Both are copied when the launcher starts.
typedef struct _LAUNCHDATA {
    HWND hwndMain;
    const char* pszPath;
} LAUNCHDATA;

// Thread function; pLaunch_in is a LAUNCHDATA.
void NewSong(void* pLaunch_in);
