// What the main window does for other processes beyond a single queue
// command: the files of a batch handed over at once, the state asked for by
// `tunedeck --status`, and closing for `tunedeck --quit`. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

// WM_QUEUEFILES: the paths in a block given by another process.
std::vector<std::string> GivenPaths(const void* pBlock);

// WM_QUERYSTATUS: writes the state into the writable block given by the
// asking process, as "key: value" lines ending with a zero byte: state
// (playing, stopped or empty), position and length of the queue, time (as
// the display shows it, empty while it shows none), song (the current
// song's path), player (as the display shows it), shuffle (on or off),
// repeat (off, all or one) and stop-after (on or off). A backslash and a
// newline in a value are written as "\\" and "\n", so each line stays one.
void WriteStatus(HWND hwnd, void* pBlock);
