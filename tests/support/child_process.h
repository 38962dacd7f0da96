// Child processes for the tests and the benchmarks: a program started
// without a shell, with its arguments, changes to the environment, a
// working folder and its standard streams where the caller wants them; run
// to its end within a deadline, or kept running for as long as the object
// lives. Nothing here needs the test framework: a failure to start is said
// in startError().
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tdtest {

// Environment changes for one child: a value, or nullopt to remove it.
using Env = std::map<std::string, std::optional<std::string>>;

// Where one of the child's standard streams goes.
enum class Stream {
    Null,     // /dev/null
    Pipe,     // a pipe this process writes (stdin) or reads (stdout, stderr)
    Inherit,  // this process's own
    File,     // appended to ChildSetup::errFile (stderr only)
};

struct ChildSetup {
    Env env;
    std::string cwd;  // empty: this process's
    Stream in = Stream::Null;
    Stream out = Stream::Null;
    Stream err = Stream::Null;
    std::string errFile;
};

struct Exit {
    int code = -1;      // exit code; 128 + signal when killed
    std::string out;    // standard output
    std::string err;    // standard error
    bool hung = false;  // still running at the limit (it was then killed)
};

// A started program (argv[0] searched on the PATH). One that still runs
// when the object goes is killed and reaped.
class Child {
public:
    Child() = default;
    explicit Child(const std::vector<std::string>& argv, const ChildSetup& setup = {});
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& startError() const { return startError_; }
    pid_t pid() const { return pid_; }
    // Gives up the process: the caller waits for it (WaitExit, KillAndReap).
    pid_t Release();

    // Its standard input (with Stream::Pipe); closing it tells the child
    // that nothing more comes.
    int input() const { return in_; }
    void CloseInput();
    // One line of its standard output without the newline; nullopt when
    // none comes within the limit or the child closed its output.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Waits for its end, taking in what comes on the piped streams
    // meanwhile: the exit code (128 + signal when killed), or nullopt when
    // it still runs at the limit.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // What came on its piped standard output and error so far.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    void Kill();

private:
    void Drain();
    void CloseAll();

    pid_t pid_ = 0;
    int in_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    std::string startError_;
};

// Runs a program to its end with its standard output and error captured.
// One that outlives the limit is killed. A child that left the pipes to a
// process of its own is not waited for past its end.
Exit Run(const std::vector<std::string>& argv, ChildSetup setup = {},
         std::chrono::milliseconds limit = std::chrono::seconds(20));

// For a process given up by Child::Release: its exit code once it has
// ended, or nullopt when it still runs at the limit (or is no child of this
// process). Without a limit it blocks until the end.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit = std::chrono::milliseconds::max());
void KillAndReap(pid_t pid);
bool Alive(pid_t pid);
// Stops a child with SIGSTOP and waits until the stop is complete: kill()
// returns once the signal is queued, and until one of its threads takes
// it the others go on running. False when it did not stop within the limit.
bool StopChild(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tdtest
