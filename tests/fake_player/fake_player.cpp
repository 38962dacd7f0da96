// A stand-in for a real player program, for the tests.
//
// It records each run in the log file named by $FAKE_PLAYER_LOG (appended,
// one write per record, so that concurrent players never mix their lines):
//
//   START <pid> <monotonic ns>
//   CWD <escaped current directory>
//   ARG <escaped argv[1]>          (one line per argument, in order)
//   CHILD <pid>                    (with FAKE_PLAYER_CHILD=1)
//   STOP <pid> <monotonic ns> <how>  (how: "done", "term")
//
// Escaping: '\\' as "\\\\", newline as "\\n", other bytes as they are.
// Then it plays: it sleeps for $FAKE_PLAYER_MS milliseconds (default 60000)
// or until SIGTERM, and exits with $FAKE_PLAYER_EXIT (default 0).
//
// Other switches, all environment variables:
//   FAKE_PLAYER_IGNORE_TERM=1  ignore SIGTERM (only SIGKILL ends it)
//   FAKE_PLAYER_CHILD=1        start a child of its own that sleeps for an
//                              hour, in the same process group
//   FAKE_PLAYER_OPEN=1         hold the last argument open as a file while
//                              playing
//   FAKE_PLAYER_DAEMON=1       start the child, then exit at once
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t g_terminated = 0;

void OnTerm(int) { g_terminated = 1; }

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

bool Flag(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

void Log(const std::string& record) {
    const char* path = std::getenv("FAKE_PLAYER_LOG");
    if (!path || !*path) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, record.data(), record.size());
    (void)written;
    close(fd);
}

pid_t StartChild() {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        sleep(3600);
        _exit(0);
    }
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t self = getpid();
    std::string record = "START " + std::to_string(self) + " " + std::to_string(MonotonicNs()) + "\n";
    char cwd[8192];
    record += "CWD " + Escape(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (int i = 1; i < argc; ++i) record += "ARG " + Escape(argv[i]) + "\n";

    struct sigaction sa{};
    sa.sa_handler = Flag("FAKE_PLAYER_IGNORE_TERM") ? SIG_IGN : OnTerm;
    sigaction(SIGTERM, &sa, nullptr);

    if (Flag("FAKE_PLAYER_CHILD") || Flag("FAKE_PLAYER_DAEMON")) {
        record += "CHILD " + std::to_string(StartChild()) + "\n";
    }
    Log(record);

    int held = -1;
    if (Flag("FAKE_PLAYER_OPEN") && argc > 1) held = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);

    long long ms = 60000;
    if (const char* v = std::getenv("FAKE_PLAYER_MS")) ms = std::atoll(v);
    if (Flag("FAKE_PLAYER_DAEMON")) ms = 0;

    const long long deadline = MonotonicNs() + ms * 1000000LL;
    while (!g_terminated && MonotonicNs() < deadline) {
        long long left = deadline - MonotonicNs();
        timespec nap{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        nanosleep(&nap, nullptr);
    }
    if (held >= 0) close(held);

    Log("STOP " + std::to_string(self) + " " + std::to_string(MonotonicNs()) + " " +
        (g_terminated ? "term" : "done") + "\n");
    const char* code = std::getenv("FAKE_PLAYER_EXIT");
    return code ? std::atoi(code) : 0;
}
