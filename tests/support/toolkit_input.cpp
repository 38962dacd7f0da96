// The test hooks of tests/support/testing.h that act through the toolkit: input
// made as real Qt events (delivered by the next message processing, to the
// widget under the point as the window system would), drops as another
// application makes them, and read-backs of what windows show. They reach a
// window's widget through the core's record of its presentation.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "tests/support/testing.h"
#include "platform/window/window_core.h"

namespace {

// The presenter, when the caller is on the main thread and it is loaded.
plat::Presenter* MainPresenter() { return plat::core::IsMainThread() ? plat::ToolkitIfLoaded() : nullptr; }

QWidget* WidgetOf(HWND hwnd) {
    return MainPresenter() && hwnd ? static_cast<QWidget*>(plat::Presentation(hwnd)) : nullptr;
}

// Pixel rows: row y from the bottom is row height - 1 - y from the top.
int FlipRow(int y, int height) { return height - 1 - y; }

// As the window manager activates a window; where there is none (the
// offscreen platform) the toolkit is told at once.
void Activate(QWidget* top) {
    if (!top || !top->isVisible() || QApplication::activeWindow() == top) return;
    top->activateWindow();
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal") QApplication::setActiveWindow(top);
}

// The widget that took the last press gets the release, as with a real
// pointer grab.
QPointer<QWidget>& PressedWidget() {
    static QPointer<QWidget> pressed;
    return pressed;
}

// What Qt does for a real press: the first widget from the target up that
// takes the focus by click gets it.
void FocusByClick(QWidget* target) {
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) return;
    }
}

void DeliverMouse(HWND hwnd, ULONG button, LONG x, LONG y, bool down) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    const QPoint local(x, FlipRow(y, w->height()));
    const QPoint global = w->mapToGlobal(local);
    QWidget* target = PressedWidget();
    if (down || !target) {
        QWidget* under = w->childAt(local);
        target = under ? under : w;
    }
    PressedWidget() = down ? target : nullptr;
    Activate(target->window());
    const Qt::MouseButton which = button == 2 ? Qt::RightButton : Qt::LeftButton;
    if (down) FocusByClick(target);
    const QPoint at = target->mapFromGlobal(global);
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                      target->mapTo(target->window(), at), global, which, down ? which : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

Key KeyOf(USHORT vkey, CHAR ch) {
    switch (vkey) {
        case VK_TAB:
            return {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
        case VK_BACKTAB:
            return {Qt::Key_Backtab, Qt::ShiftModifier, QString()};
        case VK_ESC:
            return {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
        case VK_DELETE:
            return {Qt::Key_Delete, Qt::NoModifier, QString()};
        case VK_UP:
            return {Qt::Key_Up, Qt::NoModifier, QString()};
        case VK_DOWN:
            return {Qt::Key_Down, Qt::NoModifier, QString()};
        case VK_NEWLINE:
            return {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
        case VK_ENTER:
            return {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
        case VK_SPACE:
            return {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
        default: {
            const QChar c = QChar::fromLatin1(ch);
            return {c.toUpper().unicode(), Qt::NoModifier, QString(c)};
        }
    }
}

void DeliverKey(HWND hwnd, USHORT vkey, CHAR ch, Qt::KeyboardModifiers held = Qt::NoModifier) {
    QPointer<QWidget> target = WidgetOf(hwnd);
    if (!target) return;
    while (target->focusProxy()) target = target->focusProxy();
    Activate(target->window());
    Key key = KeyOf(vkey, ch);
    key.modifiers |= held;
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QApplication::sendEvent(target, &release);
}

void Mouse(HWND hwnd, ULONG button, LONG x, LONG y, bool down) {
    if (!MainPresenter()) return;
    QMetaObject::invokeMethod(qApp, [=] { DeliverMouse(hwnd, button, x, y, down); }, Qt::QueuedConnection);
}

// Enter, move and drop at the window's centre, as a drag from another
// application arrives; false as soon as a step is refused.
bool DeliverDrop(HWND hwnd, const QMimeData& mimeData) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    QPointer<QWidget> top = w->window();
    const QPoint pos = w->mapTo(top, w->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &enter);
    if (top && enter.isAccepted()) {
        QDragMoveEvent move(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(top, &move);
        if (top && move.isAccepted()) {
            QDropEvent drop(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(top, &drop);
            return drop.isAccepted();
        }
    }
    if (top) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(top, &leave);
    }
    return false;
}

// A row list's view, or null.
QAbstractItemView* RowView(HWND hwnd) { return dynamic_cast<QAbstractItemView*>(WidgetOf(hwnd)); }

// Enter, move and drop on a row list's viewport at pos (its coordinates).
bool DeliverDropOnView(QAbstractItemView* view, const QPoint& pos, const QMimeData& mimeData) {
    QPointer<QWidget> viewport = view->viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!viewport || !enter.isAccepted()) return false;
    QDragMoveEvent move(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    if (!viewport || !move.isAccepted()) return false;
    QDropEvent drop(pos, actions, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// The drop is delivered from the module's own event processing, as a real
// one is, so that the module's loops see it as they see the user's; the
// call returns once it has been.
bool Drop(HWND hwnd, const QMimeData& mimeData, LONG row = -2) {
    plat::Presenter* p = MainPresenter();
    if (!p || !WidgetOf(hwnd)) return false;
    bool delivered = false;
    bool accepted = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            if (row == -2) {
                accepted = DeliverDrop(hwnd, mimeData);
            } else if (QAbstractItemView* view = RowView(hwnd)) {
                const QModelIndex index = view->model()->index(row, 0);
                const QRect rect = view->visualRect(index);
                const QPoint pos = row < 0 ? QPoint(4, view->viewport()->height() - 2)
                                           : QPoint(rect.left() + 4, rect.top() + rect.height() / 4);
                accepted = DeliverDropOnView(view, pos, mimeData);
            }
            delivered = true;
        },
        Qt::QueuedConnection);
    while (!delivered) p->pumpEvents(100);
    return accepted;
}

}  // namespace

void PlatTestMouseDown(HWND hwnd, ULONG button, LONG x, LONG y) { Mouse(hwnd, button, x, y, true); }

void PlatTestMouseUp(HWND hwnd, ULONG button, LONG x, LONG y) { Mouse(hwnd, button, x, y, false); }

void PlatTestClick(HWND hwnd) {
    SWP swp;
    if (!WinQueryWindowPos(hwnd, &swp)) return;
    Mouse(hwnd, 1, swp.cx / 2, swp.cy / 2, true);
    Mouse(hwnd, 1, swp.cx / 2, swp.cy / 2, false);
}

void PlatTestKey(HWND hwnd, USHORT vkey, CHAR ch) {
    if (!MainPresenter()) return;
    QMetaObject::invokeMethod(qApp, [=] { DeliverKey(hwnd, vkey, ch); }, Qt::QueuedConnection);
}

void PlatTestCtrlKey(HWND hwnd, USHORT vkey) {
    if (!MainPresenter()) return;
    QMetaObject::invokeMethod(qApp, [=] { DeliverKey(hwnd, vkey, 0, Qt::ControlModifier); }, Qt::QueuedConnection);
}

BOOL PlatTestQueryRowText(HWND hwnd, LONG row, LONG column, BOOL fSpoken, PSZ pszText, ULONG cb) {
    QAbstractItemView* view = RowView(hwnd);
    if (!view || !pszText || cb == 0) return FALSE;
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid()) return FALSE;
    const QString text = index.data(fSpoken ? Qt::AccessibleTextRole : Qt::DisplayRole).toString();
    std::snprintf(pszText, cb, "%s", text.toUtf8().constData());
    return TRUE;
}

BOOL PlatTestRowInView(HWND hwnd, LONG row) {
    QAbstractItemView* view = RowView(hwnd);
    if (!view) return FALSE;
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && view->viewport()->rect().contains(rect) ? TRUE : FALSE;
}

void PlatTestDoubleClickRow(HWND hwnd, LONG row) {
    if (!MainPresenter()) return;
    QMetaObject::invokeMethod(
        qApp,
        [=] {
            QAbstractItemView* view = RowView(hwnd);
            if (!view) return;
            Activate(view->window());
            QPointer<QWidget> viewport = view->viewport();
            const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
            const QPoint global = viewport->mapToGlobal(at);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                if (!viewport) return;
                const bool down = type != QEvent::MouseButtonRelease;
                QMouseEvent event(type, at, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(viewport, &event);
            }
        },
        Qt::QueuedConnection);
}

BOOL PlatTestDropFilesOnRow(HWND hwnd, LONG row, PCSZ const* papszPaths, ULONG cPaths) {
    QByteArray uris;
    for (ULONG i = 0; papszPaths && i < cPaths; ++i) {
        const QByteArray path(papszPaths[i] ? papszPaths[i] : "");
        uris += "file://" + path.toPercentEncoding("/") + "\r\n";
    }
    QMimeData mimeData;
    mimeData.setData(QStringLiteral("text/uri-list"), uris);
    return Drop(hwnd, mimeData, row) ? TRUE : FALSE;
}

void PlatTestResizeWindow(HWND hwnd, LONG cx, LONG cy) {
    if (QWidget* w = WidgetOf(hwnd)) w->resize(cx, cy);
}

void PlatTestFocus(HWND hwnd) {
    if (plat::Presenter* p = MainPresenter()) p->setFocus(hwnd);
}

// Files go as a text/uri-list of their paths, byte for byte.
BOOL PlatTestDropFiles(HWND hwnd, PCSZ const* papszPaths, ULONG cPaths) {
    QByteArray uris;
    for (ULONG i = 0; papszPaths && i < cPaths; ++i) {
        const QByteArray path(papszPaths[i] ? papszPaths[i] : "");
        uris += "file://" + path.toPercentEncoding("/") + "\r\n";
    }
    QMimeData mimeData;
    mimeData.setData(QStringLiteral("text/uri-list"), uris);
    return Drop(hwnd, mimeData) ? TRUE : FALSE;
}

BOOL PlatTestDropData(HWND hwnd, PCSZ pszMimeType, PCSZ pszData) {
    QMimeData mimeData;
    mimeData.setData(QString::fromUtf8(pszMimeType ? pszMimeType : ""), QByteArray(pszData ? pszData : ""));
    return Drop(hwnd, mimeData) ? TRUE : FALSE;
}

BOOL PlatTestGrabWindow(HWND hwnd, ULONG* pPixels, LONG cx, LONG cy) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !pPixels || w->width() != cx || w->height() != cy) return FALSE;
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.size() != w->size()) image = image.scaled(w->size());
    for (LONG y = 0; y < cy; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(FlipRow(y, cy)));
        std::copy(row, row + cx, pPixels + static_cast<size_t>(y) * cx);
    }
    return TRUE;
}

// Read back the way a screen reader reads them.
BOOL PlatTestQueryHint(HWND hwnd, PSZ pszToolTip, PSZ pszAccessibleName, PSZ pszAccessibleDescription,
                       ULONG cb) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !pszToolTip || !pszAccessibleName || !pszAccessibleDescription || cb == 0) return FALSE;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    if (!accessible) return FALSE;
    std::snprintf(pszToolTip, cb, "%s", w->toolTip().toStdString().c_str());
    std::snprintf(pszAccessibleName, cb, "%s", accessible->text(QAccessible::Name).toStdString().c_str());
    std::snprintf(pszAccessibleDescription, cb, "%s",
                  accessible->text(QAccessible::Description).toStdString().c_str());
    return TRUE;
}
