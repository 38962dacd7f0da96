// Receiving messages from other processes: one thread polls the process's
// socket and every connection that is still sending its request. A complete,
// acceptable request is handed to the window's thread like any cross-thread
// send, together with its connection: that thread answers as soon as the
// procedure has returned, without waking the listener again. A message the
// process takes at once (REMOTE_TAKE_AT_ONCE) is answered here as soon as it
// is queued, so that its sender does not wait for the window's thread; what
// it carries is first handed to the process's keep function, so that an
// answered sender's message outlasts a crash of this process.
//
// Nothing from outside is trusted: peers must be this user, a connection
// gets a short deadline to deliver exactly one fixed-size frame (and the
// bytes of a small block it announces), and only messages from WM_USER on,
// to top-level windows, with mp2 below 0x10000 and mp1 either 0 or a given
// block that holds a zero byte at or after the offset, are delivered.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/runtime_dir.h"
#include "platform/kernel/shared_memory_internal.h"
#include "platform/remote/remote_protocol.h"
#include "platform/translation.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core {

namespace {

using namespace remote;

// More simultaneous connections than a jukebox ever gets, counting those
// whose request is being handled. Beyond this, the oldest connection that
// has not sent its whole request yet makes room for the new one, so that a
// crowd of silent or dribbling peers cannot shut out a real hand-off, which
// sends its request at once.
constexpr size_t kMaxConnections = 64;

std::atomic<PFNACCEPTREMOTE> acceptRemote{nullptr};
std::atomic<PFNKEEPREMOTE> keepRemote{nullptr};

struct Connection {
    int fd = -1;
    int64_t readDeadline = 0;  // from the connection's start, never renewed
    std::vector<char> frame;   // the request, then the bytes of a block sent inline
    size_t expected = sizeof(Request);  // grows once the request announces inline bytes
    int blockFd = -1;
};

bool PeerHungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Releases the block before the answer, so a sender that hears back knows
// the receiver holds nothing of it, then answers and ends the connection.
void AnswerAndClose(int fd, void* block, const Reply& reply) {
    if (block) DosFreeMem(block);
    [[maybe_unused]] ssize_t n = send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

class Listener {
public:
    explicit Listener(int listenFd) : listenFd_(listenFd) {}

    [[noreturn]] void Run() {
        for (;;) {
            std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
            std::vector<uint64_t> ids;
            int64_t nextDeadline = -1;
            for (const auto& [id, c] : conns_) {
                fds.push_back({c.fd, POLLIN, 0});
                ids.push_back(id);
                if (nextDeadline < 0 || c.readDeadline < nextDeadline) nextDeadline = c.readDeadline;
            }
            // Without a connection that is still sending there is no
            // deadline to keep, and the listener sleeps until the next one.
            const int timeout = nextDeadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, nextDeadline - MonotonicMs()));
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) continue;
            if (fds[0].revents & POLLIN) AcceptAll();
            for (size_t i = 0; i < ids.size(); ++i) {
                if (fds[i + 1].revents) ReadFrom(ids[i]);
            }
            DropExpired();
        }
    }

private:
    void AcceptAll() {
        for (;;) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            ucred peer{};
            socklen_t len = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid() ||
                (conns_.size() + handling_.load() >= kMaxConnections && !DropOldestIncomplete())) {
                close(fd);
                continue;
            }
            Connection c;
            c.fd = fd;
            c.readDeadline = MonotonicMs() + kReadTimeoutMs;
            const uint64_t id = nextId_++;
            conns_.emplace(id, c);
            // A hand-off sends its request right after connecting: it is
            // usually here already, without another round of the poll.
            ReadFrom(id);
        }
    }

    void ReadFrom(uint64_t id) {
        auto found = conns_.find(id);
        if (found == conns_.end()) return;
        Connection& c = found->second;
        // Until the request is whole, as much as it may announce; then what
        // it announced. One byte more either way, so that an oversized
        // request shows.
        char buffer[sizeof(Request) + kMaxInlineBlock + 1];
        const size_t limit = c.frame.size() < sizeof(Request) ? sizeof buffer : c.expected + 1;
        iovec iov{buffer, limit - c.frame.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(c.fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        bool bad = n <= 0 || (msg.msg_flags & MSG_CTRUNC);
        for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
            if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
            const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof fd);
                if (c.blockFd < 0 && !bad) {
                    c.blockFd = fd;
                } else {
                    close(fd);
                    bad = true;
                }
            }
        }
        if (bad) {
            Drop(id);
            return;
        }
        const bool hadRequest = c.frame.size() >= sizeof(Request);
        c.frame.insert(c.frame.end(), buffer, buffer + n);
        if (!hadRequest && c.frame.size() >= sizeof(Request)) {
            Request req;
            std::memcpy(&req, c.frame.data(), sizeof req);
            if (req.hasBlock == 2) {
                if (req.inlineSize == 0 || req.inlineSize > kMaxInlineBlock) {
                    Drop(id);
                    return;
                }
                c.expected += req.inlineSize;
            }
        }
        if (c.frame.size() > c.expected) {
            Drop(id);
            return;
        }
        if (c.frame.size() == c.expected) Dispatch(id);
    }

    void Dispatch(uint64_t id) {
        Connection& c = conns_.at(id);
        Request req;
        std::memcpy(&req, c.frame.data(), sizeof req);
        // Version 1 senders send no block inline.
        const bool knownVersion = req.version == kVersion || (req.version == 1 && req.hasBlock <= 1);
        if (req.magic != kRequestMagic || !knownVersion || req.hasBlock > 2 ||
            (req.hasBlock == 1) != (c.blockFd >= 0) || (req.hasBlock != 2 && req.inlineSize != 0)) {
            Drop(id);
            return;
        }
        if (MonotonicMs() > req.deadlineMs) {
            Answer(id, Reply{kReplyMagic, kDropped, 0}, nullptr);
            return;
        }
        const PFNACCEPTREMOTE accept = acceptRemote.load();
        const MPARAM mp2 = reinterpret_cast<MPARAM>(static_cast<uintptr_t>(req.mp2));
        const bool wellFormed = req.msg >= WM_USER && req.mp2 < 0x10000 && (req.hasBlock || req.mp1 == 0);
        const ULONG verdict = !wellFormed ? REMOTE_REFUSE
                              : accept    ? accept(req.msg, req.hasBlock != 0, mp2)
                                          : REMOTE_TAKE;
        if (verdict != REMOTE_TAKE && verdict != REMOTE_TAKE_AT_ONCE) {
            Answer(id, Reply{kReplyMagic, kRefused, 0}, nullptr);
            return;
        }
        void* mp1 = nullptr;
        if (req.hasBlock) {
            mp1 = req.hasBlock == 2 ? CopyInlineBlock(c, req.blockOffset) : MapBlock(c, req.blockOffset);
            if (!mp1) {
                Answer(id, Reply{kReplyMagic, kRefused, 0}, nullptr);
                return;
            }
        }
        auto send = std::make_shared<PendingSend>();
        send->hwnd = req.hwnd;
        send->msg = req.msg;
        send->mp1 = mp1;
        send->mp2 = mp2;
        const int fd = c.fd;
        const bool answerAtOnce = verdict == REMOTE_TAKE_AT_ONCE;
        // Its sender hears "done" below: what it carries is kept before.
        const PFNKEEPREMOTE keep = keepRemote.load();
        if (answerAtOnce && keep) keep(req.msg, mp1, mp2);
        if (answerAtOnce) {
            // Answered below once it is queued: the window's thread then
            // only releases the block.
            send->onDone = [this, mp1](PendingSend&) {
                if (mp1) DosFreeMem(mp1);
                --handling_;
            };
        } else {
            const int64_t deadline = req.deadlineMs;
            send->stillWanted = [fd, deadline] { return MonotonicMs() <= deadline && !PeerHungUp(fd); };
            // The connection and the block go with the send; the thread that
            // completes it answers.
            send->onDone = [this, fd, mp1](PendingSend& s) {
                Reply reply{kReplyMagic, kDelivered, 0};
                if (s.delivered) {
                    reply.result = reinterpret_cast<uintptr_t>(s.result);
                } else {
                    reply.status = s.error == PMERR_NO_REPLY ? kDropped : kNoWindow;
                }
                AnswerAndClose(fd, mp1, reply);
                --handling_;
            };
        }
        ThreadQueuePtr target;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            Window* w = FindLocked(req.hwnd);
            if (w && IsTopLevelLocked(*w) && w->queue->alive) {
                ++handling_;
                conns_.erase(id);
                target = w->queue;
                target->sent.push_back(send);
            }
        }
        if (target) {
            if (answerAtOnce) AnswerAndClose(fd, nullptr, Reply{kReplyMagic, kDelivered, 0});
            Notify(target);
        } else {
            Answer(id, Reply{kReplyMagic, kNoWindow, 0}, mp1);
        }
    }

    // Maps the attached block and checks that a string starting at offset
    // ends inside it. The descriptor passes to the mapping either way.
    static void* MapBlock(Connection& c, uint64_t offset) {
        struct stat st {};
        const int fd = c.blockFd;
        c.blockFd = -1;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset >= static_cast<uint64_t>(st.st_size)) {
            close(fd);
            return nullptr;
        }
        const size_t size = static_cast<size_t>(st.st_size);
        void* view = AdoptReceivedBlock(fd, static_cast<size_t>(offset));
        if (!view) return nullptr;
        if (!std::memchr(view, 0, size - static_cast<size_t>(offset))) {
            DosFreeMem(view);
            return nullptr;
        }
        return view;
    }

    // The bytes of a block sent inline, as a block of this process; the same
    // check as for a mapped block.
    static void* CopyInlineBlock(Connection& c, uint64_t offset) {
        std::vector<char> bytes(c.frame.begin() + sizeof(Request), c.frame.end());
        if (offset >= bytes.size() || !std::memchr(bytes.data() + offset, 0, bytes.size() - offset)) return nullptr;
        return AdoptReceivedCopy(std::move(bytes), static_cast<size_t>(offset));
    }

    // Answers a request that is not handed on (block: its mapped view, if
    // any) and ends the connection.
    void Answer(uint64_t id, const Reply& reply, void* block) {
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        if (it->second.blockFd >= 0) close(it->second.blockFd);
        AnswerAndClose(it->second.fd, block, reply);
        conns_.erase(it);
    }

    void Drop(uint64_t id) {
        auto it = conns_.find(id);
        if (it == conns_.end()) return;
        if (it->second.blockFd >= 0) close(it->second.blockFd);
        close(it->second.fd);
        conns_.erase(it);
    }

    // Drops the connection that has waited longest without sending its
    // whole request; false when every connection's request is being handled.
    bool DropOldestIncomplete() {
        auto oldest = conns_.end();
        for (auto it = conns_.begin(); it != conns_.end(); ++it) {
            if (oldest == conns_.end() || it->second.readDeadline < oldest->second.readDeadline) oldest = it;
        }
        if (oldest == conns_.end()) return false;
        Drop(oldest->first);
        return true;
    }

    void DropExpired() {
        const int64_t now = MonotonicMs();
        std::vector<uint64_t> expired;
        for (const auto& [id, c] : conns_) {
            if (c.readDeadline <= now) expired.push_back(id);
        }
        for (uint64_t id : expired) Drop(id);
    }

    const int listenFd_;
    std::map<uint64_t, Connection> conns_;  // those still sending, listener thread only
    std::atomic<size_t> handling_{0};       // requests handed on and not yet answered
    uint64_t nextId_ = 1;
};

std::string& SocketFile() {
    static std::string* path = new std::string;
    return *path;
}

void RemoveSocketFile() { unlink(SocketFile().c_str()); }

// Sockets of instances that were killed stay behind; those whose process is
// gone are removed, so that the directory does not fill up over the years.
// (Read with readdir: std::filesystem would bring the C++ locales into the
// statically linked `tunedeck` command, whose every start pays for them.)
void RemoveStaleSockets(const std::string& dir) {
    DIR* folder = opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        int pid = 0;
        int length = 0;
        if (std::sscanf(name.c_str(), "win-%d.sock%n", &pid, &length) != 1 ||
            static_cast<size_t>(length) != name.size() || pid <= 0 || name != SocketPath(pid).substr(dir.size() + 1)) {
            continue;
        }
        if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(dirfd(folder), name.c_str(), 0);
    }
    closedir(folder);
}

// The socket, bound and listening; -1 when it cannot be made.
int OpenListeningSocket(const std::string& path) {
    sockaddr_un addr;
    socklen_t len;
    int dirFd;
    if (path.empty() || !MakeAddress(path, addr, len, dirFd)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0;
    if (ok) {
        // A file left by an earlier process with this pid is stale.
        unlink(path.c_str());
        ok = bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && listen(fd, 16) == 0;
    }
    if (dirFd >= 0) close(dirFd);
    if (!ok && fd >= 0) close(fd);
    return ok ? fd : -1;
}

}  // namespace

void StartListener() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = SocketPath(static_cast<PID>(getpid()));
        if (!path.empty()) RemoveStaleSockets(RuntimeDir());
        const int listenFd = OpenListeningSocket(path);
        if (listenFd < 0) {
            std::fprintf(
                stderr,
                TR("%s: cannot open the message socket %s; other starts of the program cannot reach this "
                   "one. Check that the runtime directory is yours and writable.\n"),
                program_invocation_short_name, path.empty() ? TR("(no runtime directory)") : path.c_str());
            return;
        }
        SocketFile() = path;
        std::atexit(RemoveSocketFile);
        // Lives as long as the process, like the socket.
        auto* listener = new Listener(listenFd);
        std::thread([listener] { listener->Run(); }).detach();
    });
}

}  // namespace plat::core

void PlatAcceptFromProcesses(PFNACCEPTREMOTE pfnAccept) { plat::core::acceptRemote.store(pfnAccept); }

void PlatKeepFromProcesses(PFNKEEPREMOTE pfnKeep) { plat::core::keepRemote.store(pfnKeep); }
