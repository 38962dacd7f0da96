// The main thread: the first thread that presents something, which then
// owns the toolkit and every window.
#include <atomic>

#include "platform/window/window_core.h"

namespace plat::core {

namespace {

std::atomic<pid_t> g_mainTid{0};

}  // namespace

bool ClaimMainThread() {
    const pid_t me = CurrentTid();
    pid_t expected = 0;
    return g_mainTid.compare_exchange_strong(expected, me) || expected == me;
}

bool IsMainThread() { return g_mainTid.load() == CurrentTid(); }

pid_t MainThreadTid() { return g_mainTid.load(); }

}  // namespace plat::core
