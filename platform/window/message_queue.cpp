// Fetching, dispatching and posting messages on a thread's queue.
#include <algorithm>
#include <chrono>

#include "platform/window/idle.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

struct Filter {
    HWND hwnd = 0;
    ULONG first = 0;
    ULONG last = 0;

    bool InRange(ULONG msg) const { return (first == 0 && last == 0) || (msg >= first && msg <= last); }
    bool Accepts(const QMSG& m) const { return (hwnd == 0 || m.hwnd == hwnd) && InRange(m.msg); }
};

QMSG MakeMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    QMSG m{};
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.time = static_cast<ULONG>(NowMs());
    return m;
}

// The next message WinGetMsg returns, in the order posted, paint, timer.
bool TakeNextLocked(ThreadQueue& q, const Filter& filter, QMSG& out) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (filter.Accepts(*it)) {
            out = *it;
            q.posted.erase(it);
            return true;
        }
    }
    // Paints and timers are not held back for a window filter: they are made
    // on demand and would otherwise wait for a loop that never asks for them.
    if (filter.hwnd != 0) return false;
    if (filter.InRange(WM_PAINT) && TakePaintLocked(q, out)) return true;
    if (filter.InRange(WM_TIMER) && TakeDueTimerLocked(q, out)) return true;
    return false;
}

}  // namespace

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
    ThreadQueuePtr q = CurrentQueue();
    if (!q || !pqmsg) {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    const Filter filter{hwndFilter, msgFirst, msgLast};
    bool idleHooksRan = false;
    for (;;) {
        if (HandleAllSent(q)) idleHooksRan = false;
        std::unique_lock<std::mutex> lock(TheState().mutex);
        if (!q->sent.empty()) continue;
        if (TakeNextLocked(*q, filter, *pqmsg)) return pqmsg->msg != WM_QUIT;
        if (!idleHooksRan) {
            // The hooks may post or send; look again before sleeping.
            lock.unlock();
            PlatRunIdleHooks();
            idleHooksRan = true;
            continue;
        }
        const int timeoutMs = TimerWaitMsLocked(*q);
        if (IsMainThread() && plat::ToolkitIfLoaded()) {
            lock.unlock();
            plat::ToolkitIfLoaded()->pumpEvents(timeoutMs);
            idleHooksRan = false;
            continue;
        }
        if (timeoutMs < 0) {
            q->cv.wait(lock);
        } else {
            q->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs));
        }
        idleHooksRan = false;
    }
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg) return nullptr;
    std::unique_lock<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(pqmsg->hwnd);
    if (!w || w->queue != CurrentQueue()) return nullptr;
    PFNWP proc = w->proc;
    lock.unlock();
    return proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

// A null window posts to the calling thread's own queue.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const QMSG m = MakeMsg(hwnd, msg, mp1, mp2);
    std::lock_guard<std::mutex> lock(TheState().mutex);
    ThreadQueuePtr target;
    if (hwnd == 0) {
        target = CurrentQueue();
    } else if (Window* w = FindLocked(hwnd)) {
        target = w->queue;
    }
    if (!target || !target->alive) {
        SetError(hwnd ? PMERR_INVALID_HWND : PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    PostLocked(*target, m);
    return TRUE;
}

namespace plat {

bool DispatchPendingMain() {
    if (!core::IsMainThread()) return false;
    ThreadQueuePtr q = CurrentQueue();
    if (!q) return false;
    HandleAllSent(q);
    // One at a time, so that a nested loop started by one of them takes up
    // the rest in order; only those that are here now.
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        budget = static_cast<size_t>(
            std::count_if(q->posted.begin(), q->posted.end(), [](const QMSG& m) { return m.msg != WM_QUIT; }));
    }
    for (; budget > 0; --budget) {
        HandleAllSent(q);
        QMSG m;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            auto it = std::find_if(q->posted.begin(), q->posted.end(), [](const QMSG& p) { return p.msg != WM_QUIT; });
            if (it == q->posted.end()) break;
            m = *it;
            q->posted.erase(it);
        }
        WinDispatchMsg(0, &m);
    }
    // Each window with an update region once: a procedure that leaves its
    // window invalid is not called again in the same round.
    std::vector<HWND> paints;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        PendingPaintsLocked(*q, paints, 0);
    }
    for (HWND hwnd : paints) {
        QMSG m{};
        m.hwnd = hwnd;
        m.msg = WM_PAINT;
        WinDispatchMsg(0, &m);
    }
    std::vector<QMSG> timers;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        QMSG m;
        while (TakeDueTimerLocked(*q, m)) timers.push_back(m);
    }
    for (QMSG& m : timers) WinDispatchMsg(0, &m);
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return std::any_of(q->posted.begin(), q->posted.end(), [](const QMSG& m) { return m.msg == WM_QUIT; });
}

int MainTimeoutMs() {
    if (!core::IsMainThread()) return -1;
    ThreadQueuePtr q = CurrentQueue();
    if (!q) return -1;
    std::lock_guard<std::mutex> lock(TheState().mutex);
    if (!q->sent.empty()) return 0;
    std::vector<HWND> paints;
    PendingPaintsLocked(*q, paints, 1);
    if (!paints.empty()) return 0;
    for (const QMSG& m : q->posted) {
        if (m.msg != WM_QUIT) return 0;
    }
    return TimerWaitMsLocked(*q);
}

}  // namespace plat
