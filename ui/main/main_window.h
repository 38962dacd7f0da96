// The main window: dialog 100 with the display, the eight buttons and the
// bitmap background; it turns buttons, the open dialog, drops and hand-offs
// into queue commands, comes to the front when a later start asks, deletes
// the current song's file, opens the settings notebook and saves its
// position when it closes.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "queue/song_sources.h"

MRESULT fnTunedeck(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Queues what the user gave (dropped, chosen in the open dialog, named on
// the command line or handed over by a later start), each path as the songs
// it stands for (a folder's songs, a list's entries), as one addition by the
// queuing option, and says once what had to be left out, together with what
// skips already counts. Once the window has closed, the queue takes nothing
// more.
void QueuePaths(HWND hwnd, const std::vector<std::string>& paths, SOURCE_SKIPS& skips);
// The same with the queuing option ulNewAction (GenOptions.fNewAction's
// values) in place of the setting.
void QueuePathsAs(HWND hwnd, const std::vector<std::string>& paths, ULONG ulNewAction, SOURCE_SKIPS& skips);
