// Desktop notifications through org.freedesktop.Notifications. Like the
// media controls, the bus is used only once a check off the main thread has
// found that it answers, and every call is asynchronous: a bus or a server
// that never answers holds nothing up. One call is out at a time, so that
// each notification can name the one before it to be replaced; what is
// asked while one is out waits, and only the newest of it is shown.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "platform/qt/qt_presenter.h"
#include "platform/qt/session_bus.h"

namespace plat::qt {

namespace {

// How long a server may take to answer before the next notification goes
// out without knowing which one to replace.
constexpr int kAnswerLimitMs = 5000;

struct Wanted {
    QString summary;
    QString body;
};

struct Notifier {
    std::optional<Wanted> waiting;
    uint shownId = 0;         // the server's id of the notification last shown
    bool busAnswers = false;  // once the bus has answered a check
    bool checking = false;
    bool calling = false;
};

Notifier& TheNotifier() {
    static Notifier notifier;
    return notifier;
}

QDBusMessage NotifyCall(const Wanted& wanted, uint replacesId) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tunedeck"));
    // The body may be read as markup: a tag's text is shown as it is.
    call << QStringLiteral("Tunedeck") << replacesId << QStringLiteral("tunedeck") << wanted.summary
         << wanted.body.toHtmlEscaped() << QStringList() << hints << -1;
    return call;
}

void SendWaiting() {
    Notifier& notifier = TheNotifier();
    if (!notifier.waiting || notifier.checking || notifier.calling) return;
    if (!notifier.busAnswers) {
        notifier.checking = true;
        CheckSessionBusAgain([](bool answers) {
            Notifier& checked = TheNotifier();
            checked.checking = false;
            checked.busAnswers = answers;
            if (!answers) {
                checked.waiting.reset();
                return;
            }
            SendWaiting();
        });
        return;
    }
    const QDBusMessage call = NotifyCall(*notifier.waiting, notifier.shownId);
    notifier.waiting.reset();
    notifier.calling = true;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kAnswerLimitMs), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        Notifier& answered = TheNotifier();
        answered.calling = false;
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError()) answered.shownId = reply.value();
        SendWaiting();
    });
}

}  // namespace

void QtPresenter::notify(const std::string& summary, const std::string& body) {
    TheNotifier().waiting = Wanted{QString::fromStdString(summary), QString::fromStdString(body)};
    SendWaiting();
}

}  // namespace plat::qt
