// The main window's private messages, in one place so that their numbers
// stay distinct: the buttons, drops, the hand-off and the launchers send
// them, and the main window hands them to the queue controller.
#pragma once

#include "platform/platform.h"

#define WM_QUEUECMD (WM_USER + 1)  // mp1: entry string for QCMD_ADD, else 0; mp2: a QCMD_ command
#define WM_SONGDONE (WM_USER + 2)  // posted by a launcher when its song is over
#define WM_SHOWSELF (WM_USER + 10)  // sent by a later start without a file: come to the front
#define WM_MEDIACMD (WM_USER + 11)  // posted by the desktop's media controls; mp1: a MEDIA_ action
// Sent by a later start or remote command: several files in one given block
// (mp1: the entry strings back to back, each ending with a zero byte); mp2:
// how they are queued, QUEUE_AS_SETTING or QUEUE_AS_FIRST + a queuing
// option (0 no queuing, 1 append, 2 insert) for this hand-off only.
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
