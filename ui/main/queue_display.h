// The display as the main window keeps it: the one place that has it show
// the queue, from what the controller tells and what the launcher reports.
// Main thread only.
#pragma once

#include "platform/platform.h"
#include "queue/controller.h"

// The view of the queue that the main window gives the controller.
extern const QUEUE_VIEW DisplayView;

// WM_SONGPLAYER: the launcher's song and its player (none for null).
void ShowSongPlayer(HWND hwnd, const char* pszSong, const char* pszPlayer);
