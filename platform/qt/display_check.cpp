// Whether Qt can reach an X display, asked before Qt is, since Qt ends the
// process when its platform cannot start.
#include "platform/qt/display_check.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat::qt {

class XConnection {
public:
    explicit XConnection(xcb_connection_t* connection) : connection_(connection) {}
    ~XConnection() { xcb_disconnect(connection_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

private:
    xcb_connection_t* connection_;
};

void XConnectionClose::operator()(XConnection* connection) const { delete connection; }

bool UsesX11(const char* qpaPlatform) {
    const std::string platform = qpaPlatform ? qpaPlatform : "";
    return platform.empty() || platform == "xcb" || platform.rfind("xcb:", 0) == 0;
}

XConnectionHold ConnectToX(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "DISPLAY is not set";
        return nullptr;
    }
    // A server that resets when its last client leaves refuses connections
    // for a moment; a start that comes just then tries again for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection) == 0) return XConnectionHold(new XConnection(connection));
        xcb_disconnect(connection);
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = std::string("no X server accepts a connection on DISPLAY=") + display;
    return nullptr;
}

}  // namespace plat::qt
