#include "platform/window/idle.h"

#include <algorithm>
#include <vector>

namespace {

// Each thread's own hooks: the work they do belongs to the thread that set
// them (the queue to the main thread), so no other thread runs them.
std::vector<PFNIDLEHOOK>& HooksOfThisThread() {
    thread_local std::vector<PFNIDLEHOOK> hooks;
    return hooks;
}

}  // namespace

void PlatAddIdleHook(PFNIDLEHOOK pfn) {
    std::vector<PFNIDLEHOOK>& hooks = HooksOfThisThread();
    if (pfn && std::find(hooks.begin(), hooks.end(), pfn) == hooks.end()) hooks.push_back(pfn);
}

// A copy: a hook may set another one.
void PlatRunIdleHooks() {
    const std::vector<PFNIDLEHOOK> hooks = HooksOfThisThread();
    for (PFNIDLEHOOK pfn : hooks) pfn();
}
