// The queue kept between runs, for the main window: what the last run left
// is loaded at start-up, and from then on every change is recorded as it is
// made (see queue/kept_queue.h), whatever the main thread is doing. Turned
// off by the Keep the Queue setting, the kept files are removed and the
// next start begins with an empty queue. Main thread.
#pragma once

#include "platform/platform.h"

// Loads the queue kept by the last run, stopped at its current song (Auto
// Play does not start it), when the setting keeps the queue, and queues the
// hand-offs that were answered but never queued; from then on the record
// follows the queue. Before the main window is known to other processes.
void RestoreQueue(HWND hwnd);

// Follows the setting, and says once, in a box, what went wrong keeping
// the queue; the wait for input calls it.
void SaveQueue();

// At close: writes the kept list as the queue stands.
void CloseQueue();
