// The system's processes as /proc shows them, for finding what a session
// started. Inside the layer only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

namespace plat {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;                  // 'Z' for a zombie
    unsigned long long started = 0;  // clock ticks after boot; with pid, who it is
};

// One process; nullopt when it is gone or cannot be read.
std::optional<ProcessEntry> ReadProcess(pid_t pid);
// Every process that could be read; one that ends meanwhile is left out.
std::vector<ProcessEntry> ReadProcesses();
// The processes that started at `since` or later, each read afresh. An older
// process is recognised without reading it again once it has been read: a
// process keeps the inode number of its /proc entry for as long as it runs,
// and a new process under a reused pid gets a new one.
std::vector<ProcessEntry> ReadProcessesStartedSince(unsigned long long since);

}  // namespace plat
