// Names of the window system's messages, so that a test that fails on a
// message sequence says WM_COMMAND, not 32.
#pragma once

#include <string>

#include "platform/window.h"

namespace tdtest {

// "WM_COMMAND"; "WM_USER+2" for the program's own messages (several share
// a number); any other number in hex.
std::string MessageName(ULONG msg);

}  // namespace tdtest
