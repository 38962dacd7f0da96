// Measures what an idle process costs: CPU time (from
// /proc/PID/task/*/schedstat) and wake-ups (voluntary and involuntary
// context switches, from /proc/PID/task/*/status), summed over all of its
// threads, against a reference process sampled over the same time.
//
//   td_sampler NAME SECONDS WINDOWS PID REFERENCE_PID
//
// The time is cut into WINDOWS equal windows; the result line gives the
// median and spread over the windows of the CPU share (percent of one core)
// and of the wake-ups per second, for both, and the resident sizes at the
// end. Every thread's count goes to standard error, to show who woke.
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace {

struct ThreadCounts {
    std::string name;
    long long cpuNs = 0;
    long long switches = 0;
};

using Snapshot = std::map<long, ThreadCounts>;  // by thread id

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long long StatusField(const std::string& status, const std::string& field) {
    const size_t at = status.find(field + ":");
    return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + field.size() + 1);
}

Snapshot Take(pid_t pid) {
    Snapshot snapshot;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) tdbench::Fail("process " + std::to_string(pid) + " is gone");
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + entry->d_name;
        ThreadCounts counts;
        counts.cpuNs = std::atoll(ReadAll(task + "/schedstat").c_str());
        const std::string status = ReadAll(task + "/status");
        counts.switches =
            StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
        counts.name = ReadAll(task + "/comm");
        if (!counts.name.empty() && counts.name.back() == '\n') counts.name.pop_back();
        snapshot[std::atol(entry->d_name)] = counts;
    }
    closedir(dir);
    return snapshot;
}

// What happened between two snapshots; a thread that is new counts from 0.
ThreadCounts Difference(const Snapshot& before, const Snapshot& after) {
    ThreadCounts total;
    for (const auto& [tid, counts] : after) {
        auto it = before.find(tid);
        total.cpuNs += counts.cpuNs - (it == before.end() ? 0 : it->second.cpuNs);
        total.switches += counts.switches - (it == before.end() ? 0 : it->second.switches);
    }
    return total;
}

void ReportThreads(const std::string& who, const Snapshot& before, const Snapshot& after, double seconds) {
    for (const auto& [tid, counts] : after) {
        auto it = before.find(tid);
        const long long switches = counts.switches - (it == before.end() ? 0 : it->second.switches);
        const long long cpuNs = counts.cpuNs - (it == before.end() ? 0 : it->second.cpuNs);
        std::fprintf(stderr, "  %s thread %ld (%s): %.2f wake-ups/s, %.4f %% CPU\n", who.c_str(), tid,
                     counts.name.c_str(), static_cast<double>(switches) / seconds,
                     100.0 * static_cast<double>(cpuNs) / (seconds * 1e9));
    }
}

double ResidentMb(pid_t pid) {
    return static_cast<double>(StatusField(ReadAll("/proc/" + std::to_string(pid) + "/status"), "VmRSS")) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) tdbench::Fail("usage: td_sampler NAME SECONDS WINDOWS PID REFERENCE_PID");
    const std::string name = argv[1];
    const double seconds = std::atof(argv[2]);
    const int windows = std::atoi(argv[3]);
    const pid_t pid = std::atoi(argv[4]);
    const pid_t refPid = std::atoi(argv[5]);
    if (seconds <= 0 || windows < 1) tdbench::Fail("SECONDS and WINDOWS must be positive");

    const double windowSeconds = seconds / windows;
    const Snapshot first = Take(pid);
    const Snapshot refFirst = Take(refPid);
    Snapshot before = first, refBefore = refFirst;
    std::vector<double> cpu, wakeups, refCpu, refWakeups;
    auto next = std::chrono::steady_clock::now();
    for (int w = 0; w < windows; ++w) {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(windowSeconds));
        std::this_thread::sleep_until(next);
        const Snapshot after = Take(pid);
        const Snapshot refAfter = Take(refPid);
        const ThreadCounts d = Difference(before, after);
        const ThreadCounts r = Difference(refBefore, refAfter);
        cpu.push_back(100.0 * static_cast<double>(d.cpuNs) / (windowSeconds * 1e9));
        wakeups.push_back(static_cast<double>(d.switches) / windowSeconds);
        refCpu.push_back(100.0 * static_cast<double>(r.cpuNs) / (windowSeconds * 1e9));
        refWakeups.push_back(static_cast<double>(r.switches) / windowSeconds);
        before = after;
        refBefore = refAfter;
    }
    std::fprintf(stderr, "%s, per thread over %.0f s:\n", name.c_str(), seconds);
    ReportThreads("program", first, before, seconds);
    ReportThreads("reference", refFirst, refBefore, seconds);

    tdbench::Result(name)
        .Add("cpu", tdbench::Summarise(cpu))
        .Add("wakeups", tdbench::Summarise(wakeups))
        .Add("ref_cpu", tdbench::Summarise(refCpu))
        .Add("ref_wakeups", tdbench::Summarise(refWakeups))
        .Add("rss_mb", ResidentMb(pid))
        .Add("ref_rss_mb", ResidentMb(refPid))
        .Print();
    return 0;
}
