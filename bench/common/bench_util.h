// What the measuring tools share: a monotonic clock, spawning a program
// without a shell, summaries of repeated samples and the result line that
// scripts/bench turns into its table.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace tdbench {

inline long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline double NsToMs(long long ns) { return static_cast<double>(ns) / 1e6; }

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Starts argv[0] with the given arguments, this process's environment and
// standard streams; fails the tool when the program cannot be started.
inline pid_t Spawn(const std::vector<std::string>& args) {
    tdtest::ChildSetup setup;
    setup.in = setup.out = setup.err = tdtest::Stream::Inherit;
    tdtest::Child child(args, setup);
    if (!child.started()) Fail(child.startError());
    return child.Release();
}

// Waits for the process; returns its exit status (128 + signal when killed).
inline int Reap(pid_t pid) {
    const std::optional<int> code = tdtest::WaitExit(pid);
    if (!code) Fail("waitpid failed");
    return *code;
}

inline void KillAndReap(pid_t pid) { tdtest::KillAndReap(pid); }

// Median and spread (lowest and highest) of repeated samples.
struct Summary {
    double median = 0;
    double lo = 0;
    double hi = 0;
};

inline Summary Summarise(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

// One result line: "TDBENCH key=value ..." (values without blanks), read by
// scripts/bench.
class Result {
public:
    explicit Result(const std::string& name) : line_("TDBENCH name=" + name) {}
    Result& Add(const std::string& key, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4g", value);
        line_ += " " + key + "=" + text;
        return *this;
    }
    Result& Add(const std::string& key, const Summary& s) {
        return Add(key, s.median).Add(key + "_lo", s.lo).Add(key + "_hi", s.hi);
    }
    Result& Add(const std::string& key, const std::string& value) {
        line_ += " " + key + "=" + value;
        return *this;
    }
    void Print() const {
        std::printf("%s\n", line_.c_str());
        std::fflush(stdout);
    }

private:
    std::string line_;
};

// A command given as "-- PROGRAM [ARGS...]", starting at argv[i]; i moves
// past it, up to the next "--" or the end.
inline std::vector<std::string> Command(int argc, char** argv, int& i) {
    if (i >= argc || std::string(argv[i]) != "--") Fail("expected -- PROGRAM [ARGS...]");
    std::vector<std::string> command;
    for (++i; i < argc && std::string(argv[i]) != "--"; ++i) command.emplace_back(argv[i]);
    if (command.empty()) Fail("no program given after --");
    return command;
}

}  // namespace tdbench
