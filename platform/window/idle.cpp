/*
 * Keeps one process-wide list of idle hooks behind a mutex and runs them in the order they were
 * added.
 */
#include "platform/window/idle.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_hooksMutex;
std::vector<PFNIDLEHOOK>& Hooks() {
    static std::vector<PFNIDLEHOOK> hooks;
    return hooks;
}

}  // namespace

void PlatAddIdleHook(PFNIDLEHOOK pfn) {
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    auto& hooks = Hooks();
    if (std::find(hooks.begin(), hooks.end(), pfn) == hooks.end()) hooks.push_back(pfn);
}

void PlatRunIdleHooks() {
    std::vector<PFNIDLEHOOK> hooks;
    {
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        hooks = Hooks();
    }
    // The mutex is free by now, so a hook may add another.
    for (PFNIDLEHOOK pfn : hooks) pfn();
}
