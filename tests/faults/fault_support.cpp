/*
 * Gives the fault tests their view of a running instance from outside: its directory, its child
 * processes and its socket. The chain starts at a named shared memory block that holds the main
 * window's handle. That handle leads to the process id, the id to the socket path, and the Peer
 * constructor connects there. The handle is looked up afresh on each call, so an instance must
 * have published it before a Peer or a request is made.
 */
#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>

#include "queue/controller.h"
#include "ui/main/main_window.h"

namespace faulttest {

namespace {

// The instance block's content: the main window's handle.
HWND InstanceHandle() {
    HWND* phwnd = nullptr;
    if (DosGetNamedSharedMem(reinterpret_cast<PPVOID>(&phwnd), "\\SHAREMEM\\TD_HWND", PAG_READ) != NO_ERROR) {
        return NULLHANDLE;
    }
    // Copied out before the block is released, because phwnd must not be read after that.
    const HWND hwnd = *phwnd;
    DosFreeMem(phwnd);
    return hwnd;
}

}  // namespace

std::string RuntimeDirectory() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tunedeck"; }

std::vector<std::string> DirectoryNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that can't be opened gives an empty list: the error goes to ec and the loop has
    // no entries.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
    return names;
}

namespace {

// A file under /proc, or nothing when its process has ended meanwhile
// (reading such a file fails with ESRCH halfway).
std::optional<std::string> ReadProcFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    // A read that fails halfway discards the text gathered so far, so callers never parse a
    // truncated record.
    if (n < 0) return std::nullopt;
    return text;
}

}  // namespace

// Any process on the machine may end while its entry is read; it is then
// no child of pid's anyway.
std::vector<pid_t> ChildrenOf(pid_t pid, int* zombies) {
    std::vector<pid_t> children;
    if (zombies) *zombies = 0;
    for (const std::string& name : DirectoryNames("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = ReadProcFile("/proc/" + name + "/stat").value_or("");
        // The process name stands in parentheses and may itself hold blanks or parentheses, so
        // parsing starts after the last one: "42 (a) b) S 7" gives state S and parent 7.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2 || parent != pid) continue;
        children.push_back(static_cast<pid_t>(std::stol(name)));
        // A zombie is counted here and also stays in the returned list.
        if (zombies && state == 'Z') ++*zombies;
    }
    return children;
}

Peer::Peer() {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = remote::SocketPath(InstancePid());
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Bounds the wait in Reply, which also returns nullopt when three seconds pass without a full
    // reply.
    timeval limit{3, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

Peer::~Peer() { close(fd_); }

void Peer::Send(const void* data, size_t size, int passFd) {
    remote::SendFrame(fd_, data, size, passFd >= 0 ? std::span<const int>(&passFd, 1) : std::span<const int>());
}

std::optional<uint32_t> Peer::Reply() {
    remote::Reply reply{};
    if (recv(fd_, &reply, sizeof reply, MSG_WAITALL) != static_cast<ssize_t>(sizeof reply)) return std::nullopt;
    return reply.status;
}

PID Peer::InstancePid() {
    const HWND hwnd = InstanceHandle();
    PID pid = 0;
    TID tid = 0;
    // Without a window the pid stays 0.
    if (hwnd != NULLHANDLE) WinQueryWindowProcess(hwnd, &pid, &tid);
    return pid;
}

HWND Peer::InstanceWindow() { return InstanceHandle(); }

remote::Request QueueRequest(ULONG cmd) {
    remote::Request r{};
    r.magic = remote::kRequestMagic;
    r.version = remote::kVersion;
    r.hwnd = Peer::InstanceWindow();
    r.msg = WM_QUEUECMD;
    r.mp2 = cmd;
    // The five seconds run from this call, not from sending, so a request kept for later has less
    // time left.
    r.deadlineMs = remote::MonotonicMs() + 5000;
    return r;
}

}  // namespace faulttest
