// Messages between threads: sends run on the window's own thread, two
// threads that send to each other both finish, posts keep their order, and
// a send whose target goes away returns.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "platform/window.h"
#include "platform/window/idle.h"
#include "tests/support/test_support.h"
#include "tests/wincore/wincore_test_support.h"

using namespace wctest;

namespace {

constexpr ULONG WM_ECHO = WM_USER + 1;
constexpr ULONG WM_START = WM_USER + 10;
constexpr ULONG WM_PING = WM_USER + 11;
constexpr ULONG WM_PONG = WM_USER + 12;
constexpr ULONG WM_SEQ = WM_USER + 20;
constexpr ULONG WM_LATE = WM_USER + 31;

// Written by EchoProc on the thread that runs it and read by the thread that sent, hence atomic.
std::atomic<pid_t> g_echoTid{0};

MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ECHO) {
        g_echoTid = Gettid();
        // The result depends on the argument and is odd: 0 gives 1 and 20 gives 41, so the 0 of a
        // failed send cannot pass for an answer.
        return MRFROMLONG(LONGFROMMP(mp1) * 2 + 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::atomic<int> g_pingResults{0};
std::atomic<int> g_pingFailures{0};

// WM_START: send WM_PING to the window in mp1. WM_PING: answer with a
// WM_PONG sent back to the pinging window, which is waiting meanwhile.
MRESULT PingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_START: {
            // This call can return 42 only if the waiting thread still serves sends that come in,
            // because the other side sends WM_PONG here before it answers. WM_PONG gives 41 and
            // WM_PING adds 1.
            const ULONG r = LONGFROMMR(WinSendMsg(HWNDFROMMP(mp1), WM_PING, MPFROMHWND(hwnd), nullptr));
            (r == 42 ? g_pingResults : g_pingFailures)++;
            return nullptr;
        }
        case WM_PING:
            return MRFROMLONG(LONGFROMMR(WinSendMsg(HWNDFROMMP(mp1), WM_PONG, nullptr, nullptr)) + 1);
        case WM_PONG:
            return MRFROMLONG(41);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        // Has to come before a LoopThread is built, whose control window is of the LoopControl
        // class registered there.
        RegisterRecordingClasses();
        WinRegisterClass(0, "Echo", EchoProc, 0, 0);
        WinRegisterClass(0, "Ping", PingProc, 0, 0);
        TheRecorder().Take();
    }
    void TearDown() override { WinDestroyMsgQueue(hmq_); }

    // Makes the window on the calling thread, which then owns it; called from a LoopThread's
    // setup, that is the loop's thread.
    static HWND MakeObject(PCSZ cls) {
        return WinCreateWindow(HWND_OBJECT, cls, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    }

    HMQ hmq_ = 0;
    Watchdog watchdog_;
};

TEST_F(ThreadsTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndReturnsItsResult) {
    LoopThread owner([] { return MakeObject("Echo"); });
    for (ULONG i = 0; i < 50; ++i) {
        // Without this the id from the round before would satisfy the check even if EchoProc did
        // not run.
        g_echoTid = 0;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(owner.window(), WM_ECHO, MPFROMLONG(i), nullptr)), 2 * i + 1);
        EXPECT_EQ(g_echoTid.load(), owner.tid());
    }
    // A thread without a queue of its own (as the socket listener is) too.
    std::thread plain([&] {
        EXPECT_EQ(LONGFROMMR(WinSendMsg(owner.window(), WM_ECHO, MPFROMLONG(20), nullptr)), 41u);
        EXPECT_EQ(g_echoTid.load(), owner.tid());
    });
    plain.join();
}

// A window's anchor block is its thread's, whichever thread asks; the
// desktop's is the asking thread's own.
TEST_F(ThreadsTest, AWindowsAnchorBlockIsItsThreads) {
    const HWND hwndHere = MakeObject("Echo");
    LoopThread owner([] { return MakeObject("Echo"); });
    // A repeated WinInitialize is expected to give the thread the handle it already has, so it
    // serves here to ask for the caller's own.
    EXPECT_EQ(WinQueryAnchorBlock(hwndHere), WinInitialize(0));
    EXPECT_EQ(WinQueryAnchorBlock(owner.window()), static_cast<HAB>(owner.tid()));
    EXPECT_EQ(WinQueryAnchorBlock(HWND_DESKTOP), WinInitialize(0));
    const HAB habHere = WinInitialize(0);
    std::thread([&] {
        EXPECT_EQ(WinQueryAnchorBlock(hwndHere), habHere);
        EXPECT_EQ(WinQueryAnchorBlock(HWND_DESKTOP), WinInitialize(0));
        EXPECT_NE(WinQueryAnchorBlock(HWND_DESKTOP), habHere);
    }).join();
    WinDestroyWindow(hwndHere);
    EXPECT_EQ(WinQueryAnchorBlock(hwndHere), HAB(NULLHANDLE));
}

TEST_F(ThreadsTest, TwoThreadsThatSendToEachOtherAtOnceBothFinish) {
    LoopThread a([] { return MakeObject("Ping"); });
    LoopThread b([] { return MakeObject("Ping"); });
    g_pingResults = 0;
    g_pingFailures = 0;
    constexpr int kRounds = 200;
    for (int i = 0; i < kRounds; ++i) {
        // Posted, not sent, so the test thread does not wait for a round and the two loops can
        // ping each other at the same time.
        WinPostMsg(a.window(), WM_START, MPFROMHWND(b.window()), nullptr);
        WinPostMsg(b.window(), WM_START, MPFROMHWND(a.window()), nullptr);
    }
    // A handled WM_START adds one to either counter, so the wait ends at 2 * 200 = 400 even if
    // pings fail, and the next line tells whether any did.
    EXPECT_TRUE(tdtest::WaitUntil([] { return g_pingResults + g_pingFailures == 2 * kRounds; }));
    EXPECT_EQ(g_pingFailures.load(), 0);
}

TEST_F(ThreadsTest, PostedMessagesKeepTheirOrderPerSender) {
    const HWND target = MakeObject(kRecorderClass);
    constexpr ULONG kEach = 500;
    auto post = [target](ULONG sender) {
        // The sender goes above bit 15 and the index below it: sender 2 with index 3 is 0x20003.
        // With kEach above 65536 the index would run into the sender.
        for (ULONG i = 0; i < kEach; ++i) WinPostMsg(target, WM_SEQ, MPFROMLONG(sender << 16 | i), nullptr);
    };
    std::thread first(post, 1);
    std::thread second(post, 2);
    post(0);
    EXPECT_TRUE(PumpUntil([] { return TheRecorder().Only({WM_SEQ}).size() == 3 * kEach; }));
    first.join();
    second.join();
    std::map<uintptr_t, uintptr_t> next;
    for (const Received& r : TheRecorder().Only({WM_SEQ})) {
        const uintptr_t sender = r.mp1 >> 16;
        // A sender not seen before starts at 0 in the map, so its first index must be 0. Order
        // between senders is left unchecked.
        EXPECT_EQ(r.mp1 & 0xFFFF, next[sender]) << "sender " << sender;
        // Continues from the index received, so a single lost message gives one failure and not
        // one for each message after it.
        next[sender] = (r.mp1 & 0xFFFF) + 1;
    }
}

// How the target of a pending send goes away.
enum class Gone { WindowDestroyed, QueueDestroyed, ThreadEnded };

class TargetGoneTest : public ThreadsTest, public ::testing::WithParamInterface<Gone> {};

TEST_P(TargetGoneTest, PendingSendReturnsZeroWithInvalidHwnd) {
    std::promise<HWND> made;
    std::promise<void> release;
    std::atomic<bool> blocked{false};
    std::thread owner([&] {
        WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(0, 0);
        const HWND hwnd = MakeObject(kRecorderClass);
        made.set_value(hwnd);
        // Busy with something else while the send arrives.
        blocked = true;
        // The owner runs no message loop, so the send stays in its queue until the target goes
        // away.
        release.get_future().wait();
        switch (GetParam()) {
            case Gone::WindowDestroyed:
                WinDestroyWindow(hwnd);
                break;
            case Gone::QueueDestroyed:
                WinDestroyMsgQueue(hmq);
                break;
            // The thread ends without destroying its window or queue, so its ending alone has to
            // release the sender.
            case Gone::ThreadEnded:
                break;
        }
    });
    const HWND target = made.get_future().get();
    ASSERT_TRUE(tdtest::WaitUntil([&] { return blocked.load(); }));
    // Starts at 1 so that the 0 expected below must come from the send.
    std::atomic<uintptr_t> result{1};
    std::atomic<ERRORID> error{0};
    std::thread sender([&] {
        WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(0, 0);
        result = reinterpret_cast<uintptr_t>(WinSendMsg(target, WM_LATE, nullptr, nullptr));
        error = WinGetLastError(0);
        WinDestroyMsgQueue(hmq);
    });
    // Releasing the owner before the send is queued could let the target go first, which is the
    // case SendToAWindowThatIsGoneFailsAtOnce covers.
    ASSERT_TRUE(tdtest::WaitUntil([&] { return PendingSendsFor(target) == 1; }));
    release.set_value();
    owner.join();
    sender.join();
    EXPECT_EQ(result.load(), 0u);
    EXPECT_EQ(error.load(), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_TRUE(TheRecorder().Only({WM_LATE}).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, TargetGoneTest,
                         ::testing::Values(Gone::WindowDestroyed, Gone::QueueDestroyed, Gone::ThreadEnded));

TEST_F(ThreadsTest, SendToAWindowThatIsGoneFailsAtOnce) {
    const HWND hwnd = MakeObject(kRecorderClass);
    ASSERT_TRUE(WinDestroyWindow(hwnd));
    std::atomic<uintptr_t> result{1};
    std::thread sender([&] {
        result = reinterpret_cast<uintptr_t>(WinSendMsg(hwnd, WM_LATE, nullptr, nullptr));
        EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    });
    sender.join();
    EXPECT_EQ(result.load(), 0u);
    EXPECT_FALSE(WinPostMsg(hwnd, WM_LATE, nullptr, nullptr));
}

std::atomic<pid_t> g_hookRanOn{0};
std::atomic<int> g_foreignHookRuns{0};
// Idle hooks take no arguments, so the waiting thread passes its window to its hook through this
// variable.
std::atomic<HWND> g_idleWindow{0};

void HookOfTheTestThread() { ++g_foreignHookRuns; }

// The waiting thread's own hook: it ends that thread's loop.
void HookOfTheWaitingThread() {
    g_hookRanOn = Gettid();
    WinPostMsg(g_idleWindow.load(), WM_QUIT, nullptr, nullptr);
}

TEST_F(ThreadsTest, AThreadWaitingForInputRunsOnlyTheIdleHooksItSet) {
    // Set before the waiting thread starts, so a hook list shared between threads would run it
    // there and raise the count.
    PlatAddIdleHook(HookOfTheTestThread);
    pid_t waiter = 0;
    std::thread waiting([&] {
        waiter = Gettid();
        const HMQ hmq = WinCreateMsgQueue(0, 0);
        g_idleWindow = MakeObject(kRecorderClass);
        PlatAddIdleHook(HookOfTheWaitingThread);
        QMSG qmsg;
        while (WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
        WinDestroyWindow(g_idleWindow.load());
        WinDestroyMsgQueue(hmq);
    });
    waiting.join();
    EXPECT_EQ(g_hookRanOn.load(), waiter);
    EXPECT_EQ(g_foreignHookRuns.load(), 0) << "another thread's hook ran on the waiting thread";
    // Running the hooks here shows that the test thread's hook was really set, so the 0 above does
    // not come from a hook that was lost.
    PlatRunIdleHooks();
    EXPECT_EQ(g_foreignHookRuns.load(), 1);
}

}  // namespace
