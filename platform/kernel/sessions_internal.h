// What the file services need of the sessions. Inside the layer only.
#pragma once

#include <sys/types.h>

#include <vector>

namespace plat {

// The process groups of the sessions whose program still runs.
std::vector<pid_t> LiveSessionGroups();
// The programs of the running sessions and every process they started that
// still runs, wherever it went.
std::vector<pid_t> LiveSessionProcesses();

}  // namespace plat
