// Checks made before the toolkit starts.
#pragma once

#include <string>

namespace plat::qt {

// Whether Qt would use X11 for this QT_QPA_PLATFORM value (unset: yes).
bool UsesX11(const char* qpaPlatform);
// Whether an X connection opens on $DISPLAY; else a one-line reason.
bool XDisplayReachable(std::string& error);

}  // namespace plat::qt
