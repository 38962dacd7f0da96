// Waiting on a word of shared memory for another process to change it: a
// futex on the shared mapping, so that the waiter sleeps until it is woken.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/kernel.h"

namespace {

long Futex(ULONG* pul, int op, ULONG value, const timespec* timeout) {
    return syscall(SYS_futex, pul, op, value, timeout, nullptr, 0);
}

}  // namespace

ULONG PlatReadSharedWord(const ULONG* pul) {
    return std::atomic_ref<ULONG>(*const_cast<ULONG*>(pul)).load(std::memory_order_acquire);
}

APIRET PlatWaitSharedWord(const ULONG* pul, ULONG ulSeen, ULONG msTimeout) {
    const timespec timeout{static_cast<time_t>(msTimeout / 1000), static_cast<long>(msTimeout % 1000) * 1000000};
    while (PlatReadSharedWord(pul) == ulSeen) {
        // Not the private form: the word is shared with other processes.
        if (Futex(const_cast<ULONG*>(pul), FUTEX_WAIT, ulSeen, &timeout) != 0) {
            if (errno == ETIMEDOUT) return ERROR_TIMEOUT;
            if (errno != EINTR && errno != EAGAIN) return ERROR_INVALID_ADDRESS;
        }
    }
    return NO_ERROR;
}

void PlatBumpSharedWord(ULONG* pul) {
    std::atomic_ref<ULONG>(*pul).fetch_add(1, std::memory_order_release);
    Futex(pul, FUTEX_WAKE, INT32_MAX, nullptr);
}
