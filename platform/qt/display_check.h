// Checks made before the toolkit starts.
#pragma once

#include <memory>
#include <string>

namespace plat::qt {

// Whether Qt would use X11 for this QT_QPA_PLATFORM value (unset: yes).
bool UsesX11(const char* qpaPlatform);

// An open connection to the X server of $DISPLAY, held until Qt has its
// own: a server whose last client leaves resets itself (Xvfb does), and a
// connection that comes during the reset is refused, which Qt answers by
// ending the process.
class XConnection;
struct XConnectionClose {
    void operator()(XConnection* connection) const;
};
using XConnectionHold = std::unique_ptr<XConnection, XConnectionClose>;

// The connection, or null with a one-line reason.
XConnectionHold ConnectToX(std::string& error);

}  // namespace plat::qt
