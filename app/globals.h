// Globals that start-up provides to the rest of the program.
#pragma once

#include "platform/platform.h"

// Anchor block of the main thread (the PM thread); set by start-up before
// anything else runs. The display's timer and the profile open use it.
extern HAB hab;

// Points at offset 0 of the instance block, which holds the main window's
// handle. Set by start-up; the main window releases the block when it
// closes, and this is then null.
extern HWND* SharedHwnd;
