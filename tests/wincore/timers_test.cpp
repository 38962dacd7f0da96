// Timers against an injected clock: one WM_TIMER per period on a fixed grid,
// at most one pending, missed periods skipped; and the main thread's
// pending work as the toolkit's nested loops run it.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/window/presenter.h"
#include "tests/support/testing.h"
#include "platform/window.h"
#include "platform/window/window_core.h"
#include "tests/support/message_names.h"
#include "tests/support/test_support.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;

namespace {

std::atomic<uint64_t> g_now{0};
uint64_t FakeNow() { return g_now.load(); }

constexpr ULONG WM_NESTS = WM_USER + 1;

// Posts one more message, then runs a nested loop as the toolkit's message
// boxes do.
MRESULT NestingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    RecordingProc(hwnd, msg, mp1, mp2);
    if (msg == WM_NESTS) {
        WinPostMsg(hwnd, WM_USER + 3, nullptr, nullptr);
        plat::DispatchPendingMain();
    }
    return nullptr;
}

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        RegisterRecordingClasses();
        g_now = 1'000'000;
        PlatTestSetClock(FakeNow);
        hwnd_ = WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
        TheRecorder().Take();
    }
    void TearDown() override {
        WinDestroyMsgQueue(hmq_);
        PlatTestSetClock(nullptr);
    }

    // The WM_TIMER ids fetched once the clock has moved by ms.
    std::vector<ULONG> Advance(uint64_t ms) {
        g_now += ms;
        std::vector<ULONG> ids;
        for (const QMSG& m : Drain(hwnd_)) {
            EXPECT_EQ(tdtest::MessageName(m.msg), "WM_TIMER");
            EXPECT_EQ(m.hwnd, hwnd_);
            ids.push_back(SHORT1FROMMP(m.mp1));
        }
        return ids;
    }

    HMQ hmq_ = 0;
    HWND hwnd_ = 0;
    Watchdog watchdog_;
};

TEST_F(TimersTest, OneTickPerPeriodOnAFixedGridOverAThousandPeriods) {
    constexpr uint64_t kPeriod = 1000;
    const uint64_t start = g_now;
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 3, kPeriod));
    // Uneven steps shorter than a period: each grid point crossed gives
    // exactly one tick at the first look after it, however late that is.
    uint64_t seed = 12345, ticks = 0;
    while (g_now - start < 1000 * kPeriod) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const uint64_t step = 1 + (seed >> 33) % (kPeriod - 1);
        const uint64_t before = (g_now - start) / kPeriod;
        const std::vector<ULONG> got = Advance(step);
        const uint64_t crossed = (g_now - start) / kPeriod - before;
        ASSERT_EQ(got.size(), crossed) << "at " << g_now - start << " ms";
        for (ULONG id : got) EXPECT_EQ(id, 3u);
        ticks += got.size();
    }
    EXPECT_EQ(ticks, (g_now - start) / kPeriod);
}

TEST_F(TimersTest, AtMostOneTickIsPendingAndMissedPeriodsAreSkipped) {
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 0, 1000));
    EXPECT_EQ(Advance(5500).size(), 1u);
    // The phase is kept: the next tick is due at the next grid point.
    EXPECT_EQ(Advance(499).size(), 0u);
    EXPECT_EQ(Advance(1).size(), 1u);
    EXPECT_EQ(Advance(999).size(), 0u);
}

TEST_F(TimersTest, StoppingEndsTicksAndRestartingSetsANewPhase) {
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 1, 1000));
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 2, 300));
    EXPECT_EQ(Advance(300), (std::vector<ULONG>{2}));
    ASSERT_TRUE(WinStopTimer(0, hwnd_, 2));
    EXPECT_FALSE(WinStopTimer(0, hwnd_, 2));
    EXPECT_EQ(Advance(700), (std::vector<ULONG>{1}));
    // Restarted 200 ms into a period: due 1000 ms from now, not at the old
    // grid point.
    EXPECT_EQ(Advance(200).size(), 0u);
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 1, 1000));
    EXPECT_EQ(Advance(800).size(), 0u);
    EXPECT_EQ(Advance(200), (std::vector<ULONG>{1}));
}

TEST_F(TimersTest, ADestroyedWindowsTimersGoWithIt) {
    const HWND other =
        WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    ASSERT_TRUE(WinStartTimer(0, other, 1, 100));
    ASSERT_TRUE(WinDestroyWindow(other));
    EXPECT_EQ(Advance(1000).size(), 0u);
    EXPECT_FALSE(WinStartTimer(0, other, 1, 100));
}

TEST_F(TimersTest, AThreadAsleepSeesTheInjectedClockMove) {
    LoopThread loop([] {
        return WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    });
    // An hour: a wait on real time alone would outlast the test.
    ASSERT_TRUE(WinStartTimer(0, loop.window(), 4, 3'600'000));
    g_now += 3'600'000;
    EXPECT_TRUE(tdtest::WaitUntil([] { return !TheRecorder().Only({WM_TIMER}).empty(); }));
    EXPECT_EQ(TheRecorder().Only({WM_TIMER}).front().mp1, 4u);
}

TEST_F(TimersTest, TheSystemClockDrivesTimersByDefault) {
    PlatTestSetClock(nullptr);
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 9, 5));
    EXPECT_TRUE(PumpUntil([] { return TheRecorder().Only({WM_TIMER}).size() >= 3; }));
    for (const Received& r : TheRecorder().Only({WM_TIMER})) EXPECT_EQ(r.mp1, 9u);
}

// What the toolkit's nested loops call on the main thread.
TEST_F(TimersTest, PendingMainWorkRunsWithoutWaitingAndLeavesQuitQueued) {
    ASSERT_TRUE(plat::core::ClaimMainThread());
    WinPostMsg(hwnd_, WM_USER + 1, nullptr, nullptr);
    WinPostMsg(hwnd_, WM_QUIT, nullptr, nullptr);
    WinPostMsg(hwnd_, WM_USER + 2, nullptr, nullptr);
    ASSERT_TRUE(WinStartTimer(0, hwnd_, 5, 1000));
    EXPECT_EQ(plat::MainTimeoutMs(), 0);
    g_now += 1000;
    plat::DispatchPendingMain();
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{hwnd_, WM_USER + 1, 0, 0},
                                                           {hwnd_, WM_USER + 2, 0, 0},
                                                           {hwnd_, WM_TIMER, 5, 0}}));
    // Only WM_QUIT is left, which does not count as work; the timer does.
    const int timeout = plat::MainTimeoutMs();
    EXPECT_GT(timeout, 0);
    EXPECT_LE(timeout, 1000);
    ASSERT_TRUE(WinStopTimer(0, hwnd_, 5));
    EXPECT_EQ(plat::MainTimeoutMs(), -1);
    QMSG qmsg;
    EXPECT_FALSE(WinGetMsg(0, &qmsg, 0, 0, 0));
    EXPECT_EQ(tdtest::MessageName(qmsg.msg), "WM_QUIT");
}

TEST_F(TimersTest, ANestedLoopTakesUpPostedMessagesInOrder) {
    ASSERT_TRUE(plat::core::ClaimMainThread());
    WinRegisterClass(0, "Nesting", NestingProc, 0, 0);
    const HWND hwnd =
        WinCreateWindow(HWND_OBJECT, "Nesting", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    TheRecorder().Take();
    WinPostMsg(hwnd, WM_NESTS, nullptr, nullptr);
    WinPostMsg(hwnd, WM_USER + 2, nullptr, nullptr);
    plat::DispatchPendingMain();
    EXPECT_EQ(TheRecorder().Take(), (std::vector<Received>{{hwnd, WM_NESTS, 0, 0},
                                                           {hwnd, WM_USER + 2, 0, 0},
                                                           {hwnd, WM_USER + 3, 0, 0}}));
}

}  // namespace
