/*
 * Starts detached threads, which nobody can join, and numbers those that started from one counter.
 * The function and its argument reach the new thread in a heap record, which RunThread frees once
 * the function returns.
 */
#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/kernel.h"

namespace {

std::atomic<TID> g_lastThreadId{0};

struct ThreadStart {
    PFNTHREAD pfn;
    PVOID arg;
};

void* RunThread(void* p) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(p));
    start->pfn(start->arg);
    return nullptr;
}

// pthread rather than std::thread: only pthread can choose the stack size.
bool StartDetached(PFNTHREAD pfn, PVOID arg, ULONG cbStack) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    // The largest wins, so cbStack can only raise the default: with a default of 8 MiB, a request
    // for 64 KiB still gets 8 MiB.
    pthread_attr_setstacksize(&attr, std::max<size_t>({stack, cbStack, PTHREAD_STACK_MIN}));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto start = std::make_unique<ThreadStart>(ThreadStart{pfn, arg});
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, RunThread, start.get()) == 0;
    pthread_attr_destroy(&attr);
    // The running thread now owns the record and may already have freed it, so it is only let go
    // here, not read. After a failed start it is freed on return.
    if (started) start.release();
    return started;
}

}  // namespace

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID arg, ULONG flag, ULONG cbStack) {
    if (!pfn || flag != CREATE_READY) return ERROR_INVALID_PARAMETER;
    if (!StartDetached(pfn, arg, cbStack)) return ERROR_NOT_ENOUGH_MEMORY;
    // Counted only after a successful start, so a failure uses up no number and the first thread
    // gets 1. The thread may run before *ptid is set.
    const TID tid = ++g_lastThreadId;
    if (ptid) *ptid = tid;
    return NO_ERROR;
}
