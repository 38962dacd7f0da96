// A notification server for the tests, on the session bus:
//   fake_notifications LOG answer|silent
// Takes org.freedesktop.Notifications and appends a line to LOG for each
// Notify: the caller's process id, replaces_id, app_icon, summary and body,
// tab-separated. "answer" answers each with a new id (41, 42, …); "silent"
// never answers. LOG is created once the name is held.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

// Records notification calls through one Server object, which main exports on the session bus
// before entering the event loop. QtDBus turns the public slots into the bus methods, so their
// names and parameter types are the wire interface, under the name given in Q_CLASSINFO. Calls run
// one at a time in that loop; Notify looks up its caller through QDBusContext, which works only
// while a bus call is being handled.
class Server : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    Server(QString log, bool answers) : log_(std::move(log)), answers_(answers) {}

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        Q_UNUSED(appName);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expireTimeout);
        const uint pid = connection().interface()->servicePid(message().service()).value();
        QFile file(log_);
        if (file.open(QIODevice::Append)) {
            // The three texts go in through one arg call, so a "%4" inside the icon's name is not
            // replaced by the summary. The file closes when Notify returns, before any reply
            // leaves.
            file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                           .arg(pid)
                           .arg(replacesId)
                           .arg(appIcon, summary, body)
                           .toUtf8());
        }
        // A delayed reply stops QtDBus from sending the returned id, so the caller waits on; the
        // id is used up all the same.
        if (!answers_) setDelayedReply(true);
        return nextId_++;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    // QtDBus sends the return value first and then the reference parameters in order: name,
    // vendor, version, specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    QString log_;
    bool answers_;
    uint nextId_ = 41;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_notifications LOG answer|silent\n");
        return 2;
    }
    const QString log = QString::fromLocal8Bit(argv[1]);
    Server server(log, QByteArray(argv[2]) == "answer");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes first, so that whoever sees the name taken can already reach it.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notifications: cannot take the name on the session bus\n");
        return 1;
    }
    // Opening for writing also empties an old log; no Notify line is lost, since calls are handled
    // only once exec runs.
    QFile ready(log);
    if (!ready.open(QIODevice::WriteOnly)) return 1;
    ready.close();
    return app.exec();
}

#include "fake_notifications.moc"
