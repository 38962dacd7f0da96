// Whether a D-Bus bus answers: the connection the bus library would make
// for an address list, taken through every stage the toolkit waits on at
// its start (the authentication, Hello, and one call after it), each
// against one deadline. No toolkit and no bus library are involved, so a
// bus that stalls costs the caller no more than the deadline.
#pragma once

#include <chrono>
#include <string>

namespace plat::qt {

using BusClock = std::chrono::steady_clock;

// Tries the entries of a bus address list ("unix:path=…;tcp:host=…,port=…",
// values %-escaped) in order, as the bus library does: the first entry that
// connects is the bus, and it must answer each stage before the deadline.
// False for an address that would start a bus of its own (autolaunch:) and
// for one that names no bus that can be reached. Any thread. It reads the
// environment (XDG_RUNTIME_DIR, a unixexec: program's) as it goes, so the
// caller changes it only once the answer has come or the deadline has
// passed; only a host name's lookup can outlast the deadline.
bool BusAnswers(const std::string& addresses, BusClock::time_point deadline);

}  // namespace plat::qt
