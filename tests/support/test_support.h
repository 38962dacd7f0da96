// Small helpers shared by the tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tdtest {

// The test's own scratch directory (empty when the test starts).
std::string ScratchDir();
// A path inside it.
std::string Scratch(const std::string& name);
// Writes a file, making its directory; returns the path.
std::string WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// Whether process pid has the file path open.
bool HoldsOpen(long pid, const std::string& path);

// The children of this process named name that run now (not those that
// ended and were not waited for), and how many they are.
std::vector<long> ChildPids(const std::string& name);
int ChildrenNamed(const std::string& name);

// Polls pred until it holds or the timeout passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Ends the process when a test runs longer than its limit, so that a hang
// fails at once instead of stalling the suite.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(30));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// One run of the fake player, read back from its log.
struct FakePlayerRun {
    long pid = 0;
    long long startNs = 0;
    long long stopNs = 0;       // 0 while it has not stopped
    std::string stopHow;        // "done" or "term"; empty while running
    std::string cwd;
    std::vector<std::string> args;  // argv[1] on
    long childPid = 0;
};
// Reads every run recorded in a fake player log, in start order.
std::vector<FakePlayerRun> ReadFakePlayerLog(const std::string& path);

}  // namespace tdtest
