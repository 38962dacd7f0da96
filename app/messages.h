// The main window's private messages, in one place so that their numbers
// stay distinct: the buttons, drops, the hand-off and the launchers send
// them, and the main window hands them to the queue controller.
#pragma once

#include "platform/platform.h"

#define WM_QUEUECMD (WM_USER + 1)  // mp1: entry string for QCMD_ADD, else 0; mp2: a QCMD_ command
#define WM_SONGDONE (WM_USER + 2)  // posted by a launcher when its song is over
// Sent by a launcher just before the box that says why its song cannot be
// played: the song is not playing while the box waits for an answer.
#define WM_SONGHELD (WM_USER + 13)
#define WM_SHOWSELF (WM_USER + 10)  // sent by a later start without a file: come to the front
#define WM_MEDIACMD (WM_USER + 11)  // posted by the desktop's media controls; mp1: a MEDIA_ action
#define WM_SONGINFO (WM_USER + 12)  // sent when more is known of the songs (queue/song_info.h)
// Sent by a later start or remote command: several files in one given block
// (mp1: the entry strings back to back, each ending with a zero byte).
#define WM_QUEUEFILES (WM_USER + 20)
// Sent by `tunedeck --status`: mp1 is a given writable block that the main
// window fills with its state as "key: value" lines and a zero byte.
#define WM_QUERYSTATUS (WM_USER + 21)
// Sent by `tunedeck --quit`: close as the close button does.
#define WM_REMOTECLOSE (WM_USER + 22)
// Sent by the queue window: files dropped on it (mp1: the PDRAGINFO, valid
// while the message is handled), to be queued before the song at the
// position in mp2 (from 0; the queue's length or more: at the end).
#define WM_DROPAT (WM_USER + 23)
