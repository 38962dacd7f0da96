// Where the main window goes at start-up: its saved place where the whole
// window fits in a screen's work area, else moved the least distance that
// makes it fit.
#pragma once

#include "platform/platform.h"

// The lower left corner for a window of cx by cy pixels saved at (x, y),
// given the screens' work areas (desktop coordinates, the primary screen
// first). With no work area, or none large enough, the window keeps its
// place or goes to the primary screen's corner nearest to it.
POINTL FitInWorkArea(LONG x, LONG y, LONG cx, LONG cy, const RECTL* pAreas, ULONG cAreas);
