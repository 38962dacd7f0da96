// Player sessions: each one a process group of its own, watched by one
// monitor thread that stops it on request, reaps it when it ends and writes
// its termination record.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/kernel.h"
#include "platform/queues_internal.h"
#include "platform/sessions_internal.h"
#include "platform/user_environment.h"

namespace {

// How long a stopped session has to end on SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds kStopGrace{1000};

struct Session {
    ULONG id = 0;
    pid_t pid = 0;      // the program; also its process group
    int pidFd = -1;     // readable once the program has ended
    int stopFd = -1;    // eventfd: a stop was asked for
    std::string termQueue;
};

struct Sessions {
    std::mutex mutex;
    std::map<ULONG, std::shared_ptr<Session>> live;
    ULONG lastId = 0;
};

// Never destroyed: monitors are detached and may run while the process exits.
Sessions& TheSessions() {
    static Sessions* sessions = new Sessions;
    return *sessions;
}

APIRET ErrorFromSpawnErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_SMG_START_FAILED;
    }
}

// The buffer is the caller's, so a long name is cut to fit.
void ReportObject(const STARTDATA& sd, PCSZ pszName) {
    if (!sd.ObjectBuffer || sd.ObjectBuffLen == 0) return;
    const size_t length = std::min<size_t>(std::strlen(pszName), sd.ObjectBuffLen - 1);
    std::memcpy(sd.ObjectBuffer, pszName, length);
    sd.ObjectBuffer[length] = '\0';
}

// "NAME=value\0...\0\0", as STARTDATA carries an environment.
std::vector<char*> EnvironmentFromBlock(PCSZ block) {
    std::vector<char*> env;
    for (PCSZ p = block; *p; p += std::strlen(p) + 1) env.push_back(const_cast<char*>(p));
    env.push_back(nullptr);
    return env;
}

void SendToGroup(pid_t group, int sig) { kill(-group, sig); }

ULONG ResultOf(const siginfo_t& info) {
    const ULONG status = static_cast<ULONG>(info.si_status);
    return info.si_code == CLD_EXITED ? status : 128 + status;
}

void Monitor(std::shared_ptr<Session> session) {
    using Clock = std::chrono::steady_clock;
    bool stopping = false;
    std::optional<Clock::time_point> killAt;
    for (;;) {
        pollfd fds[2] = {{session->pidFd, POLLIN, 0}, {session->stopFd, POLLIN, 0}};
        int timeout = -1;
        if (killAt) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*killAt - Clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && fds[0].revents) break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count;
            ssize_t got = read(session->stopFd, &count, sizeof count);
            (void)got;
            if (!stopping) {
                stopping = true;
                SendToGroup(session->pid, SIGTERM);
                killAt = Clock::now() + kStopGrace;
            }
        }
        if (killAt && Clock::now() >= *killAt) {
            SendToGroup(session->pid, SIGKILL);
            killAt.reset();
        }
    }

    // Until it is reaped, the ended program is a zombie that keeps its
    // process group id from being reused; so what is left of the group is
    // ended first, and the program reaped after.
    siginfo_t info{};
    int waited;
    do {
        waited = waitid(P_PID, static_cast<id_t>(session->pid), &info, WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);
    if (waited == 0) {
        SendToGroup(session->pid, SIGKILL);
        siginfo_t reaped{};
        while (waitid(P_PID, static_cast<id_t>(session->pid), &reaped, WEXITED) != 0 && errno == EINTR) {
        }
    }
    // Stops only write to stopFd, so the session may be listed until here.
    {
        std::lock_guard<std::mutex> lock(TheSessions().mutex);
        TheSessions().live.erase(session->id);
    }
    close(session->pidFd);
    close(session->stopFd);

    if (!session->termQueue.empty()) {
        const TERMINATION_RECORD record{session->id, waited == 0 ? ResultOf(info) : 0};
        plat::WriteQueue(session->termQueue.c_str(), 0, &record, sizeof record, 0);
    }
}

// Ends a program that was started but cannot be watched.
void Abandon(pid_t pid) {
    SendToGroup(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

class SpawnSettings {
public:
    SpawnSettings() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
        // Own process group, so that a stop reaches the player's children;
        // no signal mask or ignored signal of ours carries over.
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attr_, 0);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
    if (!psd || !psd->PgmName || !*psd->PgmName) return ERROR_INVALID_PARAMETER;
    PCSZ program = psd->PgmName;

    std::vector<std::string> args = plat::SplitCommandLine(psd->PgmInputs ? psd->PgmInputs : "");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> env =
        psd->Environment ? EnvironmentFromBlock(psd->Environment) : plat::UserEnvironment();

    auto session = std::make_shared<Session>();
    session->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->stopFd < 0) {
        ReportObject(*psd, program);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (psd->TermQ) session->termQueue = psd->TermQ;

    pid_t pid = 0;
    const int spawned = [&] {
        SpawnSettings settings;
        return posix_spawn(&pid, program, settings.actions(), settings.attr(), argv.data(), env.data());
    }();
    if (spawned != 0) {
        close(session->stopFd);
        ReportObject(*psd, program);
        return ErrorFromSpawnErrno(spawned);
    }
    session->pid = pid;
    session->pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (session->pidFd < 0) {
        Abandon(pid);
        close(session->stopFd);
        ReportObject(*psd, program);
        return ERROR_SMG_START_FAILED;
    }

    Sessions& sessions = TheSessions();
    {
        std::lock_guard<std::mutex> lock(sessions.mutex);
        session->id = ++sessions.lastId;
        sessions.live[session->id] = session;
    }
    try {
        std::thread(Monitor, session).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(sessions.mutex);
            sessions.live.erase(session->id);
        }
        Abandon(pid);
        close(session->pidFd);
        close(session->stopFd);
        ReportObject(*psd, program);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (pidSession) *pidSession = session->id;
    if (ppid) *ppid = static_cast<PID>(pid);
    return NO_ERROR;
}

APIRET DosStopSession(ULONG scope, ULONG idSession) {
    if (scope != STOP_SESSION_SPECIFIED && scope != STOP_SESSION_ALL) return ERROR_INVALID_PARAMETER;
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    const uint64_t one = 1;
    auto ask = [&](const Session& session) {
        ssize_t written = write(session.stopFd, &one, sizeof one);
        (void)written;
    };
    if (scope == STOP_SESSION_ALL) {
        for (auto& entry : sessions.live) ask(*entry.second);
        return NO_ERROR;
    }
    auto found = sessions.live.find(idSession);
    if (found == sessions.live.end()) return ERROR_SMG_SESSION_NOT_FOUND;
    ask(*found->second);
    return NO_ERROR;
}

namespace plat {

std::vector<pid_t> LiveSessionGroups() {
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    std::vector<pid_t> groups;
    for (auto& entry : sessions.live) groups.push_back(entry.second->pid);
    return groups;
}

}  // namespace plat
