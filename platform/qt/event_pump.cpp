#include "platform/qt/event_pump.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/window/presenter.h"

namespace plat::qt {

EventPump::EventPump() {
    // Both timers only end a wait; precise ones, so that a pump that waits
    // for the core's next timer is not woken early for nothing.
    pumpTimer_.setSingleShot(true);
    pumpTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pumpTimer_, &QTimer::timeout, this, [] {});
    nestedTimer_.setSingleShot(true);
    nestedTimer_.setTimerType(Qt::PreciseTimer);
    connect(&nestedTimer_, &QTimer::timeout, this, [this] {
        if (!inModuleLoop()) return;
        dispatchNow();
    });
}

void EventPump::pump(int timeoutMs) {
    // Widgets of destroyed windows go here when this is the outermost pump:
    // no Qt handler, which might belong to one of them, is on the stack then.
    // Inner pumps leave them to Qt, which deletes them once their level ends.
    if (loops_.empty()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    loops_.push_back(Loop::Core);
    if (timeoutMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        if (timeoutMs > 0) pumpTimer_.start(timeoutMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        pumpTimer_.stop();
    }
    loops_.pop_back();
}

// A queued call on the main thread: it ends a pump's wait, and inside a
// nested loop of the module it dispatches the core's work. One at a time is
// enough, since it handles everything that is pending when it runs.
void EventPump::wake() {
    if (wakePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { onWake(); }, Qt::QueuedConnection);
}

void EventPump::onWake() {
    wakePosted_.store(false);
    if (inModuleLoop()) dispatchNow();
}

int EventPump::runNested(QDialog& dialog) {
    loops_.push_back(Loop::Module);
    dialogs_.emplace_back(&dialog);
    // What was pending before the loop began is handled inside it.
    wake();
    armNestedTimer();
    const int result = dialog.exec();
    dialogs_.pop_back();
    loops_.pop_back();
    if (inModuleLoop()) {
        // The loop outside ends too when this one ended for a quit.
        wake();
        armNestedTimer();
    } else {
        nestedTimer_.stop();
    }
    return result;
}

void EventPump::dispatchNow() {
    const bool quitWaits = plat::DispatchPendingMain();
    if (!inModuleLoop()) return;
    armNestedTimer();
    endOnQuit(quitWaits);
}

void EventPump::endOnQuit(bool quitWaits) {
    if (!quitWaits || dialogs_.empty() || !dialogs_.back()) return;
    dialogs_.back()->reject();
}

void EventPump::armNestedTimer() {
    const int due = plat::MainTimeoutMs();
    if (due < 0) {
        nestedTimer_.stop();
    } else {
        nestedTimer_.start(due);
    }
}

bool EventPump::inModuleLoop() const { return !loops_.empty() && loops_.back() == Loop::Module; }

}  // namespace plat::qt
