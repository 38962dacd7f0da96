#include "platform/qt/session_bus.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/user_environment.h"
#include "platform/qt/session_bus_probe.h"

namespace plat::qt {

namespace {

// A live bus answers each stage within a millisecond; a machine under load
// gets much longer than that.
constexpr std::chrono::milliseconds kAnswerLimit{250};
// How long past the deadline the answer may take to be handed over from the
// checking thread, which may be busy just then.
constexpr std::chrono::milliseconds kHandOverGrace{50};
// How often the main thread looks for the answer of a later check.
constexpr std::chrono::milliseconds kLookAgain{10};

// An address the bus library refuses at once, without starting a bus.
constexpr const char* kNoBus = "disabled:";

struct Check {
    std::future<bool> answer;
    BusClock::time_point deadline;
};

Check g_startCheck;
bool g_answeredAtStart = false;

// The bus the bus library would use: the one named, else the user's bus in
// the runtime directory.
std::optional<std::string> SessionBusAddress() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named) return named;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::nullopt;
    return "unix:path=" + path;
}

// Runs the check on a thread of its own and leaves it there: a host name's
// lookup can outlast the deadline, and nobody waits for it then.
Check StartCheck(const std::string& address) {
    Check check;
    check.deadline = BusClock::now() + kAnswerLimit;
    std::promise<bool> promise;
    check.answer = promise.get_future();
    std::thread([address, deadline = check.deadline, promise = std::move(promise)]() mutable {
        promise.set_value(BusAnswers(address, deadline));
    }).detach();
    return check;
}

bool Answered(Check& check) {
    return check.answer.valid() &&
           check.answer.wait_until(check.deadline + kHandOverGrace) == std::future_status::ready &&
           check.answer.get();
}

}  // namespace

void StartSessionBusCheck() {
    const std::optional<std::string> address = SessionBusAddress();
    if (!address) {
        SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", kNoBus);
        return;
    }
    g_startCheck = StartCheck(*address);
}

void FinishSessionBusCheck() {
    if (!g_startCheck.answer.valid()) return;
    g_answeredAtStart = Answered(g_startCheck);
    if (!g_answeredAtStart) SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", kNoBus);
}

void CheckSessionBusAgain(std::function<void(bool)> answered) {
    const std::optional<std::string> address = SessionBusAddress();
    if (!g_answeredAtStart || !address) {
        answered(false);
        return;
    }
    auto check = std::make_shared<Check>(StartCheck(*address));
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check, answered = std::move(answered)] {
        const bool ready = check->answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!ready && BusClock::now() < check->deadline + kHandOverGrace) return;
        timer->stop();
        timer->deleteLater();
        answered(ready && check->answer.get());
    });
    timer->start(kLookAgain);
}

}  // namespace plat::qt
