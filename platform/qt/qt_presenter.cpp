// The module's entry: the presenter, the application object, and the
// widgets that follow the core's window records.
#include "platform/qt/qt_presenter.h"

#include <QApplication>
#include <QScreen>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

#include "platform/qt/display_check.h"
#include "platform/qt/frame_tracking.h"
#include "platform/qt/module.h"
#include "platform/qt/session_bus.h"
#include "platform/resources.h"
#include "platform/qt/warm_up.h"
#include "platform/kernel/user_environment.h"

namespace plat::qt {

namespace {

QWidget* CreateWidget(const WindowInfo& info, QWidget* parent) {
    const std::string& cls = info.className;
    if (cls == WC_BUTTON) return CreateButton(info, parent);
    if (cls == WC_STATIC) return CreateStatic(info, parent);
    if (cls == WC_ENTRYFIELD) return CreateEntryField(info, parent);
    if (cls == WC_LISTBOX) return CreateListBox(info, parent);
    if (cls == WC_NOTEBOOK) return CreateNotebook(info, parent);
    if (cls == WC_ROWLIST) return CreateRowList(info, parent);
    return CreateFrame(info, parent);
}

// The program's icon from its resources.
QIcon ProgramIcon() {
    static const QIcon icon = [] {
        const RESOURCE_TABLE* table = PlatResources();
        if (!table || !table->pIcon || !table->cbIcon) return QIcon();
        const QImage image = TakeDecodedImage(table->pIcon, table->cbIcon);
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }();
    return icon;
}

// Windows shown inside another one without being its children in the core
// (notebook pages) must outlive its widget; they wait, hidden and without a
// parent, for their own destruction.
void RescueOtherWindows(QWidget* w) {
    for (QObject* child : w->children()) {
        if (!child->isWidgetType()) continue;
        auto* widget = static_cast<QWidget*>(child);
        const Presented* p = PresentedOf(widget);
        if (p && p->hwnd()) {
            widget->hide();
            widget->setParent(nullptr);
        } else {
            RescueOtherWindows(widget);
        }
    }
}

}  // namespace

void ActivateWindow(QWidget* top) {
    if (!top || !top->isVisible() || QApplication::activeWindow() == top) return;
    top->activateWindow();
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal") QApplication::setActiveWindow(top);
}

QtPresenter::QtPresenter() = default;
QtPresenter::~QtPresenter() = default;

bool QtPresenter::open(std::string& error) {
    if (app_) return true;
    static std::string platform = ChosenPlatform();
    XConnectionHold x11;
    if (UsesX11(platform)) {
        x11 = ConnectToX(error);
        if (!x11) return false;
    } else if (UsesWayland(platform) && !WaylandReachable(error)) {
        return false;
    }
    // Shared-memory images make the X server answer every repaint with an
    // event of its own, waking the program several times a second while the
    // display ticks. The toolkit reads this as its platform starts.
    // Other threads read the environment without a lock, so it is changed
    // only before the warm-up threads start and once they are done with it.
    if (!std::getenv("QT_XCB_NO_MITSHM")) SetOwnEnvironment("QT_XCB_NO_MITSHM", "1");
    StartSessionBusCheck();
    StartWarmUpBeforeToolkit(x11 != nullptr);
    // Run by the application object's constructor once the platform is up.
    qAddPreRoutine([] {
        FinishWarmUpBeforeToolkit();
        FinishSessionBusCheck();
        StartWarmUpWithToolkit();
    });
    static char name[] = "tunedeck";
    static char option[] = "-platform";
    static char* argv[] = {name, option, platform.data(), nullptr};
    static int argc = PlatformChosenByUser() ? 1 : 3;
    {
        ToolkitStartWatch watch(platform);
        app_ = new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    TranslateToolkitTexts();
    QGuiApplication::setDesktopFileName(QStringLiteral("tunedeck"));
    // Every window shows the program's icon: the main window, the settings
    // notebook, message boxes and the file dialog alike.
    QApplication::setWindowIcon(ProgramIcon());
    pump_ = std::make_unique<EventPump>();
    tracker_ = std::make_unique<InputTracker>();
    app_->installEventFilter(tracker_.get());
    QObject::connect(app_, &QApplication::focusChanged, pump_.get(),
                     [](QWidget* old, QWidget* now) { NotebookFocusChanged(old, now); });
    return true;
}

void QtPresenter::pumpEvents(int timeoutMs) { pump_->pump(timeoutMs); }

void QtPresenter::wake() {
    if (pump_) pump_->wake();
}

void QtPresenter::windowCreated(const WindowInfo& info) {
    QWidget* parent = nullptr;
    if (info.hwndParent != HWND_DESKTOP) {
        parent = WidgetOf(info.hwndParent);
        if (!parent) return;
    }
    QWidget* w = CreateWidget(info, parent);
    plat::SetPresentation(info.hwnd, w);
    ApplyPresParams(w, info);
    ShowHint(w, info.hint);
    if (info.style & WS_DISABLED) w->setEnabled(false);
    if (parent) {
        SetPlacement(w, info);
        PlaceInParent(w);
        w->setVisible(false);
    } else {
        PlaceOnScreen(w, info);
    }
}

// The widget may be running one of its own handlers further up the stack,
// so it goes later; from now on it belongs to no window.
void QtPresenter::windowDestroyed(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    plat::SetPresentation(hwnd, nullptr);
    if (Presented* p = PresentedOf(w)) p->detach();
    RescueOtherWindows(w);
    w->hide();
    w->deleteLater();
}

void QtPresenter::windowChanged(const WindowInfo& info, ULONG changes) {
    QWidget* w = WidgetOf(info.hwnd);
    if (!w) return;
    if (changes & CHANGE_TEXT) {
        if (w->isWindow()) w->setWindowTitle(FromUtf8(info.text));
        if (Presented* p = PresentedOf(w)) p->showText(info);
    }
    if (changes & (CHANGE_CHECK | CHANGE_ITEMS | CHANGE_SELECTION | CHANGE_PAGES | CHANGE_PAGE)) {
        if (Presented* p = PresentedOf(w)) p->showState(changes);
    }
    if (changes & (CHANGE_POSITION | CHANGE_SIZE)) {
        if (w->isWindow()) {
            PlaceOnScreen(w, info);
        } else if (HasPlacement(w)) {
            SetPlacement(w, info);
            PlaceInParent(w);
        }
    }
    if (changes & CHANGE_HINT) ShowHint(w, info.hint);
    if (changes & CHANGE_ENABLED) w->setEnabled(!(info.style & WS_DISABLED));
    if (changes & CHANGE_VISIBLE) w->setVisible(info.style & WS_VISIBLE);
    if ((changes & CHANGE_ZORDER) && w->isWindow()) w->raise();
    if (changes & CHANGE_ACTIVATE) {
        w->window()->raise();
        ActivateWindow(w->window());
    }
}

std::vector<RECTL> QtPresenter::workAreas() {
    std::vector<RECTL> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    std::stable_partition(screens.begin(), screens.end(),
                          [](const QScreen* s) { return s == QGuiApplication::primaryScreen(); });
    const int height = ScreenHeight();
    for (const QScreen* screen : screens) {
        const QRect free = screen->availableGeometry();
        areas.push_back(RECTL{free.x(), height - (free.y() + free.height()), free.x() + free.width(), height - free.y()});
    }
    return areas;
}

HWND QtPresenter::focusWindow() {
    if (QWidget* focus = QApplication::focusWidget()) return WindowAt(focus);
    return WindowAt(QApplication::activeWindow());
}

// A frame has no focus of its own here: focusing it activates its window.
void QtPresenter::setFocus(HWND hwnd) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    if (!ImageWindowOf(w)) w->setFocus(Qt::OtherFocusReason);
    ActivateWindow(w->window());
}

}  // namespace plat::qt

extern "C" __attribute__((visibility("default"))) plat::Presenter* plat_create_presenter() {
    static plat::qt::QtPresenter* presenter = new plat::qt::QtPresenter;
    return presenter;
}
