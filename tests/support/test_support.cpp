/*
 * Helpers for tests that limit a test's running time, write and read scratch files, look into
 * processes through Linux's /proc, and parse the fake player's log. A Watchdog shares a
 * mutex-guarded flag with its own thread, which waits for the flag and ends the process if the
 * limit passes first. The log parser takes the whole text from ReadFile and folds its lines into
 * one record per START.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace tdtest {

struct Watchdog::State {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    std::thread thread;
};

Watchdog::Watchdog(std::chrono::seconds limit) : state_(std::make_shared<State>()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "set-up";
    // The thread keeps its own reference to the state and copies of the limit and name, so it uses
    // nothing of the Watchdog object itself.
    state_->thread = std::thread([state = state_, limit, name] {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The flag is tested before waiting and after each wake-up, so an early finish is not
        // missed and a spurious wake-up does not count.
        if (!state->cv.wait_for(lock, limit, [&] { return state->finished; })) {
            std::fprintf(stderr, "watchdog: %s still runs after %lld s, giving up\n", name.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // Leaves without running destructors or exit handlers, which could block on the stuck
            // test.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Set under the mutex, so the change cannot fall between the thread's test of the flag and
        // its wait. The lock is released before the join, since the thread needs it to return.
        state_->finished = true;
    }
    state_->cv.notify_all();
    state_->thread.join();
}

std::string ScratchDir() {
    const char* dir = std::getenv("TD_TEST_TMP");
    if (dir && *dir) return dir;
    return std::filesystem::temp_directory_path().string();
}

std::string Scratch(const std::string& name) { return ScratchDir() + "/" + name; }

std::string WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

bool HoldsOpen(long pid, const std::string& path) {
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code ecLink;
        // The link target is compared as it stands, so path must be absolute and free of symbolic
        // links.
        if (std::filesystem::read_symlink(entry.path(), ecLink) == path) return true;
    }
    return false;
}

std::vector<long> ChildPids(const std::string& name) {
    std::vector<long> running;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (name) state ppid …; the name may hold spaces and brackets.
        const size_t open = stat.find('(');
        // In "12 (a) b) S 7" the last bracket is at 8, so the name is "a) b", the state is at 10
        // and the parent's pid at 12.
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        if (stat.compare(open + 1, close - open - 1, name) != 0 || stat[close + 2] == 'Z') continue;
        if (std::atol(stat.c_str() + close + 4) == static_cast<long>(getpid()))
            running.push_back(std::atol(stat.c_str()));
    }
    return running;
}

int ChildrenNamed(const std::string& name) { return static_cast<int>(ChildPids(name).size()); }

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::vector<FakePlayerRun> ReadFakePlayerLog(const std::string& path) {
    std::vector<FakePlayerRun> runs;
    // Holds indices because push_back may move the runs; a reused pid then refers to its latest
    // run.
    std::map<long, size_t> byPid;
    std::istringstream in(ReadFile(path));
    std::string line;
    FakePlayerRun* current = nullptr;
    while (std::getline(in, line)) {
        std::string word = line.substr(0, line.find(' '));
        std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        std::istringstream fields(rest);
        if (word == "START") {
            FakePlayerRun run;
            fields >> run.pid >> run.startNs;
            byPid[run.pid] = runs.size();
            runs.push_back(run);
            current = &runs.back();
        } else if (word == "CWD" && current) {
            current->cwd = Unescape(rest);
        } else if (word == "ARG" && current) {
            current->args.push_back(Unescape(rest));
        } else if (word == "CHILD" && current) {
            fields >> current->childPid;
        } else if (word == "STOP") {
            long pid = 0;
            fields >> pid;
            auto it = byPid.find(pid);
            if (it != byPid.end()) fields >> runs[it->second].stopNs >> runs[it->second].stopHow;
            // Detail lines after a STOP are ignored until the next START.
            current = nullptr;
        }
    }
    return runs;
}

}  // namespace tdtest
