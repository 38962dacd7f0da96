// The main thread's event pump: Qt's events, woken by the core from any
// thread. Inside the module's own modal loops (message box, file dialog) it
// keeps the core's messages, timers and paints going.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <vector>

namespace plat::qt {

class EventPump : public QObject {
public:
    EventPump();

    // Handles Qt's events; returns after at least one, after wake(), or
    // after timeoutMs (-1: no limit).
    void pump(int timeoutMs);
    // Any thread.
    void wake();
    // Runs the dialog's exec as a nested loop of the module, and returns its
    // result: a wake and the core's next timer then dispatch the core's
    // pending work. A WM_QUIT posted meanwhile rejects the dialog, as Escape
    // does, and so ends every nested loop in turn.
    int runNested(QDialog& dialog);
    // Handles what is pending for the core at once.
    void dispatchNow();

    // Marks Qt events delivered directly (not from the pump) for as long as
    // it lives, so that a pump inside their handlers counts as nested.
    class Delivering {
    public:
        explicit Delivering(EventPump& pump) : pump_(pump) { pump_.loops_.push_back(Loop::Core); }
        ~Delivering() { pump_.loops_.pop_back(); }
        Delivering(const Delivering&) = delete;
        Delivering& operator=(const Delivering&) = delete;

    private:
        EventPump& pump_;
    };

private:
    enum class Loop { Core, Module };

    void onWake();
    void armNestedTimer();
    bool inModuleLoop() const;
    void endOnQuit(bool quitWaits);

    std::atomic<bool> wakePosted_{false};
    std::vector<Loop> loops_;
    // The dialogs of the module's nested loops, innermost last.
    std::vector<QPointer<QDialog>> dialogs_;
    QTimer pumpTimer_;
    QTimer nestedTimer_;
};

}  // namespace plat::qt
