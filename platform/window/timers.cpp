// Window timers. Due times lie on a fixed grid (start + k * period) of the
// timer clock, so a late tick never shifts the ones after it, and a tick
// that was missed altogether is skipped rather than delivered twice.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core {

namespace {

std::atomic<PFNTIMERCLOCK> g_clock{nullptr};

// With a replaced clock, time moves when its owner says so; waits are cut
// short so that a moved clock is noticed soon.
constexpr uint64_t kReplacedClockPollMs = 50;

bool ClockReplaced() { return g_clock.load() != nullptr; }

}  // namespace

void SetTimerClock(PFNTIMERCLOCK clock) { g_clock.store(clock); }

uint64_t NowMs() {
    if (PFNTIMERCLOCK clock = g_clock.load()) return clock();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TakeDueTimerLocked(ThreadQueue& q, QMSG& out) {
    if (q.timers.empty()) return false;
    const uint64_t now = NowMs();
    for (Timer& t : q.timers) {
        if (t.nextDue > now) continue;
        // The first grid point after now: missed periods are skipped.
        t.nextDue = t.start + ((now - t.start) / t.period + 1) * t.period;
        out = QMSG{};
        out.hwnd = t.hwnd;
        out.msg = WM_TIMER;
        out.mp1 = MPFROMSHORT(static_cast<USHORT>(t.id));
        out.time = static_cast<ULONG>(now);
        return true;
    }
    return false;
}

int TimerWaitMsLocked(const ThreadQueue& q) {
    if (q.timers.empty()) return -1;
    const uint64_t now = NowMs();
    uint64_t wait = UINT64_MAX;
    for (const Timer& t : q.timers) wait = std::min(wait, t.nextDue > now ? t.nextDue - now : 0);
    if (ClockReplaced()) wait = std::min(wait, kReplacedClockPollMs);
    return static_cast<int>(std::min<uint64_t>(wait, INT32_MAX));
}

void RemoveTimersLocked(ThreadQueue& q, HWND hwnd) {
    std::erase_if(q.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace plat::core

using namespace plat::core;

// Starts (or restarts) the window's timer idTimer; its queue is the
// window's. Returns TRUE, or 0 when hwnd is not a window of this process.
ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(hwnd);
    if (!w || !w->queue->alive) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    ThreadQueue& q = *w->queue;
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == q.timers.end()) it = q.timers.insert(q.timers.end(), Timer{});
    it->hwnd = hwnd;
    it->id = idTimer;
    it->period = std::max<ULONG>(dtTimeout, 1);
    it->start = NowMs();
    it->nextDue = it->start + it->period;
    // A thread asleep without a deadline must learn of the new one.
    NotifyLocked(q);
    return TRUE;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    const size_t removed =
        std::erase_if(w->queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    return removed ? TRUE : FALSE;
}
