// The queue window, "Tunedeck Queue": the whole queue as a list that
// follows every change, a row per song with its position, title and
// length, the current song marked and kept in view. Keyboard first: Enter
// plays the selected song, Delete takes the selected ones out, Ctrl+Up and
// Ctrl+Down move them; a drag moves them too, and files dropped on it are
// queued where they are dropped. Q and Escape close it; the main window's
// other keys (Pause, the media keys) work here as there. Whether it is
// open, its place and its size are kept from one run to the next. Main
// thread only.
#pragma once

#include "platform/platform.h"

// Private messages to the queue window.
#define WM_QW_QUEUECHANGED (WM_USER + 40)  // from the queue controller (WatchQueue)
#define WM_QW_SONGINFO (WM_USER + 41)      // more is known of the songs (WatchSongInfo)

MRESULT fnQueueWindow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Opens the queue window for the main window hwndMain (where its commands,
// drops and keys go), or closes it when it is open.
void ToggleQueueWindow(HWND hwndMain);
// Start-up: opens it when it was open as Tunedeck last closed.
void RestoreQueueWindow(HWND hwndMain);
// Tunedeck closes: whether the window is open, and its place, are kept,
// and it goes.
void EndQueueWindow();
// The queue window, or NULLHANDLE while it is closed.
HWND QueueWindow();
