// Whether Qt can reach an X display, asked before Qt is, since Qt ends the
// process when its platform cannot start.
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/qt/display_check.h"

namespace plat::qt {

bool UsesX11(const char* qpaPlatform) {
    const std::string platform = qpaPlatform ? qpaPlatform : "";
    return platform.empty() || platform == "xcb" || platform.rfind("xcb:", 0) == 0;
}

bool XDisplayReachable(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "DISPLAY is not set";
        return false;
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    if (!ok) error = std::string("no X server accepts a connection on DISPLAY=") + display;
    return ok;
}

}  // namespace plat::qt
