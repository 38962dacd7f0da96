// The core's shared state and the lookups every window call uses.
#include "platform/window/window_core.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/controls/controls.h"

namespace plat::core {

// Turns handles into window records and wakes the threads that own them. A handle holds its
// process id above a ten-bit slot number, so FindLocked can refuse another process's handle before
// it indexes the slot table. The tree walks and child lists build on that lookup, and InfoLocked
// copies a record for use after the state mutex is released.
State& TheState() {
    static State* state = [] {
        auto* s = new State;
        // Gets the new state directly: calling TheState() here would re-enter the static's own
        // initialization.
        RegisterControlClasses(*s);
        return s;
    }();
    return *state;
}

// Process 5 with slot 3 is 5 * 1024 + 3 = 5123, and 5123 >> 10 gives 5 again.
PID ProcessOfHandle(HWND hwnd) { return hwnd >> kSlotBits; }

namespace {

// This process's id, asked of the system once (and again in a forked
// child): every window lookup compares handles with it.
std::atomic<PID> g_selfPid{0};

void ForgetSelfPid() { g_selfPid.store(0); }

PID SelfPid() {
    PID pid = g_selfPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        // Registered once; a forked child inherits the handler, which clears the parent's id
        // before the child looks up a window.
        static const int registered = pthread_atfork(nullptr, nullptr, ForgetSelfPid);
        (void)registered;
        pid = static_cast<PID>(getpid());
        g_selfPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace

bool IsForeignHandle(HWND hwnd) {
    const PID pid = ProcessOfHandle(hwnd);
    return pid != 0 && pid != SelfPid();
}

pid_t CurrentTid() {
    thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

Window* FindLocked(HWND hwnd) {
    if (ProcessOfHandle(hwnd) != SelfPid()) return nullptr;
    const ULONG slot = hwnd & (kSlotCount - 1);
    State& s = TheState();
    // Slot 0 is never handed out, and the table stays empty until the first window is made.
    if (slot == 0 || slot >= s.slots.size() || !s.slots[slot]) return nullptr;
    Window* w = s.slots[slot].get();
    // In a forked child the copied records still carry the parent's process id, so the whole
    // handle must match.
    return w->hwnd == hwnd ? w : nullptr;
}

std::vector<HWND>* ChildListLocked(HWND parent) {
    State& s = TheState();
    if (parent == HWND_DESKTOP) return &s.desktopChildren;
    if (parent == HWND_OBJECT) return &s.objectChildren;
    Window* w = FindLocked(parent);
    return w ? &w->children : nullptr;
}

bool IsTopLevelLocked(const Window& w) { return w.parent == HWND_DESKTOP || w.parent == HWND_OBJECT; }

bool IsShowingLocked(const Window& w) {
    // The walk ends at the first parent without a record.
    for (const Window* p = &w; p; p = FindLocked(p->parent)) {
        if (!(p->style & WS_VISIBLE)) return false;
    }
    return true;
}

bool HasImage(const Window& w) {
    return !w.isObject && (w.className == WC_FRAME || w.className.empty() || w.className[0] != '#');
}

WindowInfo InfoLocked(const Window& w) {
    WindowInfo info;
    info.hwnd = w.hwnd;
    info.hwndParent = w.parent;
    info.hwndOwner = w.owner;
    info.id = w.id;
    info.className = w.className;
    info.style = w.style;
    info.classStyle = w.classStyle;
    info.frameFlags = w.frameFlags;
    info.isDialog = w.isDialog;
    info.text = w.text;
    info.hint = w.hint;
    info.x = w.x;
    info.y = w.y;
    info.cx = w.cx;
    info.cy = w.cy;
    // The strings first: their addresses settle only once the vector is full.
    for (const PresParam& p : w.presParams) info.presStrings.push_back(p.value);
    for (size_t i = 0; i < w.presParams.size(); ++i) {
        const PresParam& p = w.presParams[i];
        // Index i fits both vectors because a string is stored for every parameter, even one
        // without text. The pointer is valid only while that string lives.
        info.presParams.push_back({p.id, p.ulValue, p.hasString ? info.presStrings[i].c_str() : nullptr});
    }
    return info;
}

namespace {

// Wakes every waiter but the toolkit; true when the main thread's toolkit
// must be woken too.
bool WakeWaitersLocked(ThreadQueue& q) {
    q.cv.notify_all();
    if (q.wakeFd >= 0) {
        // An eventfd takes an 8-byte number and stays readable until read, so a wake sent before
        // the poll is not lost.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(q.wakeFd, &one, sizeof one);
    }
    return q.tid == MainThreadTid();
}

void WakeToolkit() {
    if (Presenter* p = ToolkitIfLoaded()) p->wake();
}

}  // namespace

void NotifyLocked(ThreadQueue& q) {
    if (WakeWaitersLocked(q)) WakeToolkit();
}

void Notify(const ThreadQueuePtr& q) {
    bool toolkit;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        toolkit = WakeWaitersLocked(*q);
    }
    if (toolkit) WakeToolkit();
}

void PostLocked(ThreadQueue& q, const QMSG& qmsg) {
    // Queued before the wake, so the woken thread finds it.
    q.posted.push_back(qmsg);
    NotifyLocked(q);
}

}  // namespace plat::core
