// Sending messages: directly on the window's own thread, handed over and
// waited for on any other, over the socket to another process.
#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core {

namespace {

// Carries a window message or a call to the thread that must run it. The sender puts a PendingSend
// on the target's queue and sleeps in SendAndWaitLocked; the target takes it off, runs it in
// HandleSent with the state mutex released, and CompleteLocked records the outcome and wakes the
// sender. A waiting sender handles what arrives for itself, so two threads sending to each other
// do not block for good.
void WakeSenderLocked(PendingSend& send) {
    if (send.waiter) NotifyLocked(*send.waiter);
    if (send.waiterCv) send.waiterCv->notify_all();
}

void CompleteLocked(PendingSend& send, MRESULT result, ERRORID error, bool delivered) {
    send.done = true;
    send.result = result;
    send.error = error;
    send.delivered = delivered;
    WakeSenderLocked(send);
}

}  // namespace

void FailSendLocked(const PendingSendPtr& send, ERRORID error, std::vector<PendingSendPtr>& completed) {
    // A completed send keeps its first outcome and is not listed again, so its onDone cannot run
    // twice.
    if (send->done) return;
    CompleteLocked(*send, nullptr, error, false);
    if (send->onDone) completed.push_back(send);
}

void RunCompletions(std::vector<PendingSendPtr>& completed) {
    for (const PendingSendPtr& send : completed) send->onDone(*send);
    completed.clear();
}

void HandleSent(const PendingSendPtr& send) {
    // Only this thread completes a send it has taken off its queue, so
    // `done` cannot change while the lock is released here.
    std::unique_lock<std::mutex> lock(TheState().mutex);
    if (send->done) return;
    lock.unlock();
    // Asked with the lock released, so the callback can take the mutex itself, which is not
    // recursive.
    const bool wanted = !send->stillWanted || send->stillWanted();
    lock.lock();
    if (!wanted) {
        CompleteLocked(*send, nullptr, PMERR_NO_REPLY, false);
    } else if (send->call) {
        lock.unlock();
        MRESULT result = send->call();
        lock.lock();
        CompleteLocked(*send, result, 0, true);
    } else {
        Window* w = FindLocked(send->hwnd);
        // The window is looked up only now, because it may have been destroyed while the send was
        // queued.
        if (!w || w->queue != CurrentQueue()) {
            CompleteLocked(*send, nullptr, PMERR_INVALID_HWND, false);
        } else {
            // Copied before unlocking: the record may be freed once the lock is released.
            PFNWP proc = w->proc;
            lock.unlock();
            MRESULT result = proc(send->hwnd, send->msg, send->mp1, send->mp2);
            lock.lock();
            CompleteLocked(*send, result, 0, true);
        }
    }
    lock.unlock();
    if (send->onDone) send->onDone(*send);
}

bool HandleAllSent(const ThreadQueuePtr& q) {
    bool any = false;
    for (;;) {
        PendingSendPtr send;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            // The queue is checked again after each handler, so sends that arrive while one runs
            // are handled in the same call.
            if (q->sent.empty()) return any;
            send = q->sent.front();
            q->sent.pop_front();
        }
        HandleSent(send);
        any = true;
    }
}

void SendAndWaitLocked(std::unique_lock<std::mutex>& lock, const ThreadQueuePtr& target,
                       const PendingSendPtr& send) {
    const ThreadQueuePtr me = CurrentQueue();
    // For a thread without a queue. Completion notifies it under the lock, so it is not touched
    // after this function has returned.
    std::condition_variable ownCv;
    if (me) {
        send->waiter = me;
    } else {
        send->waiterCv = &ownCv;
    }
    // A dead queue is no longer drained, so waiting on it would never end.
    if (!target->alive) {
        CompleteLocked(*send, nullptr, PMERR_INVALID_HWND, false);
        return;
    }
    target->sent.push_back(send);
    NotifyLocked(*target);
    while (!send->done) {
        if (me && !me->sent.empty()) {
            PendingSendPtr incoming = me->sent.front();
            me->sent.pop_front();
            lock.unlock();
            HandleSent(incoming);
            lock.lock();
            // Back to the loop test: the send may have completed while the lock was released, and
            // its notification would then be missed by wait.
            continue;
        }
        (me ? me->cv : ownCv).wait(lock);
    }
}

MRESULT RunOnMainThread(const std::function<MRESULT()>& call, MRESULT fallback) {
    if (ClaimMainThread()) return call();
    std::unique_lock<std::mutex> lock(TheState().mutex);
    auto it = TheState().queues.find(MainThreadTid());
    // The map holds weak pointers, so a queue that has already gone gives null here.
    ThreadQueuePtr mainQueue = it == TheState().queues.end() ? nullptr : it->second.lock();
    if (!mainQueue) return fallback;
    auto send = std::make_shared<PendingSend>();
    send->call = call;
    SendAndWaitLocked(lock, mainQueue, send);
    // A send that failed or was dropped has a null result, which delivered tells apart from a null
    // the call returned.
    return send->delivered ? send->result : fallback;
}

}  // namespace plat::core

using namespace plat::core;

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (IsForeignHandle(hwnd)) return RemoteSend(hwnd, msg, mp1, mp2);
    std::unique_lock<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return nullptr;
    }
    if (w->queue == CurrentQueue()) {
        PFNWP proc = w->proc;
        lock.unlock();
        return proc(hwnd, msg, mp1, mp2);
    }
    auto send = std::make_shared<PendingSend>();
    send->hwnd = hwnd;
    send->msg = msg;
    send->mp1 = mp1;
    send->mp2 = mp2;
    ThreadQueuePtr target = w->queue;
    SendAndWaitLocked(lock, target, send);
    // Set on the sender's thread, since errors are kept per thread; a successful send leaves the
    // earlier error alone.
    if (send->error) SetError(send->error);
    return send->result;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        SetError(PMERR_INVALID_HWND);
        return nullptr;
    }
    return WinSendMsg(item, msg, mp1, mp2);
}
