// Player sessions: each one a process group of its own, watched by one
// monitor thread that stops it on request, reaps it when it ends and writes
// its termination record. This process is a subreaper, so that a program a
// player started and left behind comes to us instead of to init: a session
// ends with everything it started, whatever group or session that moved to.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

#include "platform/kernel.h"
#include "platform/kernel/process_table.h"
#include "platform/kernel/queues_internal.h"
#include "platform/kernel/sessions_internal.h"
#include "platform/kernel/user_environment.h"

namespace {

using Clock = std::chrono::steady_clock;
using plat::ProcessEntry;

// How long a stopped session has to end on SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds kStopGrace{1000};
// How long what is left after SIGKILL may take to go before we stop waiting
// (a process in uninterruptible sleep takes as long as its I/O).
constexpr std::chrono::milliseconds kKillWait{5000};

struct Session {
    ULONG id = 0;
    pid_t pid = 0;                   // the program; also its process group
    unsigned long long started = 0;  // the program's start, as /proc gives it
    int pidFd = -1;                  // readable once the program has ended
    int stopFd = -1;                 // eventfd: a stop was asked for
    std::string termQueue;
    // Held with SIGSTOP, and asked to stop; guarded by the sessions' mutex.
    bool paused = false;
    bool stopAsked = false;
    // A stop of a held session has given its group SIGTERM already.
    std::atomic<bool> groupTerminated{false};
    // Taken up from an earlier run: not our child, so once it has ended its
    // id may be another process's, and its group is signalled only before.
    bool adopted = false;
    // Processes found to be the session's, the program left out; guarded by
    // the sessions' mutex.
    std::vector<ProcessEntry> members;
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

// The program's name, then its arguments as the start record holds them.
std::vector<char*> ArgumentVector(PCSZ program, PCSZ const* papszArgs) {
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (PCSZ const* p = papszArgs; p && *p; ++p) argv.push_back(const_cast<char*>(*p));
    argv.push_back(nullptr);
    return argv;
}

bool IsFolder(PCSZ pszPath) {
    struct stat st {};
    return stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode);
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

bool SameProcess(const ProcessEntry& a, const ProcessEntry& b) {
    return a.pid == b.pid && a.started == b.started;
}

// Which session a process handed to us belongs to, or nullptr. Its group
// names it when it kept the program's group or one of a known member's;
// one that made a session of its own belongs to the last session started
// before it. A child of ours in our own group is none of theirs.
Session* OwnerOfOrphan(const Sessions& sessions, const ProcessEntry& orphan) {
    for (const auto& [id, session] : sessions.live) {
        if (orphan.group == session->pid) return session.get();
        for (const ProcessEntry& member : session->members) {
            if (orphan.group == member.pid) return session.get();
        }
    }
    if (orphan.group == getpgrp()) return nullptr;
    Session* owner = nullptr;
    for (const auto& [id, session] : sessions.live) {
        const auto order = [](unsigned long long started, pid_t pid) { return std::make_pair(started, pid); };
        if (order(session->started, session->pid) > order(orphan.started, orphan.pid)) continue;
        if (!owner || order(session->started, session->pid) > order(owner->started, owner->pid)) {
            owner = session.get();
        }
    }
    return owner;
}

// The session's processes in the table, the program left out: what
// descends from the program, from a known member, or from a process handed
// to us that is the session's. Remembered as the session's members. The
// caller holds the sessions' mutex.
std::vector<ProcessEntry> MembersLocked(const Sessions& sessions, Session& session,
                                        const std::vector<ProcessEntry>& table) {
    const pid_t self = getpid();
    const auto isProgram = [&](pid_t pid) {
        return std::any_of(sessions.live.begin(), sessions.live.end(),
                           [&](const auto& entry) { return entry.second->pid == pid; });
    };
    const auto knownElsewhere = [&](const ProcessEntry& process) {
        for (const auto& [id, other] : sessions.live) {
            if (other.get() == &session) continue;
            for (const ProcessEntry& member : other->members) {
                if (SameProcess(member, process)) return true;
            }
        }
        return false;
    };
    std::vector<pid_t> roots = {session.pid};
    for (const ProcessEntry& process : table) {
        const bool known =
            std::any_of(session.members.begin(), session.members.end(),
                        [&](const ProcessEntry& member) { return SameProcess(member, process); });
        const bool handedToUs = process.parent == self && !isProgram(process.pid) &&
                                !knownElsewhere(process) && OwnerOfOrphan(sessions, process) == &session;
        if (known || handedToUs) roots.push_back(process.pid);
    }
    std::multimap<pid_t, const ProcessEntry*> children;
    for (const ProcessEntry& process : table) children.emplace(process.parent, &process);
    std::vector<ProcessEntry> members;
    std::vector<pid_t> seen;
    while (!roots.empty()) {
        const pid_t pid = roots.back();
        roots.pop_back();
        if (std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
        seen.push_back(pid);
        auto [from, to] = children.equal_range(pid);
        for (auto it = from; it != to; ++it) roots.push_back(it->second->pid);
        if (pid == session.pid) continue;
        auto found =
            std::find_if(table.begin(), table.end(), [&](const ProcessEntry& p) { return p.pid == pid; });
        if (found != table.end()) members.push_back(*found);
    }
    session.members = members;
    return members;
}

// Looks the session's processes up, and reaps those handed to us that have
// ended. Under the mutex, so that no program of a session just started is
// taken for one of them.
std::vector<ProcessEntry> Members(Session& session) {
    // Whatever is the session's started with its program or after it.
    const std::vector<ProcessEntry> table = plat::ReadProcessesStartedSince(session.started);
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    std::vector<ProcessEntry> members = MembersLocked(sessions, session, table);
    const pid_t self = getpid();
    std::erase_if(members, [self](const ProcessEntry& member) {
        if (member.state != 'Z') return false;
        // Another process's zombie is its parent's to reap.
        if (member.parent != self) return true;
        // A process shows as a zombie while its other threads are still
        // ending, and can be reaped only after them: until then it stays,
        // and its descriptor tells when it can.
        siginfo_t info{};
        const int waited = waitid(P_PID, static_cast<id_t>(member.pid), &info, WEXITED | WNOHANG);
        return waited != 0 || info.si_pid != 0;
    });
    return members;
}

// A descriptor for the process if it is still the one in the entry.
int OpenProcess(const ProcessEntry& process) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, process.pid, 0));
    if (fd < 0) return -1;
    const std::optional<ProcessEntry> now = plat::ReadProcess(process.pid);
    if (!now || !SameProcess(*now, process)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends sig to the program, its group (unless groupDone) and its members,
// once to each, and waits for them to end, until the deadline. Members that
// appear meanwhile get the signal too.
void EndSession(Session& session, int sig, Clock::time_point deadline, bool groupDone = false) {
    std::vector<ProcessEntry> signalled;
    // An adopted program that has ended is not kept for us: its id, and so
    // its group's, may be another process's by now.
    pollfd ended = {session.pidFd, POLLIN, 0};
    const bool adoptedGone = session.adopted && poll(&ended, 1, 0) != 0;
    if (!groupDone && !adoptedGone) SendToGroup(session.pid, sig);
    // The program itself may have left its group; until reaped it is ours.
    if (!adoptedGone && getpgid(session.pid) != session.pid) kill(session.pid, sig);
    for (;;) {
        std::vector<pollfd> fds;
        pollfd program = {session.pidFd, POLLIN, 0};
        if (poll(&program, 1, 0) == 0) fds.push_back(program);
        std::vector<int> opened;
        for (const ProcessEntry& member : Members(session)) {
            const int fd = OpenProcess(member);
            if (fd < 0) continue;
            opened.push_back(fd);
            fds.push_back({fd, POLLIN, 0});
            const bool already =
                std::any_of(signalled.begin(), signalled.end(),
                            [&](const ProcessEntry& done) { return SameProcess(done, member); });
            if (!already) {
                syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0);
                signalled.push_back(member);
            }
        }
        // Waits until one of them ends, and then looks again.
        bool timedOut = false;
        if (!fds.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const int ready =
                poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, left.count())));
            timedOut = ready == 0;
        }
        for (int fd : opened) close(fd);
        if (fds.empty() || timedOut) return;
    }
}

// Waits for the program to end or a stop; true when a stop was asked for
// first.
bool WaitForEndOrStop(Session& session) {
    for (;;) {
        pollfd fds[2] = {{session.pidFd, POLLIN, 0}, {session.stopFd, POLLIN, 0}};
        // No timeout: a playing session wakes nobody. Its processes are
        // looked up when it ends or is stopped; those that left the
        // player's tree by then are found by their group or start time.
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            ssize_t got = read(session.stopFd, &count, sizeof count);
            (void)got;
            return true;
        }
        if (fds[0].revents) return false;
    }
}

void Monitor(std::shared_ptr<Session> session) {
    // Its members are looked up before any of them is signalled, while the
    // tree the program heads still shows them.
    if (WaitForEndOrStop(*session)) {
        EndSession(*session, SIGTERM, Clock::now() + kStopGrace, session->groupTerminated);
    }
    // Until it is reaped, the ended program is a zombie that keeps its
    // process group id from being reused; so what is left of the session is
    // ended first, and the program reaped after.
    EndSession(*session, SIGKILL, Clock::now() + kKillWait);

    siginfo_t info{};
    int waited;
    do {
        waited = waitid(P_PID, static_cast<id_t>(session->pid), &info, WEXITED);
    } while (waited != 0 && errno == EINTR);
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

// Numbers and lists the session and starts its monitor; false, with the
// session unlisted again, when no thread can start. Under the sessions' lock.
bool ListAndMonitorLocked(Sessions& sessions, const std::shared_ptr<Session>& session) {
    session->id = ++sessions.lastId;
    sessions.live[session->id] = session;
    try {
        std::thread(Monitor, session).detach();
        return true;
    } catch (const std::system_error&) {
        sessions.live.erase(session->id);
        return false;
    }
}

// Sends sig to each process found to be the session's, in whatever group
// or session it went to: what the program's group does not reach. The
// caller holds the sessions' mutex.
void SignalMembersLocked(const Sessions& sessions, Session& session, const std::vector<ProcessEntry>& table,
                         int sig) {
    for (const ProcessEntry& member : MembersLocked(sessions, session, table)) {
        if (member.group == session.pid) continue;
        const int fd = OpenProcess(member);
        if (fd < 0) continue;
        syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0);
        close(fd);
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
    SpawnSettings(PCSZ pszOutput, PCSZ pszDir) {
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
        if (pszOutput) {
            posix_spawn_file_actions_addopen(&actions_, 1, pszOutput, O_WRONLY | O_APPEND | O_CREAT, 0600);
            posix_spawn_file_actions_adddup2(&actions_, 1, 2);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        // In the child only: the folder of this process, which other
        // threads rely on, stays as it is.
        if (pszDir) posix_spawn_file_actions_addchdir_np(&actions_, pszDir);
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

    if (psd->PgmDir && !IsFolder(psd->PgmDir)) {
        ReportObject(*psd, psd->PgmDir);
        return ERROR_PATH_NOT_FOUND;
    }
    std::vector<char*> argv = ArgumentVector(program, psd->PgmArgs);
    std::vector<char*> env =
        psd->Environment ? EnvironmentFromBlock(psd->Environment) : plat::UserEnvironment();

    auto session = std::make_shared<Session>();
    session->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->stopFd < 0) {
        ReportObject(*psd, program);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (psd->TermQ) session->termQueue = psd->TermQ;

    // What the program leaves behind comes to us from its first start on.
    static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
    Sessions& sessions = TheSessions();
    // Held from the start until the session is listed, so that no monitor
    // takes the new program for a process handed to us.
    std::lock_guard<std::mutex> lock(sessions.mutex);
    pid_t pid = 0;
    const int spawned = [&] {
        SpawnSettings settings(psd->OutputFile, psd->PgmDir);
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
    if (const std::optional<ProcessEntry> entry = plat::ReadProcess(pid)) session->started = entry->started;
    if (!ListAndMonitorLocked(sessions, session)) {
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
    // A held session's members are let go on with it; only then is the
    // table worth reading.
    const bool anyPaused = [] {
        std::lock_guard<std::mutex> lock(TheSessions().mutex);
        return std::any_of(TheSessions().live.begin(), TheSessions().live.end(),
                           [](const auto& entry) { return entry.second->paused; });
    }();
    const std::vector<ProcessEntry> table = anyPaused ? plat::ReadProcesses() : std::vector<ProcessEntry>{};
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    const uint64_t one = 1;
    auto ask = [&](Session& session) {
        // A held group handles nothing: it gets its SIGTERM first and is
        // then let go on, so that it ends as a running one does.
        if (session.paused) {
            SendToGroup(session.pid, SIGTERM);
            SendToGroup(session.pid, SIGCONT);
            SignalMembersLocked(sessions, session, table, SIGCONT);
            session.paused = false;
            session.groupTerminated = true;
        }
        session.stopAsked = true;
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

APIRET DosPauseSession(ULONG idSession, BOOL fPause) {
    // Read before the lock, as a monitor reads it.
    const std::vector<ProcessEntry> table = plat::ReadProcesses();
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    auto found = sessions.live.find(idSession);
    if (found == sessions.live.end()) return ERROR_SMG_SESSION_NOT_FOUND;
    Session& session = *found->second;
    // One that is ending must get to handle its SIGTERM.
    if (session.stopAsked) return ERROR_SMG_SESSION_NOT_FOUND;
    if (kill(-session.pid, fPause ? SIGSTOP : SIGCONT) != 0) return ERROR_SMG_SESSION_NOT_FOUND;
    SignalMembersLocked(sessions, session, table, fPause ? SIGSTOP : SIGCONT);
    session.paused = fPause;
    return NO_ERROR;
}

namespace {

// The boot this runs in; empty when the system does not say.
std::string BootId() {
    char id[40] = "";
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = read(fd, id, sizeof id - 1);
    close(fd);
    std::string boot(id, got > 0 ? static_cast<size_t>(got) : 0);
    while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
    return boot;
}

// The process of the identity, when it still runs.
std::optional<ProcessEntry> LivingProcess(const PROCESSIDENTITY& identity) {
    if (identity.pid == 0 || BootId() != std::string(identity.szBoot)) return std::nullopt;
    const std::optional<ProcessEntry> now = plat::ReadProcess(static_cast<pid_t>(identity.pid));
    if (!now || now->started != identity.ullStarted || now->state == 'Z' || now->state == 'X')
        return std::nullopt;
    return now;
}

}  // namespace

APIRET PlatQueryProcessIdentity(PID pid, PROCESSIDENTITY* pIdentity) {
    if (!pIdentity) return ERROR_INVALID_PARAMETER;
    if (pid == 0) pid = static_cast<PID>(getpid());
    const std::optional<ProcessEntry> entry = plat::ReadProcess(static_cast<pid_t>(pid));
    const std::string boot = BootId();
    if (!entry || boot.empty() || boot.size() >= sizeof pIdentity->szBoot) return ERROR_SMG_SESSION_NOT_FOUND;
    *pIdentity = PROCESSIDENTITY{};
    pIdentity->pid = pid;
    pIdentity->pgid = static_cast<PID>(entry->group);
    pIdentity->ullStarted = entry->started;
    std::memcpy(pIdentity->szBoot, boot.c_str(), boot.size() + 1);
    return NO_ERROR;
}

BOOL PlatProcessLives(const PROCESSIDENTITY* pIdentity, PULONG pulSeconds) {
    if (!pIdentity || !LivingProcess(*pIdentity)) return FALSE;
    if (pulSeconds) {
        timespec boot{};
        clock_gettime(CLOCK_BOOTTIME, &boot);
        const unsigned long long ticks = static_cast<unsigned long long>(sysconf(_SC_CLK_TCK));
        const unsigned long long started = ticks ? pIdentity->ullStarted / ticks : 0;
        const unsigned long long now = static_cast<unsigned long long>(boot.tv_sec);
        *pulSeconds = static_cast<ULONG>(now > started ? now - started : 0);
    }
    return TRUE;
}

ULONG PlatQuerySessionMembers(ULONG idSession, PROCESSIDENTITY* aMembers, ULONG cMax) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(TheSessions().mutex);
        auto found = TheSessions().live.find(idSession);
        if (found == TheSessions().live.end()) return 0;
        session = found->second;
    }
    const std::vector<ProcessEntry> members = Members(*session);
    const std::string boot = BootId();
    if (boot.size() >= sizeof aMembers->szBoot) return 0;
    for (size_t i = 0; i < members.size() && i < cMax; ++i) {
        aMembers[i] = PROCESSIDENTITY{};
        aMembers[i].pid = static_cast<PID>(members[i].pid);
        aMembers[i].pgid = static_cast<PID>(members[i].group);
        aMembers[i].ullStarted = members[i].started;
        std::memcpy(aMembers[i].szBoot, boot.c_str(), boot.size() + 1);
    }
    return static_cast<ULONG>(members.size());
}

APIRET PlatAdoptSession(const PROCESSIDENTITY* pIdentity, const PROCESSIDENTITY* aMembers, ULONG cMembers,
                        PCSZ pszTermQ, PULONG pidSession, PBOOL pfHeld) {
    if (!pIdentity) return ERROR_INVALID_PARAMETER;
    const std::optional<ProcessEntry> entry = LivingProcess(*pIdentity);
    if (!entry) return ERROR_SMG_SESSION_NOT_FOUND;
    auto session = std::make_shared<Session>();
    for (ULONG i = 0; aMembers && i < cMembers; ++i) {
        if (const std::optional<ProcessEntry> member = LivingProcess(aMembers[i]))
            session->members.push_back(*member);
    }
    session->pid = entry->pid;
    session->started = entry->started;
    session->adopted = true;
    session->paused = entry->state == 'T';
    session->pidFd = OpenProcess(*entry);
    if (session->pidFd < 0) return ERROR_SMG_SESSION_NOT_FOUND;
    session->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->stopFd < 0) {
        close(session->pidFd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (pszTermQ) session->termQueue = pszTermQ;
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    if (!ListAndMonitorLocked(sessions, session)) {
        close(session->pidFd);
        close(session->stopFd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (pidSession) *pidSession = session->id;
    if (pfHeld) *pfHeld = session->paused;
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

std::vector<pid_t> LiveSessionProcesses() {
    const std::vector<ProcessEntry> table = ReadProcesses();
    Sessions& sessions = TheSessions();
    std::lock_guard<std::mutex> lock(sessions.mutex);
    std::vector<pid_t> pids;
    for (auto& entry : sessions.live) {
        pids.push_back(entry.second->pid);
        for (const ProcessEntry& member : MembersLocked(sessions, *entry.second, table))
            pids.push_back(member.pid);
    }
    return pids;
}

}  // namespace plat
