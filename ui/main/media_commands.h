// What the desktop's media controls, the media keys and the pause key ask
// of the main window, turned into queue commands.
#pragma once

#include "platform/platform.h"

// The plain key that pauses and resumes (either case).
#define PAUSE_KEY 'p'

// Carries out a MEDIA_ action (platform/media_controls.h) for the main
// window hwnd.
void MediaCommand(HWND hwnd, ULONG ulAction);

// WM_CHAR of the main window: TRUE when the key was a media key, the pause
// key or a mode key (ModeKey), which it then carries out.
BOOL MediaKey(HWND hwnd, MPARAM mp1, MPARAM mp2);

// WM_CHAR of any window that controls the queue of the main window hwnd:
// TRUE when the key was S (shuffle on or off), R (repeat off, all, one) or
// A (stop after the current song, or not), either case, which it then
// carries out by a queue command.
BOOL ModeKey(HWND hwnd, MPARAM mp1, MPARAM mp2);
