// The player that an earlier run of Tunedeck left playing, taken up by this
// one: a thread that stands for its launcher, waits for its end and reports
// it with WM_SONGDONE, as a launcher does.
#pragma once

#include "platform/platform.h"

// What the controller gives the thread: the main window it reports to, the
// termination queue the taken-up session reports to, and the player.
// Copied when the thread starts.
typedef struct _ADOPTDATA {
    HWND hwndMain;
    HQUEUE hqTerm;
    PROCESSIDENTITY player;
} ADOPTDATA;

// Thread function; pAdopt_in is an ADOPTDATA.
void KeepAdoptedSong(void* pAdopt_in);
