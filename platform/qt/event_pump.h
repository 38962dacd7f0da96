// The main thread's event pump: Qt's events, woken by the core from any
// thread. Inside the module's own modal loops (message box, file dialog) it
// keeps the core's messages, timers and paints going.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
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
    // Runs `loop` (a dialog's exec) as a nested loop of the module: a wake
    // and the core's next timer then dispatch the core's pending work.
    void runNested(const std::function<void()>& loop);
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

    std::atomic<bool> wakePosted_{false};
    std::vector<Loop> loops_;
    QTimer pumpTimer_;
    QTimer nestedTimer_;
};

}  // namespace plat::qt
