// The window system's shared state: window records, classes, per-thread
// message queues, pending sends and timers. Inside the core only.
//
// One mutex (State::mutex) guards everything here. Window procedures and
// presenter calls always run with it released; code that calls them takes a
// snapshot first and looks the window up again afterwards.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat::core {

struct ThreadQueue;

// A message handed to another thread: a window message, or a call that must
// run on that thread (a message box carried to the main thread).
struct PendingSend {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    std::function<MRESULT()> call;        // set instead of a window message
    std::function<bool()> stillWanted;    // false: drop it unhandled
    std::function<void(PendingSend&)> onDone;  // runs once, lock released
    std::shared_ptr<ThreadQueue> waiter;  // the sender's queue, woken on completion
    std::condition_variable* waiterCv = nullptr;  // for a sender without a queue
    bool done = false;
    bool delivered = false;               // the procedure ran
    MRESULT result = nullptr;
    ERRORID error = 0;
};
using PendingSendPtr = std::shared_ptr<PendingSend>;

struct Timer {
    HWND hwnd = 0;
    ULONG id = 0;
    uint64_t period = 1;
    uint64_t start = 0;
    uint64_t nextDue = 0;
};

// The message queue of one thread.
struct ThreadQueue {
    HMQ hmq = 0;
    pid_t tid = 0;
    bool alive = true;
    std::condition_variable cv;
    int wakeFd = -1;   // eventfd, for waits that also poll a socket
    std::deque<QMSG> posted;
    std::deque<PendingSendPtr> sent;
    std::vector<Timer> timers;
};
using ThreadQueuePtr = std::shared_ptr<ThreadQueue>;

struct PresParam {
    ULONG id = 0;
    ULONG ulValue = 0;
    bool hasString = false;
    std::string value;
};

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

// What a control class keeps for one of its windows (check mark, items,
// text limit): made and read by that class's procedure only.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND hwnd = 0;
    ThreadQueuePtr queue;
    std::string className;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    ULONG style = 0;
    ULONG frameFlags = 0;
    bool isDialog = false;
    bool isObject = false;
    std::string text;
    WindowHint hint;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = 0;
    HWND owner = 0;
    ULONG id = 0;
    std::vector<PresParam> presParams;
    std::vector<HWND> children;  // creation order
    bool hasUpdate = false;
    RECTL update{};
    void* presentation = nullptr;
    bool dismissed = false;
    ULONG dialogResult = 0;
    bool destroying = false;
    // Tells this record from a later one that reuses its handle.
    uint64_t serial = 0;
    std::unique_ptr<ControlData> control;
};

struct State {
    std::mutex mutex;
    std::map<std::string, WindowClass> classes;
    std::vector<std::unique_ptr<Window>> slots;  // index = slot, 0 unused
    std::deque<ULONG> freeSlots;
    ULONG nextSlot = 1;
    std::vector<HWND> desktopChildren;
    std::vector<HWND> objectChildren;
    std::map<pid_t, std::weak_ptr<ThreadQueue>> queues;  // by thread
    HMQ nextHmq = 1;
    uint64_t nextSerial = 1;
};

// The one state of this process; never destroyed, so threads that still run
// at exit find it intact.
State& TheState();

constexpr ULONG kSlotBits = 10;
constexpr ULONG kSlotCount = 1u << kSlotBits;

PID ProcessOfHandle(HWND hwnd);
bool IsForeignHandle(HWND hwnd);
pid_t CurrentTid();

// Per-thread last error.
void SetError(ERRORID error);

// The calling thread's queue, or null.
ThreadQueuePtr CurrentQueue();

// Record lookup; the caller holds the state mutex.
Window* FindLocked(HWND hwnd);
std::vector<HWND>* ChildListLocked(HWND parent);
bool IsTopLevelLocked(const Window& w);
// Whether the window and all its ancestors are visible.
bool IsShowingLocked(const Window& w);
// Frames and registered classes draw into a backing image; controls do not.
bool HasImage(const Window& w);
WindowInfo InfoLocked(const Window& w);
// Copies at most cchBufferMax - 1 bytes of text, never half a character,
// and terminates; returns the bytes copied. cchBufferMax > 0.
LONG CopyText(const std::string& text, LONG cchBufferMax, PSZ pchBuffer);

// Wakes the thread that owns the queue, wherever it waits. Lock held.
void NotifyLocked(ThreadQueue& q);
// The same for a caller that has released the lock: a main thread woken in
// the toolkit then does not at once wait for the lock its waker holds.
void Notify(const ThreadQueuePtr& q);
// Appends a posted message and wakes the thread. Lock held.
void PostLocked(ThreadQueue& q, const QMSG& qmsg);

// Completes a pending send that will not be handled (window or queue gone,
// sender no longer waiting). Lock held; onDone must then be run with
// RunCompletions after the lock is released.
void FailSendLocked(const PendingSendPtr& send, ERRORID error, std::vector<PendingSendPtr>& completed);
void RunCompletions(std::vector<PendingSendPtr>& completed);

// Runs one pending send on the calling thread (the target). Takes the lock
// itself.
void HandleSent(const PendingSendPtr& send);
// Handles every pending send of the queue. Returns whether any ran.
bool HandleAllSent(const ThreadQueuePtr& q);

// Hands the send to the target queue and waits for it, handling what is
// sent to the calling thread meanwhile. The lock is held on entry and on
// return (through lock).
void SendAndWaitLocked(std::unique_lock<std::mutex>& lock, const ThreadQueuePtr& target,
                       const PendingSendPtr& send);

// Runs call on the main thread and returns its result: at once when the
// caller is the main thread, else carried there like a cross-thread send.
// `fallback` when there is no main thread that could run it.
MRESULT RunOnMainThread(const std::function<MRESULT()>& call, MRESULT fallback);

// The main thread: the first thread that presents something. Returns whether
// the calling thread is it, making it the main thread when there is none.
bool ClaimMainThread();
bool IsMainThread();
pid_t MainThreadTid();

// Timers (timers.cpp).
uint64_t NowMs();
// Replaces the clock that timers follow (milliseconds, monotonic); null
// restores the system clock. Timers then fire as the replaced time passes.
typedef uint64_t (*PFNTIMERCLOCK)();
void SetTimerClock(PFNTIMERCLOCK clock);
// Takes a due timer of the queue, advancing it; lock held.
bool TakeDueTimerLocked(ThreadQueue& q, QMSG& out);
// Milliseconds until the next timer of the queue is due; -1 when none.
// Bounded by real time when the clock is replaced.
int TimerWaitMsLocked(const ThreadQueue& q);
void RemoveTimersLocked(ThreadQueue& q, HWND hwnd);

// Painting (painting.cpp): the windows of the queue that show and have an
// update region, at most `limit` of them (0: all); lock held.
void PendingPaintsLocked(const ThreadQueue& q, std::vector<HWND>& out, size_t limit);
// WM_PAINT for the first of them.
bool TakePaintLocked(const ThreadQueue& q, QMSG& out);
// Invalidates a window (and with children its frames and registered-class
// children). Returns the windows that must be painted at once (CS_SYNCPAINT).
void InvalidateLocked(Window& w, const RECTL* prcl, bool includeChildren, std::vector<HWND>& syncPaint);
void SendSyncPaints(const std::vector<HWND>& syncPaint);
// Main thread with the toolkit loaded: wake its pump so that a paint queued
// from inside a toolkit loop is seen.
void WakeMainIfQueueLocked(const ThreadQueue& q);

// Window state (window_state.cpp).
BOOL ShowWindowImpl(HWND hwnd, bool show);

enum class Outcome { NoWindow, WrongThread, Done };
// Applies change to the record under the lock and reports the CHANGE_ bits
// it returns to the presenter, with the lock released. A presented window
// changes only on the main thread, where its toolkit object lives.
Outcome ChangeWindow(HWND hwnd, const std::function<ULONG(Window&)>& change);

// Internal window creation (window_create.cpp), as WinCreateWindow and
// WinLoadDlg need it.
struct CreateRequest {
    HWND parent = 0;
    std::string className;
    std::string text;
    ULONG style = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    HWND owner = 0;
    ULONG id = 0;
    PVOID ctlData = nullptr;
    std::vector<PresParam> presParams;
    PFNWP procOverride = nullptr;  // a dialog frame's procedure
    bool isDialog = false;
    ULONG frameFlags = 0;
};
HWND CreateWindowImpl(const CreateRequest& req);

// The cross-process path (remote_send.cpp, remote_listener.cpp).
MRESULT RemoteSend(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The same with a copy of cb bytes (at most the most a message carries) as
// the block that mp1 would point into, given to read.
MRESULT RemoteSendCopy(HWND hwnd, ULONG msg, const void* pb, size_t cb, MPARAM mp2);
void StartListener();

}  // namespace plat::core
