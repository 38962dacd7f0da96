/*
 * Starts a program with posix_spawnp and follows it through waitpid, with its output taken from
 * non-blocking pipes. Construction plans the three standard streams, spawns, and closes the
 * child's ends. ReadLine, Wait and Kill then gather output in out_ and err_, while pid_ above 0
 * means the process still has to be reaped here. The free functions work on a bare pid, such as
 * the one that Release hands over. An exit status can be collected once only, so whichever call
 * reaps the process takes its code.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace tdtest {

namespace {

using Clock = std::chrono::steady_clock;

// The map keeps one entry per name, so a change replaces the inherited value and a change without
// a value removes the variable.
std::vector<std::string> Environment(const Env& changes) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            all[name] = *value;
        } else {
            all.erase(name);
        }
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : all) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings themselves: the vector passed in must outlive them and stay
// unaltered until the spawn is done. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Death by a signal is told as a shell does: SIGKILL, number 9, gives 137. A status that is
// neither kind of end gives no code.
std::optional<int> StatusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return std::nullopt;
}

// Takes what a non-blocking descriptor holds now.
void DrainFd(int fd, std::string& into) {
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // End of file, an empty pipe and an error all stop here alike. A blocking descriptor would
        // hang in the read above once it ran empty.
        if (n <= 0) return;
        into.append(buffer, static_cast<size_t>(n));
    }
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A limit such as milliseconds::max() would overflow when added to now, so it is cut to the last
// time the clock can hold.
Clock::time_point Deadline(std::chrono::milliseconds limit) {
    const Clock::time_point now = Clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    return limit >= left ? Clock::time_point::max() : now + limit;
}

// The child's end of one standard stream; parentEnd gets this process's end
// of a pipe (stdout and stderr non-blocking).
bool Plan(posix_spawn_file_actions_t& actions, int fd, Stream stream, const std::string& file, int& parentEnd,
          std::vector<int>& childEnds) {
    switch (stream) {
        case Stream::Null:
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
            return true;
        case Stream::Inherit:
            return true;
        case Stream::File: {
            // Appending lets stdout and stderr both go to this one file, each through its own
            // open, without overwriting each other. The descriptor itself closes on exec; the copy
            // made by dup2 stays open in the child.
            const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (target < 0) return false;
            childEnds.push_back(target);
            posix_spawn_file_actions_adddup2(&actions, target, fd);
            return true;
        }
        case Stream::Pipe: {
            int ends[2];
            // Close-on-exec keeps this process's end out of the child. A child that held the write
            // end of its own stdin would never read end of file.
            if (pipe2(ends, O_CLOEXEC) != 0) return false;
            const int childEnd = fd == 0 ? ends[0] : ends[1];
            parentEnd = fd == 0 ? ends[1] : ends[0];
            if (fd != 0) fcntl(parentEnd, F_SETFL, O_NONBLOCK);
            childEnds.push_back(childEnd);
            posix_spawn_file_actions_adddup2(&actions, childEnd, fd);
            return true;
        }
    }
    return false;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const ChildSetup& setup) {
    if (argv.empty()) {
        startError_ = "no program to start";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<int> childEnds;
    const bool planned = Plan(actions, 0, setup.in, setup.errFile, in_, childEnds) &&
                         Plan(actions, 1, setup.out, setup.errFile, out_fd_, childEnds) &&
                         Plan(actions, 2, setup.err, setup.errFile, err_fd_, childEnds);
    if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
    std::vector<std::string> argStrings = argv;
    // Without changes the child gets this process's environment as it is,
    // at no cost to what the benchmarks time.
    std::vector<std::string> envStrings =
        setup.env.empty() ? std::vector<std::string>() : Environment(setup.env);
    std::vector<char*> args = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    char** const childEnv = setup.env.empty() ? environ : envp.data();
    // posix_spawnp returns its error number, whereas a failed plan leaves its reason in errno.
    const int error =
        planned ? posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), childEnv) : errno;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. A write end left open here would keep the pipe from
    // ever reporting its end.
    for (int& fd : childEnds) CloseFd(fd);
    if (!planned || error != 0) {
        pid_ = 0;
        startError_ = "cannot start " + argv[0] + ": " + std::strerror(error);
        CloseAll();
    }
}

Child::~Child() {
    Kill();
    CloseAll();
}

// The assignment first kills and closes what this object holds, so the members must already have
// their empty values, pid_ 0 and descriptors -1.
Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
    if (this == &other) return *this;
    Kill();
    CloseAll();
    pid_ = std::exchange(other.pid_, 0);
    in_ = std::exchange(other.in_, -1);
    out_fd_ = std::exchange(other.out_fd_, -1);
    err_fd_ = std::exchange(other.err_fd_, -1);
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
    startError_ = std::move(other.startError_);
    return *this;
}

// The caller takes over the duty to reap the process; the destructor no longer kills it. Output
// gathered so far stays readable.
pid_t Child::Release() {
    CloseAll();
    return std::exchange(pid_, 0);
}

void Child::CloseInput() { CloseFd(in_); }

// Lines already gathered are served before the deadline or a closed pipe counts. Of "a\nb" the
// first call gives "a", while "b" stays in out_ without being returned until a newline follows.
std::optional<std::string> Child::ReadLine(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Deadline(limit);
    for (;;) {
        const size_t newline = out_.find('\n');
        if (newline != std::string::npos) {
            std::string line = out_.substr(0, newline);
            out_.erase(0, newline + 1);
            return line;
        }
        if (out_fd_ < 0 || Clock::now() >= deadline) return std::nullopt;
        pollfd fd{out_fd_, POLLIN, 0};
        poll(&fd, 1, 20);
        const size_t before = out_.size();
        DrainFd(out_fd_, out_);
        // A hangup can arrive together with the last data, so the pipe is closed only in a round
        // that brought nothing new.
        if (out_.size() == before && (fd.revents & (POLLHUP | POLLERR))) CloseFd(out_fd_);
    }
}

void Child::Drain() {
    DrainFd(out_fd_, out_);
    DrainFd(err_fd_, err_);
}

std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    // With no pipe to empty and no limit, a blocking wait notices the end without the delay of
    // polling.
    if (out_fd_ < 0 && err_fd_ < 0 && limit == std::chrono::milliseconds::max()) {
        return WaitExit(std::exchange(pid_, 0), limit);
    }
    const Clock::time_point deadline = Deadline(limit);
    for (;;) {
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        if (out_fd_ >= 0 || err_fd_ >= 0) {
            poll(fds, 2, 10);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Emptying the pipes in every round keeps a talkative child from blocking on a full pipe
        // and never ending.
        Drain();
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Once reaped, the number may be given to another process, so Kill must not find it
            // here.
            pid_ = 0;
            // A child may have left the pipes to a process of its own: take
            // what is there now and do not wait for their end.
            Drain();
            return StatusToCode(status);
        }
        if (done < 0 && errno == ECHILD) {
            pid_ = 0;
            return std::nullopt;
        }
        // The process runs on and pid_ is kept, so the caller may wait again or kill it.
        if (Clock::now() >= deadline) return std::nullopt;
    }
}

void Child::Kill() {
    if (pid_ <= 0) return;
    KillAndReap(std::exchange(pid_, 0));
    Drain();
}

void Child::CloseAll() {
    CloseFd(in_);
    CloseFd(out_fd_);
    CloseFd(err_fd_);
}

// The output streams are forced to pipes whatever setup says. A failed start puts its reason in
// err, and a run past the limit is killed and marked hung, with the output up to then kept.
Exit Run(const std::vector<std::string>& argv, ChildSetup setup, std::chrono::milliseconds limit) {
    setup.out = Stream::Pipe;
    setup.err = Stream::Pipe;
    Child child(argv, setup);
    Exit exit;
    if (!child.started()) {
        exit.err = child.startError();
        return exit;
    }
    const std::optional<int> code = child.Wait(limit);
    if (code) {
        exit.code = *code;
    } else {
        exit.hung = true;
        child.Kill();
    }
    exit.out = child.out();
    exit.err = child.err();
    return exit;
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    // Without a limit the wait blocks, so that the end is seen at once (the
    // benchmarks time it).
    if (limit == std::chrono::milliseconds::max()) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return std::nullopt;
        }
        return StatusToCode(status);
    }
    // The status is asked for before the clock, so even a zero limit finds a process that has
    // already ended. Running out of time leaves the process alive.
    const Clock::time_point deadline = Deadline(limit);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return StatusToCode(status);
        if (done < 0 && errno == ECHILD) return std::nullopt;
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void KillAndReap(pid_t pid) {
    // To kill, 0 means the whole process group and -1 every process it may signal, so neither may
    // get through.
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Sending SIGSTOP does not mean the child has stopped yet, so this waits until waitpid reports it.
// If the child ends first, that round reaps it and the next one fails with ECHILD, giving false.
bool StopChild(pid_t pid, std::chrono::milliseconds limit) {
    if (kill(pid, SIGSTOP) != 0) return false;
    const Clock::time_point deadline = Deadline(limit);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (done == pid && WIFSTOPPED(status)) return true;
        if (done < 0 && errno != EINTR) return false;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Zero means a child with no change to report, which includes a stopped one. Asking about an ended
// child reaps it, so a later wait finds no exit code; a pid that is not a child counts as not
// alive.
bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

}  // namespace tdtest
