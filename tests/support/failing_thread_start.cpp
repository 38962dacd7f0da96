// PlatTestFailNextThread and PlatTestThreadsStarted (tests/support/
// testing.h): a stand-in for the platform's DosCreateThread, linked into the
// tests that call them and into no other program. It fails the next start
// as when the system has no room for another thread, hands every other
// start to the platform's own definition, which this one overrides at link
// time, and counts the starts that succeeded by thread function.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/kernel.h"
#include "tests/support/testing.h"

namespace {

std::atomic<bool> g_failNext{false};

std::mutex g_startsMutex;
std::map<PFNTHREAD, ULONG> g_starts;

using PFNCREATETHREAD = APIRET (*)(PTID, PFNTHREAD, PVOID, ULONG, ULONG);

// The platform's definition is the next one after this executable's, under
// the same (linkage) name.
PFNCREATETHREAD PlatformsOwn() {
    static const PFNCREATETHREAD own = [] {
        Dl_info self{};
        void* found = nullptr;
        if (dladdr(reinterpret_cast<void*>(&DosCreateThread), &self) && self.dli_sname) {
            found = dlsym(RTLD_NEXT, self.dli_sname);
        }
        if (!found) {
            std::fprintf(stderr, "failing_thread_start: the platform's DosCreateThread was not found\n");
            std::abort();
        }
        return reinterpret_cast<PFNCREATETHREAD>(found);
    }();
    return own;
}

}  // namespace

// Arguments that the platform refuses are refused before the failure is
// spent, as by the platform itself.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID arg, ULONG flag, ULONG cbStack) {
    if (pfn && flag == CREATE_READY && g_failNext.exchange(false)) return ERROR_NOT_ENOUGH_MEMORY;
    const APIRET rc = PlatformsOwn()(ptid, pfn, arg, flag, cbStack);
    if (rc == NO_ERROR) {
        std::lock_guard<std::mutex> lock(g_startsMutex);
        ++g_starts[pfn];
    }
    return rc;
}

void PlatTestFailNextThread() { g_failNext = true; }

ULONG PlatTestThreadsStarted(PFNTHREAD pfn) {
    std::lock_guard<std::mutex> lock(g_startsMutex);
    const auto found = g_starts.find(pfn);
    return found == g_starts.end() ? 0 : found->second;
}
