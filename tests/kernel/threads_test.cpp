/*
 * Checks that a started thread gets its argument, a fresh id and a large enough stack, and that
 * bad arguments or a forced failure start nothing. A thread reports through a promise in a Probe
 * on the test's stack, and the test waits up to 20 seconds for its future. The function that must
 * not run counts into a shared counter, which has to stay zero.
 */
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "tests/support/testing.h"

namespace {

struct Probe {
    std::promise<size_t> stackSize;  // the stack the thread got
};

void RecordStack(PVOID arg) {
    pthread_attr_t attr;
    // Stays 0 if the attributes cannot be read, so the waiting test fails on the size instead of
    // timing out.
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    static_cast<Probe*>(arg)->stackSize.set_value(size);
}

size_t DefaultStackSize() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(Threads, RunTheFunctionWithItsArgumentOnAStackOfAtLeastTheDefault) {
    const size_t fallback = DefaultStackSize();
    struct Case {
        ULONG requested;
        size_t atLeast;
    };
    // Requests of 8192 and 0 bytes are raised to the default, while 64u << 20, or 67108864 bytes,
    // has to be met in full.
    const Case cases[] = {{8192, fallback}, {0, fallback}, {64u << 20, 64u << 20}};
    TID previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // A promise can be set once, so each thread needs a new probe.
        Probe probe;
        auto stack = probe.stackSize.get_future();
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, RecordStack, &probe, CREATE_READY, c.requested), NO_ERROR);
        EXPECT_NE(tid, 0u);
        EXPECT_NE(tid, previous);
        previous = tid;
        ASSERT_EQ(stack.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_GE(stack.get(), c.atLeast);
    }
}

std::atomic<int> g_runs{0};
void CountRun(PVOID) { ++g_runs; }

TEST(Threads, ATestCanMakeTheNextStartFail) {
    PlatTestFailNextThread();
    TID tid = 0;
    EXPECT_EQ(DosCreateThread(&tid, CountRun, nullptr, 0, 8192), ERROR_NOT_ENOUGH_MEMORY);
    // Only the next start fails.
    Probe probe;
    auto stack = probe.stackSize.get_future();
    ASSERT_EQ(DosCreateThread(&tid, RecordStack, &probe, 0, 8192), NO_ERROR);
    ASSERT_EQ(stack.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(g_runs.load(), 0);
}

TEST(Threads, BadArgumentsAreRefused) {
    TID tid = 0;
    EXPECT_EQ(DosCreateThread(&tid, nullptr, nullptr, 0, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, CountRun, nullptr, 1, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(g_runs.load(), 0);
}

}  // namespace
