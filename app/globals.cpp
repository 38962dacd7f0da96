/*
 * Defines the start-up globals, both null until main fills them.
 */
#include "app/globals.h"

HAB hab = NULLHANDLE;
HWND* SharedHwnd = nullptr;
