// The main window: dialog 100 with the display, the eight buttons and the
// bitmap background; it turns buttons, the open dialog, drops and hand-offs
// into queue commands, comes to the front when a later start asks, deletes
// the current song's file, opens the settings notebook and saves its
// position when it closes.
#pragma once

#include "platform/platform.h"

MRESULT fnTunedeck(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
