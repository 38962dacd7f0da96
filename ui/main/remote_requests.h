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
// song's path), player (as the display shows it), shuffle (on or off),
// repeat (off, all or one) and stop-after (on or off), then title, artist,
// album, duration and elapsed (seconds) of the current song. A backslash and a
// newline in a value are written as "\\" and "\n", so each line stays one.
void WriteStatus(HWND hwnd, void* pBlock);

// WM_QUEUEFILES: the queuing option its mp2 asks for (the setting's for
// QUEUE_AS_SETTING and any value out of range).
ULONG QueuingOfHandOff(MPARAM mp2);

// WM_QUERYLIST: writes the queue into the writable block given by the
// asking process, one entry's path a line, escaped as WriteStatus escapes,
// "> " before the current one and two blanks before the others, and a zero
// byte, when it all fits; returns the bytes it takes (0 for a block that is
// not a given writable one), so that the asker can try again with a larger
// block.
LONG WriteQueueList(void* pBlock);

// WM_QUEUEEDIT: jumps to or removes the entries the given block numbers
// (1-based). A block that is not a whole number of numbers and its zero
// byte, or holds more numbers than the queue has entries, and numbers
// outside the queue, change nothing.
void EditQueue(HWND hwnd, const void* pBlock, ULONG ulEdit);

// After every message that may have changed the current song or the state
// (playing, paused, stopped, empty): counts the change in the instance
// block, which wakes the `tunedeck --wait` that wait for it.
void NoteChange();
