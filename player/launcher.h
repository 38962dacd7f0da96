// The player launcher: one thread per song that finds the song's player,
// starts it as a session, waits for its end and reports it to the main
// window with WM_SONGDONE, whatever happened.
#pragma once

#include <atomic>

#include "platform/platform.h"

// The termination queue every launcher's session reports to.
#define TD_TERM_QUEUE "\\QUEUES\\TD_TERM.QUE"

// Id of the most recently started player session; 0 until the first start.
// Written by the launcher, read by the controller when it stops a session.
extern std::atomic<ULONG> pidSession;

// Set by the controller whenever it asks the session to stop, cleared by it
// just before it starts a launcher. A launcher that finds it set once its
// session has started stops that session at once, so that a stop asked for
// while the session was still starting is not lost.
extern std::atomic<bool> fStopAsked;

// What the controller gives a launcher: the main window it reports to, and
// the queue entry of its song. Both are copied when the launcher starts.
typedef struct _LAUNCHDATA {
    HWND hwndMain;
    const char* pszEntry;
} LAUNCHDATA;

// Thread function; pLaunch_in is a LAUNCHDATA.
void NewSong(void* pLaunch_in);
