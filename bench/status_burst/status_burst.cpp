// The slowest `tunedeck --status` while a burst of hand-offs arrives (eight
// senders at a time), against the slowest of as many --status runs into the
// same instance while nothing else arrives; the two take turns, round by
// round.
//
//   td_status_burst NAME ROUNDS BURST TUNEDECK SCRATCH
//
// A Tunedeck instance must be running. Each hand-off names a file of its
// own in SCRATCH; the figure and the reference are medians over the rounds.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace {

double TimeStatus(const std::string& tunedeck) {
    const long long start = tdbench::NowNs();
    const pid_t pid = tdbench::Spawn({tunedeck, "--status"});
    if (tdbench::Reap(pid) != 0) tdbench::Fail("tunedeck --status failed");
    return tdbench::NsToMs(tdbench::NowNs() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) tdbench::Fail("usage: td_status_burst NAME ROUNDS BURST TUNEDECK SCRATCH");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int burst = std::atoi(argv[3]);
    const std::string tunedeck = argv[4];
    const std::string scratch = std::string(argv[5]) + "/burst";
    if (rounds < 1 || burst < 1) tdbench::Fail("ROUNDS and BURST must be at least 1");
    std::filesystem::create_directories(scratch);

    std::vector<double> figures, references, counts;
    int song = 0;
    for (int r = 0; r < rounds; ++r) {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> senders;
        const int first = song;
        song += burst;
        for (int t = 0; t < 8; ++t) {
            senders.emplace_back([&] {
                for (int k = next++; k < burst; k = next++) {
                    const std::string file = scratch + "/song-" + std::to_string(first + k) + ".wav";
                    if (tdbench::Reap(tdbench::Spawn({tunedeck, file})) != 0) failed = true;
                }
            });
        }
        double slowest = 0;
        int during = 0;
        while (next < burst) {
            slowest = std::max(slowest, TimeStatus(tunedeck));
            ++during;
        }
        for (std::thread& t : senders) t.join();
        if (failed) tdbench::Fail("a hand-off of the burst failed");
        double idle = 0;
        for (int k = 0; k < std::max(during, 1); ++k) idle = std::max(idle, TimeStatus(tunedeck));
        figures.push_back(slowest);
        references.push_back(idle);
        counts.push_back(during);
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < figures.size(); ++i) ratios.push_back(figures[i] / references[i]);
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("samples", tdbench::Summarise(counts).median)
        .Add("unit", "ms")
        .Print();
    return 0;
}
