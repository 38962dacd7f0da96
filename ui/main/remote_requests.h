// What the main window does for other processes beyond a single queue
// command: the files of a batch handed over at once, the state asked for by
// `tunedeck --status`, and closing for `tunedeck --quit`. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

// WM_QUEUEFILES: the paths in a block given by another process, which the
// main window now queues.
std::vector<std::string> GivenPaths(const void* pBlock);

// On the thread that receives a message from another process, before its
// sender is answered: the paths of a hand-off (WM_QUEUEFILES, or an earlier
// version's WM_QUEUECMD with QCMD_ADD) are recorded in the kept queue, so
// that a crash after the answer cannot lose them.
void KeepGivenPaths(ULONG msg, PVOID mp1, MPARAM mp2);

// WM_QUERYSTATUS: writes the state into the writable block given by the
// asking process, as "key: value" lines ending with a zero byte: state
// (playing, paused, stopped, empty, or waiting while a box about the
// current song waits for an answer), position and length of the queue, time (as
// the display shows it, empty while it shows none), song (the current
// song's path), player (as the display shows it), then title, artist,
// album, duration and elapsed (seconds) of the current song. A backslash and a
// newline in a value are written as "\\" and "\n", so each line stays one.
void WriteStatus(HWND hwnd, void* pBlock);
