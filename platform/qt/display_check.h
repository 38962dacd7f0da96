// Checks made before the toolkit starts.
#pragma once

#include <memory>
#include <string>

namespace plat::qt {

// The toolkit platform to start: the user's QT_QPA_PLATFORM; where none is
// chosen, X11 where DISPLAY is set (so that window positions work), else
// Wayland where a Wayland display is named, else X11.
std::string ChosenPlatform();
// Whether the user chose the platform (QT_QPA_PLATFORM is set).
bool PlatformChosenByUser();
bool UsesX11(const std::string& platform);
bool UsesWayland(const std::string& platform);

// Whether a Wayland compositor accepts a connection on $WAYLAND_DISPLAY;
// false with a one-line reason.
bool WaylandReachable(std::string& error);

// While the toolkit starts its platform: a platform that cannot start
// (Qt's fatal message, then abort) ends the program with one line on
// standard error and exit code 1 instead. What the toolkit says meanwhile
// is held back, and written out as usual once the platform is up.
class ToolkitStartWatch {
public:
    explicit ToolkitStartWatch(const std::string& platform);
    ~ToolkitStartWatch();
    ToolkitStartWatch(const ToolkitStartWatch&) = delete;
    ToolkitStartWatch& operator=(const ToolkitStartWatch&) = delete;
};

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
