// Helpers for the window-system core tests: a watchdog, a window procedure
// that records what it gets, a thread with a message loop, and white-box
// views of the core's queues.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/support/test_support.h"

namespace wctest {

// Ends the process when a test hangs, instead of stalling the suite.
class Watchdog : public tdtest::Watchdog {
public:
    explicit Watchdog(int seconds = 30) : tdtest::Watchdog(std::chrono::seconds(seconds)) {}
};

struct Received {
    HWND hwnd;
    ULONG msg;
    uintptr_t mp1;
    uintptr_t mp2;
    bool operator==(const Received&) const = default;
};
// A failing sequence shows "{hwnd 3, WM_COMMAND, 0x5, 0x0}".
void PrintTo(const Received& r, std::ostream* os);

// Everything the recording classes received, in order, from any thread.
class Recorder {
public:
    void Add(const Received& r);
    std::vector<Received> Take();
    std::vector<Received> Snapshot();
    // Only the messages of these numbers, in order.
    std::vector<Received> Only(const std::vector<ULONG>& msgs);

private:
    std::mutex mutex_;
    std::vector<Received> log_;
};
Recorder& TheRecorder();

// Registers "Recorder" (records, then WinDefWindowProc) and "RecorderDlg"
// (records, then WinDefDlgProc) on first use.
void RegisterRecordingClasses();
MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
constexpr char kRecorderClass[] = "Recorder";

// A thread with its own queue running WinGetMsg/WinDispatchMsg until
// WM_QUIT. `setup` runs on it first (to make windows) and its result is
// kept. Needs RegisterRecordingClasses().
class LoopThread {
public:
    explicit LoopThread(std::function<HWND()> setup);
    ~LoopThread();  // posts WM_QUIT and joins
    HWND window() const { return hwnd_; }
    pid_t tid() const { return tid_; }
    void Quit();

private:
    std::promise<void> ready_;
    std::thread thread_;
    HWND hwnd_ = 0;
    HWND control_ = 0;
    pid_t tid_ = 0;
    HMQ hmq_ = 0;
    std::atomic<bool> quit_{false};
};

// Calls WinGetMsg/WinDispatchMsg on the calling thread until pred holds.
// Returns false when WM_QUIT came first.
bool PumpUntil(const std::function<bool()>& pred);

// Fetches and dispatches on the calling thread until its queue has nothing
// left (no posted message, paint or due timer), and returns the messages
// WinGetMsg gave, WM_QUIT included (which is not dispatched). hwnd is a
// window of this thread that carries the end marker.
std::vector<QMSG> Drain(HWND hwnd);

// How many sends wait in the queue of the window's thread.
size_t PendingSendsFor(HWND hwnd);

pid_t Gettid();

}  // namespace wctest
