// The fake player's log (FAKE_PLAYER_LOG): each player it started writes a
// START record with its process id and its start on the monotonic clock,
// and a STOP record when it ends.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"

namespace tdbench {

// One record of the log: a player's start or its end, on the monotonic clock.
struct PlayerRecord {
    bool start = false;
    long long ns = 0;
};

// The starts and ends in the log, in the order they happened.
inline std::vector<PlayerRecord> ReadPlayerLog(const std::string& log) {
    std::vector<PlayerRecord> records;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        long pid = 0;
        long long ns = 0;
        fields >> kind >> pid >> ns;
        if (kind == "START" || kind == "STOP") records.push_back({kind == "START", ns});
    }
    return records;
}

// The start times of the players, in the order they started.
inline std::vector<long long> PlayerStarts(const std::string& log) {
    std::vector<long long> starts;
    for (const PlayerRecord& r : ReadPlayerLog(log)) {
        if (r.start) starts.push_back(r.ns);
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
