// What the desktop's media controls, the media keys and the pause key ask
// of the main window, turned into queue commands.
#pragma once

#include "platform/platform.h"

// The plain key that pauses and resumes (either case).
#define PAUSE_KEY 'p'

// Carries out a MEDIA_ action (platform/media_controls.h) for the main
// window hwnd.
void MediaCommand(HWND hwnd, ULONG ulAction);

// WM_CHAR of the main window: TRUE when the key was a media key or the
// pause key, which it then carries out.
BOOL MediaKey(HWND hwnd, MPARAM mp1, MPARAM mp2);
