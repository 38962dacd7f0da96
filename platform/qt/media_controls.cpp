// The desktop's media controls: the MPRIS 2 objects on the session bus,
// with the root and player interfaces. What the user asks through them is
// posted to the program's window; what they show is the state the program
// last gave, and each change of it is announced with PropertiesChanged.
//
// The bus is reached only from the event loop, after the window shows, and
// only where the check at the toolkit's start found one that answers and a
// second check just before finds it answers still: no bus, or a dead one,
// costs start-up nothing. A second Tunedeck on the same bus takes the name
// with its process id added.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "platform/qt/qt_presenter.h"
#include "platform/qt/session_bus.h"
#include "platform/window.h"

namespace plat::qt {

namespace {

// Used both to register the object and to send its signals: a client matches PropertiesChanged by
// object path, so the two must agree.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

struct Controls {
    HWND hwnd = 0;
    ULONG msg = 0;
    QString identity;
    MediaState state;
    QElapsedTimer sinceState;  // since the state came: the position runs on from it
    QObject* root = nullptr;   // the exported object, once on the bus
    bool checking = false;     // whether the bus is being asked if it answers
};

Controls& TheControls() {
    static Controls controls;
    return controls;
}

// Posted, not sent: the D-Bus call returns before the program acts on it. Until offerMediaControls
// has set a window, requests are dropped.
void Post(ULONG action) {
    const Controls& controls = TheControls();
    if (controls.hwnd) WinPostMsg(controls.hwnd, controls.msg, MPFROMLONG(action), nullptr);
}

QString StatusText(ULONG status) {
    switch (status) {
        case MEDIA_PLAYING:
            return QStringLiteral("Playing");
        case MEDIA_PAUSED:
            return QStringLiteral("Paused");
        default:
            return QStringLiteral("Stopped");
    }
}

// Track ids live under the program's own path: /org/mpris belongs to the
// media-controls interface itself.
QDBusObjectPath TrackId(const MediaState& state) {
    return QDBusObjectPath(QStringLiteral("/org/tunedeck/track/%1").arg(state.track));
}

QString LoopText(ULONG loop) {
    switch (loop) {
        case MEDIA_LOOP_PLAYLIST:
            return QStringLiteral("Playlist");
        case MEDIA_LOOP_TRACK:
            return QStringLiteral("Track");
        default:
            return QStringLiteral("None");
    }
}

QVariantMap MetadataOf(const MediaState& state) {
    QVariantMap metadata;
    if (state.file.empty()) return metadata;
    const QString path = QString::fromStdString(state.file);
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(state)));
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    metadata.insert(QStringLiteral("xesam:title"),
                    state.title.empty() ? QFileInfo(path).fileName() : QString::fromStdString(state.title));
    // A list of artists, as the media-controls interface has it (GNOME reads
    // nothing else).
    if (!state.artist.empty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(state.artist)});
    if (!state.album.empty())
        metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(state.album));
    if (state.lengthMs > 0)
        metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(state.lengthMs) * 1000);
    return metadata;
}

bool MetadataDiffers(const MediaState& a, const MediaState& b) {
    return a.file != b.file || a.track != b.track || a.title != b.title || a.artist != b.artist ||
           a.album != b.album || a.lengthMs != b.lengthMs;
}

// Microseconds played, by the program's clock: as the state gave it, and
// on from there while it runs.
qlonglong PositionUs() {
    const Controls& controls = TheControls();
    if (controls.state.positionMs < 0) return 0;
    qlonglong us = static_cast<qlonglong>(controls.state.positionMs) * 1000;
    if (controls.state.positionRuns && controls.sinceState.isValid())
        us += controls.sinceState.nsecsElapsed() / 1000;
    return us;
}

// The position is announced where it does not run on as it did: another
// song, a pause, a resume, a stop.
bool PositionJumps(const MediaState& old, const MediaState& state) {
    return old.track != state.track || old.positionRuns != state.positionRuns ||
           (old.positionMs < 0) != (state.positionMs < 0);
}

}  // namespace

// Holds no state of its own: Qt answers property reads through the getters, and the public slots
// become the interface's methods.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    explicit MprisRoot(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return TheControls().identity; }
    // MPRIS reads this as the base name of the .desktop file, without the suffix.
    QString desktopEntry() const { return QStringLiteral("tunedeck"); }
    QStringList none() const { return {}; }

public Q_SLOTS:
    void Raise() { Post(MEDIA_RAISE); }
    void Quit() { Post(MEDIA_QUIT); }
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)

public:
    explicit MprisPlayer(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString playbackStatus() const { return StatusText(TheControls().state.status); }
    QVariantMap metadata() const { return MetadataOf(TheControls().state); }
    // Players play at their own speed.
    double rate() const { return 1.0; }
    qlonglong position() const { return PositionUs(); }
    // The players own the volume; this one only reads it.
    double volume() const { return 1.0; }
    bool canGoNext() const { return TheControls().state.canNext; }
    bool canGoPrevious() const { return TheControls().state.canPrevious; }
    bool canPlay() const { return TheControls().state.canPlay; }
    bool canPause() const { return TheControls().state.canPause; }
    bool shuffle() const { return TheControls().state.shuffle; }
    void setShuffle(bool on) { Post(on ? MEDIA_SHUFFLE_ON : MEDIA_SHUFFLE_OFF); }
    QString loopStatus() const { return LoopText(TheControls().state.loop); }
    // A value outside the three is ignored.
    void setLoopStatus(const QString& loop) {
        if (loop == QLatin1String("None")) Post(MEDIA_REPEAT_OFF);
        if (loop == QLatin1String("Playlist")) Post(MEDIA_REPEAT_ALL);
        if (loop == QLatin1String("Track")) Post(MEDIA_REPEAT_ONE);
    }
    bool yes() const { return true; }
    bool no() const { return false; }

public Q_SLOTS:
    // These slots post whatever canPlay and its like say, so the window can receive a request that
    // its last state did not offer.
    void Play() { Post(MEDIA_PLAY); }
    void Pause() { Post(MEDIA_PAUSE); }
    void PlayPause() { Post(MEDIA_PLAYPAUSE); }
    void Stop() { Post(MEDIA_STOP); }
    void Next() { Post(MEDIA_NEXT); }
    void Previous() { Post(MEDIA_PREVIOUS); }
};

namespace {

// ---- The connection and the name on the bus

// The reply of RequestName when another connection owns the name.
constexpr uint kNameExists = 3;

// Asks for the name without waiting for the answer; when another program
// (a second Tunedeck on the same bus) has it, asks for the fallback, as
// the media controls' rule for several instances of one player says.
void RequestName(QDBusConnection bus, const QString& name, const QString& fallback) {
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    constexpr uint kDoNotQueue = 4;
    request << name << kDoNotQueue;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(request), TheControls().root);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [bus, fallback](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<uint> reply = *call;
                         if (!reply.isError() && reply.value() == kNameExists && !fallback.isEmpty()) {
                             RequestName(bus, fallback, QString());
                         }
                     });
}

// Puts the objects on the bus, which has just answered, and asks for the
// name. A bus that cannot be reached leaves everything as it was.
void Export(const QString& service) {
    Controls& controls = TheControls();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (controls.root || !bus.isConnected()) return;
    auto* root = new QObject;
    new MprisRoot(root);
    new MprisPlayer(root);
    if (!bus.registerObject(kObjectPath, root, QDBusConnection::ExportAdaptors)) {
        delete root;
        return;
    }
    controls.root = root;
    RequestName(bus, service,
                service + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
}

// The connection is made on the main thread, so the bus is asked first,
// off it, whether it answers: one that has stalled since the start holds
// nothing up.
void ExportOnceTheBusAnswers(const QString& service) {
    Controls& controls = TheControls();
    if (controls.root || controls.checking) return;
    controls.checking = true;
    CheckSessionBusAgain([service](bool answers) {
        TheControls().checking = false;
        if (answers) Export(service);
    });
}

}  // namespace

void QtPresenter::offerMediaControls(HWND hwnd, ULONG msg, const std::string& name,
                                     const std::string& identity, const MediaState& state) {
    Controls& controls = TheControls();
    controls.hwnd = hwnd;
    controls.msg = msg;
    controls.identity = QString::fromStdString(identity);
    controls.state = state;
    controls.sinceState.start();
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromStdString(name);
    QTimer::singleShot(0, [service] { ExportOnceTheBusAnswers(service); });
}

void QtPresenter::showMediaState(const MediaState& state) {
    Controls& controls = TheControls();
    const MediaState old = controls.state;
    controls.state = state;
    controls.sinceState.start();
    if (!controls.root) return;
    QVariantMap changed;
    if (old.status != state.status)
        changed.insert(QStringLiteral("PlaybackStatus"), StatusText(state.status));
    if (MetadataDiffers(old, state)) changed.insert(QStringLiteral("Metadata"), MetadataOf(state));
    if (PositionJumps(old, state)) changed.insert(QStringLiteral("Position"), PositionUs());
    if (old.canNext != state.canNext) changed.insert(QStringLiteral("CanGoNext"), state.canNext);
    if (old.canPrevious != state.canPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), state.canPrevious);
    if (old.canPlay != state.canPlay) changed.insert(QStringLiteral("CanPlay"), state.canPlay);
    if (old.canPause != state.canPause) changed.insert(QStringLiteral("CanPause"), state.canPause);
    if (old.shuffle != state.shuffle) changed.insert(QStringLiteral("Shuffle"), state.shuffle);
    if (old.loop != state.loop) changed.insert(QStringLiteral("LoopStatus"), LoopText(state.loop));
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace plat::qt

#include "media_controls.moc"
