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

// The main window's private messages. Its launchers' three (WM_SONGPLAYER,
// WM_SONGDONE, WM_SONGHELD) are in player/launcher.h, which stands below this window;
// a switch over all of them in the window's procedure keeps them distinct.
#define WM_QUEUECMD (WM_USER + 1)  // mp1: entry string for QCMD_ADD, else 0; mp2: a QCMD_ command
#define WM_SHOWSELF (WM_USER + 10)  // sent by a later start without a file: come to the front
#define WM_MEDIACMD (WM_USER + 11)  // posted by the desktop's media controls; mp1: a MEDIA_ action
#define WM_SONGINFO (WM_USER + 12)  // sent when more is known of the songs (queue/song_info.h)
// Sent by a later start or remote command: several files in one given block
// (mp1: the paths as app/path_list.h lays them out); mp2: how they are
// queued, QUEUE_AS_SETTING or QUEUE_AS_FIRST + a queuing option (0 no
// queuing, 1 append, 2 insert) for this hand-off only.
#define WM_QUEUEFILES (WM_USER + 20)
#define QUEUE_AS_SETTING 0
#define QUEUE_AS_FIRST 1
#define QUEUE_AS_LAST 3
// Sent by `tunedeck --status`: mp1 is a given writable block that the main
// window fills with its state as "key: value" lines and a zero byte.
#define WM_QUERYSTATUS (WM_USER + 21)
// Sent by `tunedeck --quit`: close as the close button does.
#define WM_REMOTECLOSE (WM_USER + 22)
// Sent by `tunedeck --list`: mp1 is a given writable block that the main
// window fills with the queue, one escaped path a line, and a zero byte;
// the result is the size that takes, which may be more than the block has.
#define WM_QUERYLIST (WM_USER + 23)
// Sent by `tunedeck --jump` and `--remove`: mp1 is a given block of 1-based
// entry numbers, four bytes each, least significant first, and a zero byte
// (a block from outside must hold one); mp2 QEDIT_JUMP (one number) or
// QEDIT_REMOVE.
#define WM_QUEUEEDIT (WM_USER + 24)
#define QEDIT_JUMP 1
#define QEDIT_REMOVE 2
// Sent by the queue window: files dropped on it (mp1: the PDRAGINFO, valid
// while the message is handled), to be queued before the song at the
// position in mp2 (from 0; the queue's length or more: at the end).
#define WM_DROPAT (WM_USER + 25)

// Points at offset 0 of the instance block, which holds the main window's
// handle. Set by start-up; the main window releases the block when it
// closes, and this is then null. Main thread only.
extern HWND* SharedHwnd;
// Where in the instance block the main window counts the changes of the
// current song and of the state (a shared word), which `--wait` waits for.
inline constexpr size_t kChangeCountOffset = 8;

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
