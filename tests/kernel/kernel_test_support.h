// Helpers for the kernel tests: child processes, termination queues and
// fake player sessions.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tests/support/child_process.h"

namespace ktest {

// A helper process with its stdin and stdout piped (stderr is this
// process's), its environment changed by env.
tdtest::Child SpawnChild(const std::vector<std::string>& argv, const tdtest::Env& env = {});

std::string HelperPath();
std::string FakePlayerPath();

// Whether a process is gone or only a zombie (whose parent may not reap).
bool ProcessEnded(long pid);
// Children of this process left as zombies.
std::vector<long> ZombieChildren();

// Sets environment variables for the lifetime of the object.
class ScopedEnv {
public:
    explicit ScopedEnv(std::initializer_list<std::pair<std::string, std::string>> vars);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A termination queue open for the lifetime of the object.
class TermQueue {
public:
    static constexpr const char* kName = "\\QUEUES\\KERNEL_TEST.QUE";
    TermQueue();
    ~TermQueue();
    TermQueue(const TermQueue&) = delete;
    TermQueue& operator=(const TermQueue&) = delete;

    // The next record, read with DCWW_WAIT on another thread; nullopt when
    // none arrives within the timeout (a hang guard; the queue is then
    // closed) or the element is not a termination record.
    std::optional<TERMINATION_RECORD> Next(std::chrono::seconds timeout = std::chrono::seconds(20));
    // Starts a session that ends at once and reads records up to its own:
    // the ids of the records that arrived before it.
    std::vector<ULONG> RecordsBeforeSentinel();

private:
    HQUEUE hq_ = 0;
    bool open_ = false;
};

struct StartResult {
    APIRET rc = 0;
    ULONG idSession = 0;
    PID pid = 0;
    std::string objectBuffer;
};
// DosStartSession of a program with the launcher's settings and these
// arguments, in the folder dir (empty: this process's), reporting to
// TermQueue::kName.
StartResult StartSession(const std::string& program, const std::vector<std::string>& args,
                         ULONG objectBuffLen = 100, const std::string& dir = "");

}  // namespace ktest
