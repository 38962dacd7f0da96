// A stand-in for a real player program, for the tests.
//
// Its switches are environment variables, or, when $FAKE_PLAYER_SWITCHES
// names a file, that file's lines "NAME=value" and no environment variable:
// a test process whose other threads read the environment at any moment
// changes that file rather than its environment.
//
// It records each run in the log file named by FAKE_PLAYER_LOG (appended,
// one write per record, so that concurrent players never mix their lines):
//
//   START <pid> <monotonic ns>
//   CWD <escaped current directory>
//   ARG <escaped argv[1]>          (one line per argument, in order)
//   CHILD <pid>                    (with FAKE_PLAYER_CHILD=1)
//   STOP <pid> <monotonic ns> <how>  (how: "done", "term")
//
// Escaping: '\\' as "\\\\", newline as "\\n", other bytes as they are.
// Then it plays: it sleeps for FAKE_PLAYER_MS milliseconds (default 60000)
// or until SIGTERM, and exits with FAKE_PLAYER_EXIT (default 0).
//
// The other switches:
//   FAKE_PLAYER_IGNORE_TERM=1  ignore SIGTERM (only SIGKILL ends it)
//   FAKE_PLAYER_CHILD=1        start a child of its own that sleeps for an
//                              hour, in the same process group, with its
//                              output to /dev/null
//   FAKE_PLAYER_OPEN=1         hold the last argument open as a file while
//                              playing (from before the START record on)
//   FAKE_PLAYER_DAEMON=1       start the child, then exit at once
//   FAKE_PLAYER_DETACH=1       the child leaves: it starts one of its own
//                              that calls setsid, and exits; CHILD then
//                              names the one left running, which ignores
//                              SIGTERM as the player does
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string Escape(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (*s == '\\') {
            out += "\\\\";
        } else if (*s == '\n') {
            out += "\\n";
        } else {
            out += *s;
        }
    }
    return out;
}

// The switches file's lines, read once.
const std::map<std::string, std::string>& SwitchesFromFile() {
    static const std::map<std::string, std::string> switches = [] {
        std::map<std::string, std::string> read;
        std::ifstream in(std::getenv("FAKE_PLAYER_SWITCHES"));
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) read[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return read;
    }();
    return switches;
}

// A switch's value, or null when it is not set.
const char* Switch(const char* name) {
    if (!std::getenv("FAKE_PLAYER_SWITCHES")) return std::getenv(name);
    const auto found = SwitchesFromFile().find(name);
    return found == SwitchesFromFile().end() ? nullptr : found->second.c_str();
}

bool Flag(const char* name) {
    const char* v = Switch(name);
    return v && std::strcmp(v, "1") == 0;
}

void Log(const std::string& record) {
    const char* path = Switch("FAKE_PLAYER_LOG");
    if (!path || !*path) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, record.data(), record.size());
    (void)written;
    close(fd);
}

[[noreturn]] void RunAsChild(bool keepIgnoringTerm) {
    // Keep the test's output pipes free, so that a child left behind by
    // a fault cannot hold up the test run.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (!keepIgnoringTerm) signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    sleep(3600);
    _exit(0);
}

pid_t StartChild() {
    pid_t child = fork();
    if (child == 0) RunAsChild(false);
    return child;
}

// A daemon's double fork: the process left running is in a session of its
// own, and its parent is gone before the player goes on.
pid_t StartDetachedChild(bool ignoreTerm) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t middle = fork();
    if (middle == 0) {
        close(pipeFds[0]);
        if (fork() == 0) {
            // Named once it has left, so that whoever reads it sees it gone.
            setsid();
            const pid_t self = getpid();
            ssize_t written = write(pipeFds[1], &self, sizeof self);
            (void)written;
            close(pipeFds[1]);
            RunAsChild(ignoreTerm);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    pid_t detached = -1;
    if (middle < 0 || read(pipeFds[0], &detached, sizeof detached) != sizeof detached) detached = -1;
    close(pipeFds[0]);
    if (middle > 0) waitpid(middle, nullptr, 0);
    return detached;
}

// Sleeps until the deadline, or until SIGTERM when it is blocked (a blocked
// signal stays pending, so one that arrives at any moment is never missed).
bool PlayUntil(long long deadline, bool waitForTerm) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    for (long long left; (left = deadline - MonotonicNs()) > 0;) {
        timespec nap{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        if (!waitForTerm) {
            nanosleep(&nap, nullptr);
        } else if (sigtimedwait(&term, nullptr, &nap) == SIGTERM) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t self = getpid();
    std::string record = "START " + std::to_string(self) + " " + std::to_string(MonotonicNs()) + "\n";
    char cwd[8192];
    record += "CWD " + Escape(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (int i = 1; i < argc; ++i) record += "ARG " + Escape(argv[i]) + "\n";

    // SIGTERM is either ignored or blocked from the start, and then taken
    // while playing.
    const bool ignoreTerm = Flag("FAKE_PLAYER_IGNORE_TERM");
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (ignoreTerm) {
        signal(SIGTERM, SIG_IGN);
    } else {
        sigprocmask(SIG_BLOCK, &term, nullptr);
    }

    if (Flag("FAKE_PLAYER_DETACH")) {
        record += "CHILD " + std::to_string(StartDetachedChild(ignoreTerm)) + "\n";
    } else if (Flag("FAKE_PLAYER_CHILD") || Flag("FAKE_PLAYER_DAEMON")) {
        record += "CHILD " + std::to_string(StartChild()) + "\n";
    }
    // Opened before the start is logged, so that a test that sees the start
    // knows the file is held.
    int held = -1;
    if (Flag("FAKE_PLAYER_OPEN") && argc > 1) held = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
    Log(record);

    // What a real player writes on its standard output and error.
    if (const char* say = Switch("FAKE_PLAYER_SAY")) {
        std::fprintf(stdout, "%s (on standard output)\n", say);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", say);
    }

    long long ms = 60000;
    if (const char* v = Switch("FAKE_PLAYER_MS")) ms = std::atoll(v);
    if (Flag("FAKE_PLAYER_DAEMON")) ms = 0;

    const bool terminated = PlayUntil(MonotonicNs() + ms * 1000000LL, !ignoreTerm);
    if (held >= 0) close(held);

    Log("STOP " + std::to_string(self) + " " + std::to_string(MonotonicNs()) + " " +
        (terminated ? "term" : "done") + "\n");
    const char* code = Switch("FAKE_PLAYER_EXIT");
    return code ? std::atoi(code) : 0;
}
