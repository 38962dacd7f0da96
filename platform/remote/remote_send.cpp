// Sending a message to a window of another process of the same user.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel.h"
#include "platform/remote/remote_protocol.h"
#include "platform/kernel/runtime_dir.h"
#include "platform/kernel/shared_memory_internal.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core::remote {

// Carries one window message to another process over a Unix stream socket and brings back its
// result. RemoteSend checks the parameters, connects to the socket named after the target's pid,
// sends one Request with its block appended or passed as a descriptor, then waits for one Reply.
// Each connection serves a single message and closes with its Socket object. MonotonicMs gives
// both the deadline written into the request and the time left in the local wait, so changes of
// the wall clock affect neither.
int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// An empty result means there is no usable runtime directory; Connect then reports the receiver as
// absent. Pid 42 gives a name ending in "/win-42.sock".
std::string SocketPath(PID pid) {
    const std::string& dir = RuntimeDir();
    if (dir.empty()) return {};
    return dir + "/win-" + std::to_string(pid) + ".sock";
}

bool SendFrame(int fd, const void* data, size_t size, std::span<const int> fds) {
    // The control buffer has room for kMaxFrameDescriptors, so a longer span must be refused
    // before the copy.
    if (fds.size() > kMaxFrameDescriptors) return false;
    iovec iov{const_cast<void*>(data), size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFrameDescriptors)] = {};
    if (!fds.empty()) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    ssize_t n;
    do {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error; without it SIGPIPE would by default end
        // this process.
        n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // A partial send counts as failure and the rest is not sent, so the stream may stop inside a
    // frame and the caller has to drop the connection.
    return n == static_cast<ssize_t>(size);
}

// Gathers frame and payload in one call, which saves joining them in a buffer first.
bool SendFrameWithPayload(int fd, const void* frame, size_t frameSize, const void* payload, size_t payloadSize) {
    iovec iov[2] = {{const_cast<void*>(frame), frameSize}, {const_cast<void*>(payload), payloadSize}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    ssize_t n;
    do {
        n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(frameSize + payloadSize);
}

// A path too long for sun_path is reached through an open descriptor of its directory: with
// descriptor 7 the name becomes "/proc/self/fd/7/win-42.sock". The caller must keep dirFd open
// until the address has been used, then close it; it is -1 when the path fitted or the call
// failed.
bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& len, int& dirFd) {
    dirFd = -1;
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::string name = path;
    // The comparison is >= because the terminating zero needs a byte too.
    if (name.size() >= sizeof addr.sun_path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return false;
        dirFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return false;
        name = "/proc/self/fd/" + std::to_string(dirFd) + path.substr(slash);
        if (name.size() >= sizeof addr.sun_path) {
            close(dirFd);
            dirFd = -1;
            return false;
        }
    }
    std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    return true;
}

}  // namespace plat::core::remote

namespace plat::core {

namespace {

using namespace remote;

// Sole owner of a descriptor, so every return in RemoteSend closes the connection. It may hold -1,
// which is not closed.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

MRESULT Fail(ERRORID error) {
    SetError(error);
    return nullptr;
}

// Connects to the receiver's socket and checks that the peer is the
// receiving process of this user. -1 when it is not there.
int Connect(PID pid) {
    const std::string path = SocketPath(pid);
    sockaddr_un addr;
    socklen_t len;
    int dirFd;
    if (path.empty() || !MakeAddress(path, addr, len, dirFd)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (dirFd >= 0) close(dirFd);
        return -1;
    }
    // Whole seconds only: 5000 ms becomes 5 s. Set before connect, because on Linux the send limit
    // also bounds a connect that waits on a full backlog.
    const timeval timeout{kSendTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
    // The address is resolved during connect, so the directory can be closed here, ahead of both
    // exits.
    if (dirFd >= 0) close(dirFd);
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    if (rc != 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 || peer.uid != geteuid() ||
        static_cast<PID>(peer.pid) != pid) {
        close(fd);
        return -1;
    }
    return fd;
}

enum class Wait { Reply, Closed, TimedOut };

// Waits for the reply until the deadline, handling meanwhile what other
// threads send to the calling thread, so that a receiver that sends back
// to it does not deadlock.
Wait AwaitReply(int fd, int64_t deadline, Reply& reply) {
    const ThreadQueuePtr me = CurrentQueue();
    for (;;) {
        // Recomputed each round, so wake-ups and interrupted polls do not extend the wait.
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0) return Wait::TimedOut;
        // For a thread without a queue the second entry is left out of the poll and its revents
        // stays 0, so the branch using me is skipped.
        pollfd fds[2] = {{fd, POLLIN, 0}, {me ? me->wakeFd : -1, POLLIN, 0}};
        const int n = poll(fds, me && me->wakeFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno != EINTR) return Wait::Closed;
        if (n <= 0) continue;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Drained before the messages are handled: a wake-up that comes during the handling
            // then stays pending for the next poll.
            [[maybe_unused]] ssize_t r = read(me->wakeFd, &count, sizeof count);
            HandleAllSent(me);
        }
        // A hang-up also leads to recv, since a reply may still be buffered after the peer closed.
        // An empty stream gives 0 bytes and ends as Closed.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got;
            do {
                got = recv(fd, &reply, sizeof reply, MSG_WAITALL);
            } while (got < 0 && errno == EINTR);
            if (got != static_cast<ssize_t>(sizeof reply) || reply.magic != kReplyMagic) return Wait::Closed;
            return Wait::Reply;
        }
    }
}

// Sends one request (with the bytes of payload right after it, or the
// descriptors of fds attached) to the process pid and waits for its reply:
// WinSendMsg's result, or the error it fails with.
MRESULT Exchange(PID pid, Request& req, const void* payload, size_t payloadSize, std::span<const int> fds) {
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return Fail(PMERR_INVALID_HWND);
    Socket sock(Connect(pid));
    if (sock.get() < 0) return Fail(PMERR_INVALID_HWND);
    req.magic = kRequestMagic;
    req.version = kVersion;
    req.deadlineMs = MonotonicMs() + kSendTimeoutMs;
    const bool sent = payloadSize > 0 ? SendFrameWithPayload(sock.get(), &req, sizeof req, payload, payloadSize)
                                      : SendFrame(sock.get(), &req, sizeof req, fds);
    if (!sent) return Fail(PMERR_INVALID_HWND);

    Reply reply{};
    switch (AwaitReply(sock.get(), req.deadlineMs, reply)) {
        case Wait::TimedOut:
            return Fail(PMERR_NO_REPLY);
        case Wait::Closed:
            return Fail(PMERR_INVALID_HWND);
        case Wait::Reply:
            break;
    }
    switch (reply.status) {
        case kDelivered:
            return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(reply.result));
        case kRefused:
            return Fail(PMERR_INVALID_PARAMETER);
        case kDropped:
            return Fail(PMERR_NO_REPLY);
        default:
            return Fail(PMERR_INVALID_HWND);
    }
}

// What the receiver takes from outside at all.
bool Sendable(ULONG msg, MPARAM mp2) { return msg >= WM_USER && reinterpret_cast<uintptr_t>(mp2) < 0x10000; }

}  // namespace

// Only messages from WM_USER on, with mp2 below 0x10000 and mp1 either 0 or
// a pointer into a block given to the receiver, are sent: a pointer means
// nothing in another process, and the receiver takes nothing else.
MRESULT RemoteSend(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const PID pid = ProcessOfHandle(hwnd);
    if (!Sendable(msg, mp2)) return Fail(PMERR_INVALID_PARAMETER);
    GivenBlockRef block;
    const bool hasBlock = mp1 != nullptr;
    if (hasBlock && !FindGivenBlock(mp1, pid, block)) return Fail(PMERR_INVALID_PARAMETER);

    Request req{};
    req.hwnd = hwnd;
    req.msg = msg;
    req.mp2 = reinterpret_cast<uintptr_t>(mp2);
    // A small block the receiver may only read goes as a copy: the same to
    // the receiver, and cheaper than mapping it on both sides.
    const bool inlineBlock = hasBlock && !block.writable && block.size <= kMaxInlineBlock;
    req.hasBlock = inlineBlock ? 2 : hasBlock ? 1 : 0;
    req.inlineSize = inlineBlock ? static_cast<uint32_t>(block.size) : 0;
    req.blockOffset = hasBlock ? block.offset : 0;
    if (!hasBlock || inlineBlock) return Exchange(pid, req, block.base, inlineBlock ? block.size : 0, {});
    // A block given only to read goes as a descriptor that can only read
    // it, so the receiver cannot map it to write.
    const int fd = block.writable ? block.fd
                                  : open(("/proc/self/fd/" + std::to_string(block.fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(PMERR_NO_MEMORY);
    const MRESULT result = Exchange(pid, req, nullptr, 0, std::span<const int>(&fd, 1));
    if (fd != block.fd) close(fd);
    return result;
}

MRESULT RemoteSendCopy(HWND hwnd, ULONG msg, const void* pb, size_t cb, MPARAM mp2) {
    if (!Sendable(msg, mp2) || !pb || cb == 0 || cb > kMaxInlineBlock) return Fail(PMERR_INVALID_PARAMETER);
    Request req{};
    req.hwnd = hwnd;
    req.msg = msg;
    req.mp2 = reinterpret_cast<uintptr_t>(mp2);
    req.hasBlock = 2;
    req.inlineSize = static_cast<uint32_t>(cb);
    return Exchange(ProcessOfHandle(hwnd), req, pb, cb, {});
}

}  // namespace plat::core

using namespace plat::core;

MRESULT PlatSendMsgWithCopy(HWND hwnd, ULONG msg, const void* pb, ULONG cb, MPARAM mp2) {
    if (IsForeignHandle(hwnd) && cb <= remote::kMaxInlineBlock) return RemoteSendCopy(hwnd, msg, pb, cb, mp2);
    // Too many bytes for the message itself, or a window of this process: a
    // block of their own, given to read.
    if (!pb || cb == 0) return Fail(PMERR_INVALID_PARAMETER);
    PVOID block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, cb, OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE) != NO_ERROR) {
        return Fail(PMERR_NO_MEMORY);
    }
    std::memcpy(block, pb, cb);
    PID pid = 0;
    TID tid = 0;
    if (IsForeignHandle(hwnd) && WinQueryWindowProcess(hwnd, &pid, &tid)) DosGiveSharedMem(block, pid, PAG_READ);
    const MRESULT result = WinSendMsg(hwnd, msg, block, mp2);
    DosFreeMem(block);
    return result;
}
