#include "platform/qt/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>

#include "platform/kernel/user_environment.h"

namespace plat::qt {

namespace {

using Clock = std::chrono::steady_clock;

// A live bus answers its first line within a millisecond; a machine under
// load gets much longer than that.
constexpr std::chrono::milliseconds kAnswerLimit{250};

// An address the bus library refuses at once, without starting a bus.
constexpr const char* kNoBus = "disabled:";

std::future<bool> g_answers;

// The socket of the first entry of a bus address ("unix:path=/run/…" or
// "unix:abstract=…", values %-escaped); nullopt for any other transport.
std::optional<sockaddr_un> UnixSocketOf(const std::string& address) {
    const std::string entry = address.substr(0, address.find(';'));
    if (entry.rfind("unix:", 0) != 0) return std::nullopt;
    for (const char* key : {"path=", "abstract="}) {
        const size_t at = entry.find(key);
        if (at == std::string::npos) continue;
        std::string value;
        const std::string raw =
            entry.substr(at + std::strlen(key), entry.find(',', at) - at - std::strlen(key));
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 2 < raw.size()) {
                value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        sockaddr_un sun{};
        sun.sun_family = AF_UNIX;
        const bool abstract = key[0] == 'a';
        if (value.size() + (abstract ? 1 : 0) >= sizeof sun.sun_path) return std::nullopt;
        std::memcpy(sun.sun_path + (abstract ? 1 : 0), value.data(), value.size());
        return sun;
    }
    return std::nullopt;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0) return (p.revents & events) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Whether the bus at this socket answers the first line of its handshake
// before the deadline.
bool Answers(sockaddr_un sun, Clock::time_point deadline) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool answered = false;
    const bool abstract = sun.sun_path[0] == '\0';
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                               (abstract ? 1 + std::strlen(sun.sun_path + 1) : std::strlen(sun.sun_path)));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sun), length) == 0 ||
        (errno == EAGAIN && WaitFor(fd, POLLOUT, deadline))) {
        std::string uid;
        for (char c : std::to_string(getuid())) {
            static const char hex[] = "0123456789abcdef";
            uid += hex[c >> 4];
            uid += hex[c & 15];
        }
        const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
        char reply[64];
        answered = send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size()) &&
                   WaitFor(fd, POLLIN, deadline) && recv(fd, reply, sizeof reply, 0) > 0;
    }
    close(fd);
    return answered;
}

// The bus the bus library would use: the one named, else the user's bus in
// the runtime directory.
std::optional<std::string> SessionBusAddress() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named) return named;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
    return "unix:path=" + path;
}

}  // namespace

void StartSessionBusCheck() {
    const std::optional<std::string> address = SessionBusAddress();
    if (!address) {
        SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", kNoBus);
        return;
    }
    const std::optional<sockaddr_un> sun = UnixSocketOf(*address);
    if (!sun) return;
    g_answers = std::async(std::launch::async, Answers, *sun, Clock::now() + kAnswerLimit);
}

void FinishSessionBusCheck() {
    if (g_answers.valid() && !g_answers.get()) SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", kNoBus);
}

}  // namespace plat::qt
