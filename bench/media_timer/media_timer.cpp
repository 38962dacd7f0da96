// Times a remote command to a playing instance from its exec until the next
// player has started (its START record in the fake player's log), against
// a reference command's whole run (exec to exit), the two taking turns.
//
//   td_media_timer NAME ROUNDS PLAYER_LOG -- REFERENCE [ARGS...] -- COMMAND [ARGS...]
//
// The instance must have ROUNDS songs queued after the playing one, each
// played until it is stopped. The result line gives the median and spread
// of the figure, of the reference and of the time the figure adds.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace {

// The START records' times so far.
std::vector<long long> Starts(const std::string& log) {
    std::ifstream in(log);
    std::vector<long long> starts;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string tag;
        long long pid = 0, ns = 0;
        if (fields >> tag >> pid >> ns && tag == "START") starts.push_back(ns);
    }
    return starts;
}

// From the command's exec to the next player's start.
double TimeToNextStart(const std::vector<std::string>& command, const std::string& log) {
    const size_t before = Starts(log).size();
    const long long start = tdbench::NowNs();
    if (tdbench::Reap(tdbench::Spawn(command)) != 0) tdbench::Fail(command[0] + " failed");
    const long long deadline = tdbench::NowNs() + 20'000'000'000LL;
    for (;;) {
        const std::vector<long long> starts = Starts(log);
        if (starts.size() > before) return tdbench::NsToMs(starts.back() - start);
        if (tdbench::NowNs() > deadline) tdbench::Fail("no player started after " + command[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double TimeRun(const std::vector<std::string>& command) {
    const long long start = tdbench::NowNs();
    if (tdbench::Reap(tdbench::Spawn(command)) != 0) tdbench::Fail(command[0] + " failed");
    return tdbench::NsToMs(tdbench::NowNs() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8)
        tdbench::Fail("usage: td_media_timer NAME ROUNDS PLAYER_LOG -- REFERENCE ... -- COMMAND ...");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const std::string log = argv[3];
    int i = 4;
    const std::vector<std::string> reference = tdbench::Command(argc, argv, i);
    const std::vector<std::string> command = tdbench::Command(argc, argv, i);
    std::vector<double> figures, references, added;
    for (int r = 0; r < rounds; ++r) {
        references.push_back(TimeRun(reference));
        figures.push_back(TimeToNextStart(command, log));
        added.push_back(figures.back() - references.back());
    }
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("added", tdbench::Summarise(added))
        .Print();
    return 0;
}
