// The program's own main window as the running instance, for the tests that
// drive it with the real controller and launcher and the fake player. The
// song reader ends after the last test, as at the program's end.
#pragma once

#include "platform/platform.h"

namespace tdtest {

// The fake player as the only player, for the files of an extension list
// such as "*.WAV;", in place of the players there were.
void UseFakePlayer(const char* pszExtensions);

// Opens the profile, makes the main window from its template and publishes
// it in the instance block, as a first start does; NULLHANDLE (with the
// failure reported) when either cannot be made.
HWND OpenMainWindow();

}  // namespace tdtest
