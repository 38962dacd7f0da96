// Globals that start-up provides to the rest of the program.
#pragma once

#include "platform/platform.h"

// Anchor block of the main thread (the PM thread); set by start-up before
// anything else runs.
extern HAB hab;
