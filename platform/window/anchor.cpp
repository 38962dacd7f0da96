// Anchor blocks, per-thread errors and the lifetime of message queues.
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>

#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core {

namespace {

thread_local ERRORID t_lastError = 0;

// Retires the thread's queue when the thread ends without destroying it, so
// that senders waiting on it are released.
void RetireQueue(const ThreadQueuePtr& q);

struct QueueHolder {
    ThreadQueuePtr queue;
    // Runs at thread exit. WinDestroyMsgQueue empties the holder after retiring the queue itself,
    // so a queue is not retired a second time here.
    ~QueueHolder() {
        if (queue) RetireQueue(queue);
    }
};
thread_local QueueHolder t_queue;

void RetireQueue(const ThreadQueuePtr& q) {
    // Failed sends are gathered under the lock and completed only after it is released, because a
    // completion that took the same non-recursive mutex would deadlock.
    std::vector<PendingSendPtr> completed;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        // WinPostMsg tests this flag under the same mutex, so once it is false no post can slip in
        // behind the clearing below.
        q->alive = false;
        TheState().queues.erase(q->tid);
        while (!q->sent.empty()) {
            FailSendLocked(q->sent.front(), PMERR_INVALID_HWND, completed);
            q->sent.pop_front();
        }
        q->posted.clear();
        q->timers.clear();
        if (q->wakeFd >= 0) close(q->wakeFd);
        q->wakeFd = -1;
    }
    RunCompletions(completed);
}

void SetCurrentQueue(ThreadQueuePtr queue) { t_queue.queue = std::move(queue); }

}  // namespace

void SetError(ERRORID error) { t_lastError = error; }

ThreadQueuePtr CurrentQueue() { return t_queue.queue; }

}  // namespace plat::core

using namespace plat::core;

ERRORID WinGetLastError(HAB) {
    ERRORID error = 0;
    // Reading the error also resets it: a second call with no failure in between returns 0.
    std::swap(error, plat::core::t_lastError);
    return error;
}

HAB WinInitialize(ULONG) { return static_cast<HAB>(CurrentTid()); }

HAB WinQueryAnchorBlock(HWND hwnd) {
    if (hwnd == HWND_DESKTOP) return static_cast<HAB>(CurrentTid());
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w || !w->queue) {
        SetError(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    return static_cast<HAB>(w->queue->tid);
}

BOOL WinTerminate(HAB) { return TRUE; }

HMQ WinCreateMsgQueue(HAB, LONG) {
    // A thread holds at most one queue; a second request fails and leaves the first untouched.
    if (CurrentQueue()) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    auto q = std::make_shared<ThreadQueue>();
    q->tid = CurrentTid();
    q->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        q->hmq = TheState().nextHmq++;
        TheState().queues[q->tid] = q;
    }
    SetCurrentQueue(q);
    return q->hmq;
}

// Destroys the windows of the calling thread, then releases every sender
// still waiting on it (result 0, PMERR_INVALID_HWND).
BOOL WinDestroyMsgQueue(HMQ hmq) {
    ThreadQueuePtr q = CurrentQueue();
    if (!q || q->hmq != hmq) {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each handle is tried once, so a window that survives WinDestroyWindow cannot keep the loop
    // going for ever.
    std::set<HWND> tried;
    // The scan restarts after every destruction, since the mutex is released for WinDestroyWindow
    // and the slots may have changed meanwhile.
    for (;;) {
        HWND victim = 0;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            for (const auto& w : TheState().slots) {
                if (!w || w->queue != q || w->destroying || tried.count(w->hwnd)) continue;
                // Only the topmost windows of this thread qualify. With frame A and its child B
                // both on q, A is picked and B is passed over for as long as A can be found.
                const Window* parent = FindLocked(w->parent);
                if (!parent || parent->queue != q) {
                    victim = w->hwnd;
                    break;
                }
            }
        }
        if (!victim) break;
        tried.insert(victim);
        WinDestroyWindow(victim);
    }
    // The windows go first, while the queue is still alive and current.
    RetireQueue(q);
    SetCurrentQueue(nullptr);
    return TRUE;
}
