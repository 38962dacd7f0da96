// The test hooks of tests/support/testing.h that need no toolkit: the timer
// clock, the timers that run, and the answers for boxes and dialogs (given
// by the presenter double, presenter_double.cpp).
#include <algorithm>
#include <mutex>

#include "tests/support/testing.h"
#include "platform/window/window_core.h"
#include "tests/support/dialog_answers.h"

using namespace plat::core;

namespace {

// Each function is stored and read together with its user pointer under the one mutex, so a reader
// never gets the function of one call with the pointer of another.
struct Answers {
    std::mutex mutex;
    tdtest::BoxAnswer box;
    tdtest::FileDlgAnswer fileDlg;
};

// Made on first use and never deleted, so it stays valid while static objects are destroyed at
// exit.
Answers& TheAnswers() {
    static Answers* answers = new Answers;
    return *answers;
}

}  // namespace

namespace tdtest {

// Returns a copy: the lock is gone before the caller runs the function, which may therefore set a
// new answer itself without a deadlock.
BoxAnswer CurrentBoxAnswer() {
    std::lock_guard<std::mutex> lock(TheAnswers().mutex);
    return TheAnswers().box;
}

FileDlgAnswer CurrentFileDlgAnswer() {
    std::lock_guard<std::mutex> lock(TheAnswers().mutex);
    return TheAnswers().fileDlg;
}

}  // namespace tdtest

// A null pfn takes the answer back; the presenter double then leaves the box to the module.
void PlatTestOnMessageBox(PFNTESTMSGBOX pfn, void* pUser) {
    std::lock_guard<std::mutex> lock(TheAnswers().mutex);
    TheAnswers().box = {pfn, pUser};
}

void PlatTestOnFileDlg(PFNTESTFILEDLG pfn, void* pUser) {
    std::lock_guard<std::mutex> lock(TheAnswers().mutex);
    TheAnswers().fileDlg = {pfn, pUser};
}

void PlatTestSetClock(PFNTESTCLOCK pfn) { SetTimerClock(pfn); }

ULONG PlatTestRunningTimers(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    // NULLHANDLE counts all timers on the calling thread's queue, or 0 when it has none. A
    // window's timers are counted on that window's own queue, whichever thread asks.
    if (hwnd == NULLHANDLE) {
        const ThreadQueuePtr q = CurrentQueue();
        return q ? static_cast<ULONG>(q->timers.size()) : 0;
    }
    const Window* w = FindLocked(hwnd);
    if (!w) return 0;
    return static_cast<ULONG>(
        std::count_if(w->queue->timers.begin(), w->queue->timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }));
}

BOOL PlatTestToolkitLoaded() { return plat::ToolkitIfLoaded() ? TRUE : FALSE; }
