/*
 * Logs the messages that window procedures receive, runs message loops on the calling thread or on
 * a thread of their own, and counts the sends waiting in a queue. The recording procedures add to
 * one shared, locked log, which tests empty or filter afterwards. A LoopThread reports through a
 * promise that its windows exist, then dispatches until WM_QUIT. Drain finds the end of the
 * pending work through an idle hook that posts a marker message.
 */
#include "tests/wincore/wincore_test_support.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

#include "platform/window/idle.h"
#include "platform/window/window_core.h"
#include "tests/support/message_names.h"

namespace wctest {

void PrintTo(const Received& r, std::ostream* os) {
    *os << "{hwnd " << r.hwnd << ", " << tdtest::MessageName(r.msg) << ", 0x" << std::hex << r.mp1 << ", 0x"
        << r.mp2 << std::dec << "}";
}

void Recorder::Add(const Received& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(r);
}

std::vector<Received> Recorder::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Received> out;
    // Swapping under the lock empties the log in the same step, so a message added meanwhile lands
    // in this result or the next.
    out.swap(log_);
    return out;
}

std::vector<Received> Recorder::Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<Received> Recorder::Only(const std::vector<ULONG>& msgs) {
    std::vector<Received> out;
    for (const Received& r : Snapshot()) {
        for (ULONG m : msgs) {
            if (r.msg == m) out.push_back(r);
        }
    }
    return out;
}

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TheRecorder().Add({hwnd, msg, reinterpret_cast<uintptr_t>(mp1), reinterpret_cast<uintptr_t>(mp2)});
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TheRecorder().Add({hwnd, msg, reinterpret_cast<uintptr_t>(mp1), reinterpret_cast<uintptr_t>(mp2)});
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void RegisterRecordingClasses() {
    WinRegisterClass(0, kRecorderClass, RecordingProc, 0, 0);
    WinRegisterClass(0, "RecorderDlg", RecordingDlgProc, 0, 0);
    WinRegisterClass(0, "LoopControl", WinDefWindowProc, 0, 0);
}

LoopThread::LoopThread(std::function<HWND()> setup) {
    thread_ = std::thread([this, setup] {
        WinInitialize(0);
        hmq_ = WinCreateMsgQueue(0, 0);
        tid_ = Gettid();
        // The tests may destroy their windows; this one stays to carry WM_QUIT.
        control_ = WinCreateWindow(HWND_OBJECT, "LoopControl", "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr,
                                   nullptr);
        hwnd_ = setup();
        ready_.set_value();
        QMSG qmsg;
        while (WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
        WinDestroyMsgQueue(hmq_);
    });
    // Waiting here lets the creating thread read hwnd_, tid_ and control_ without a lock, as they
    // are set before ready_.
    ready_.get_future().wait();
}

void LoopThread::Quit() {
    if (!quit_.exchange(true)) WinPostMsg(control_, WM_QUIT, nullptr, nullptr);
}

LoopThread::~LoopThread() {
    Quit();
    thread_.join();
}

bool PumpUntil(const std::function<bool()>& pred) {
    QMSG qmsg;
    // pred is tested between messages; a change that brings no message to this queue goes unseen
    // while WinGetMsg waits.
    while (!pred()) {
        if (!WinGetMsg(0, &qmsg, 0, 0, 0)) return false;
        WinDispatchMsg(0, &qmsg);
    }
    return true;
}

namespace {

constexpr ULONG WM_DRAINED = WM_USER + 0x0FFF;
thread_local HWND g_drainWindow = 0;

// Runs only when the draining thread's queue is about to sleep: the marker
// posted here comes after everything that was pending.
void PostDrainMarker() {
    // Taking the handle out leaves 0 behind, so a Drain gets one marker however often the hook
    // runs.
    const HWND hwnd = std::exchange(g_drainWindow, HWND{0});
    if (hwnd) WinPostMsg(hwnd, WM_DRAINED, nullptr, nullptr);
}

}  // namespace

std::vector<QMSG> Drain(HWND hwnd) {
    PlatAddIdleHook(PostDrainMarker);
    g_drainWindow = hwnd;
    std::vector<QMSG> got;
    QMSG qmsg;
    for (;;) {
        const bool more = WinGetMsg(0, &qmsg, 0, 0, 0);
        // WM_QUIT does not end the loop, as more may follow it; the marker does, and stays out of
        // the result.
        if (more && qmsg.msg == WM_DRAINED) break;
        got.push_back(qmsg);
        if (more) WinDispatchMsg(0, &qmsg);
    }
    return got;
}

size_t PendingSendsFor(HWND hwnd) {
    using namespace plat::core;
    // Held over both the lookup and the count, since w is a bare pointer into the core's state. A
    // window already gone gives 0, and sends to other windows on the same queue are counted too.
    std::lock_guard<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(hwnd);
    return w ? w->queue->sent.size() : 0;
}

pid_t Gettid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

}  // namespace wctest
