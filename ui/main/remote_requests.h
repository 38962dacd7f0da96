// What the main window does for other processes beyond a single queue
// command: a batch of files handed over at once, the state asked for by
// `tunedeck --status`, and closing for `tunedeck --quit`. Main thread only.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Queues the entry strings in pEntries (cb bytes, back to back, each ending
// with a zero byte) in their order, each through the queuing option: with
// No Queuing the first replaces the queue and the rest are appended, with
// Insert they follow the current song in their order. A string that is no
// entry, or runs past cb, is skipped.
void QueueEntries(HWND hwnd, const char* pEntries, size_t cb);

// WM_QUEUEFILES: the entries in a block given by another process.
void QueueGivenEntries(HWND hwnd, const void* pBlock);

// WM_QUERYSTATUS: writes the state into the writable block given by the
// asking process, as "key: value" lines ending with a zero byte: state
// (playing, stopped or empty), position and length of the queue, time (as
// the display shows it, empty while it shows none), song (the current
// song's path) and player (as the display shows it). A backslash and a
// newline in a value are written as "\\" and "\n", so each line stays one.
void WriteStatus(HWND hwnd, void* pBlock);
