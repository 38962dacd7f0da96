// Whether Qt can reach its display (X11 or Wayland), asked before Qt is,
// since Qt ends the process when its platform cannot start.
#include "platform/qt/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/translation.h"

namespace plat::qt {

// Sole owner of one xcb connection: destroying the object disconnects it, and copying is deleted
// because two copies would disconnect the same connection twice.
class XConnection {
public:
    explicit XConnection(xcb_connection_t* connection) : connection_(connection) {}
    ~XConnection() { xcb_disconnect(connection_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

private:
    xcb_connection_t* connection_;
};

// The delete stands here because XConnection is complete only in this file; the header merely
// declares it, so holders of an XConnectionHold need no xcb.
void XConnectionClose::operator()(XConnection* connection) const { delete connection; }

namespace {

// A variable set to an empty string counts as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A platform name, without the options that may follow a colon.
bool Names(const std::string& platform, const char* name) {
    // Searching from position 0 matches only at the start: "xcb:opt" names "xcb", but "xcbx" does
    // not.
    return platform == name || platform.rfind(std::string(name) + ":", 0) == 0;
}

}  // namespace

bool PlatformChosenByUser() { return IsSet("QT_QPA_PLATFORM"); }

std::string ChosenPlatform() {
    if (PlatformChosenByUser()) return std::getenv("QT_QPA_PLATFORM");
    if (!IsSet("DISPLAY") && IsSet("WAYLAND_DISPLAY")) return "wayland";
    return "xcb";
}

bool UsesX11(const std::string& platform) { return Names(platform, "xcb"); }

bool UsesWayland(const std::string& platform) {
    // "wayland-egl" needs its own test, since Names accepts only a colon after "wayland".
    return Names(platform, "wayland") || Names(platform, "wayland-egl");
}

bool WaylandReachable(std::string& error) {
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string display = named && *named ? named : "wayland-0";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute name is the socket path itself; otherwise "wayland-1" with a runtime directory
    // of "/run/user/1000" gives "/run/user/1000/wayland-1".
    const std::string path = display[0] == '/' ? display : std::string(runtime ? runtime : "") + "/" + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool reached = false;
    // The strict comparison leaves room for the terminating null copied below; a longer path
    // counts as unreachable.
    if (fd >= 0 && path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    if (fd >= 0) close(fd);
    if (!reached) error = TR("no Wayland compositor accepts a connection on WAYLAND_DISPLAY=") + display;
    return reached;
}

namespace {

// A Qt message handler is a plain function with no user data, so it shares its state with
// ToolkitStartWatch through these globals; only one watch may live at a time.
std::string g_startingPlatform;
std::string g_heldBack;
QtMessageHandler g_previousHandler = nullptr;

void WatchToolkitStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_heldBack += qFormatLogMessage(type, context, message).toStdString() + "\n";
        return;
    }
    const std::string reason = message.toStdString();
    const std::string line = std::string(program_invocation_short_name) +
                             TR(": cannot open the display: the toolkit could not start its platform \"") +
                             g_startingPlatform + "\" (" + reason.substr(0, reason.find_first_of(".\n")) +
                             TR("). Start the program from a graphical desktop session.\n");
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) _exit(1);
    // Leaving from inside the handler keeps Qt from going on to abort, and skips exit handlers and
    // static destructors.
    _exit(1);
}

}  // namespace

ToolkitStartWatch::ToolkitStartWatch(const std::string& platform) {
    // Stored before the handler is installed, as a fatal message may need it from then on.
    g_startingPlatform = platform;
    g_previousHandler = qInstallMessageHandler(WatchToolkitStart);
}

ToolkitStartWatch::~ToolkitStartWatch() {
    // The former handler returns first, so later messages go to it and no longer into the held
    // text.
    qInstallMessageHandler(g_previousHandler);
    std::fputs(g_heldBack.c_str(), stderr);
    g_heldBack.clear();
}

XConnectionHold ConnectToX(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        // Without a user's choice, ChosenPlatform falls back to X11 with DISPLAY unset only when
        // WAYLAND_DISPLAY is unset too, so the message names both.
        error = PlatformChosenByUser() ? TR("DISPLAY is not set")
                                       : TR("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return nullptr;
    }
    // A server that resets when its last client leaves refuses connections
    // for a moment; a start that comes just then tries again for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        if (xcb_connection_has_error(connection) == 0) return XConnectionHold(new XConnection(connection));
        // xcb_connect returns an object even on failure, which must be released before each new
        // try.
        xcb_disconnect(connection);
        // Checked after the attempt, so at least one is made; refusals that come at once allow
        // roughly 50 tries in the second.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = std::string(TR("no X server accepts a connection on DISPLAY=")) + display;
    return nullptr;
}

}  // namespace plat::qt
