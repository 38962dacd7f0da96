// The queue kept between runs: $XDG_STATE_HOME/tunedeck/queue.m3u8 (by
// default ~/.local/state/tunedeck), an M3U8 list whose current song is
// marked. While the Keep the Queue setting is on, every change reaches the
// file by the time the program next waits for input; turned off, the file
// is removed and the next start begins with an empty queue. Main thread.
#pragma once

#include "platform/platform.h"

// Loads the queue kept by the last run, stopped at its current song (Auto
// Play does not start it), when the setting keeps the queue; from then on
// the file follows the queue.
void RestoreQueue(HWND hwnd);

// Brings the file in step with the queue now, if anything changed since
// the last time; closing calls it, and so does the wait for input.
void SaveQueue();
