// The fake player's log (FAKE_PLAYER_LOG): each player it started writes a
// START record with its process id and its start on the monotonic clock.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace tdbench {

// The start times of the players, in the order they started.
inline std::vector<long long> PlayerStarts(const std::string& log) {
    std::vector<long long> starts;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long pid = 0;
        long long ns = 0;
        fields >> kind >> pid >> ns;
        if (kind == "START") starts.push_back(ns);
    }
    return starts;
}

// Waits for the player after the first `seen` ones and returns its start.
inline long long WaitPlayerStart(const std::string& log, size_t seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const std::vector<long long> starts = PlayerStarts(log);
        if (starts.size() > seen) return starts[seen];
        if (std::chrono::steady_clock::now() > deadline) Fail("no next player started");
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace tdbench
