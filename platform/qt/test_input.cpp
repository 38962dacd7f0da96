// The test hooks: input made as real Qt events (delivered by the next
// message processing, to the widget under the point as the window system
// would), and read-backs of what windows show.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"

namespace plat::qt {

namespace {

// The widget that took the last press gets the release, as with a real
// pointer grab.
QPointer<QWidget>& PressedWidget() {
    // The guarded pointer turns null if the widget is destroyed between press and release;
    // DeliverMouse then picks the widget under the release point.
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
        // The search stops at the window, so a click in a dialog never moves the focus to a widget
        // of its parent.
        if (w->isWindow()) return;
    }
}

void DeliverMouse(HWND hwnd, ULONG button, LONG x, LONG y, bool down) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return;
    // The core counts y from the bottom edge, Qt from the top.
    const QPoint local(x, FlipRow(y, w->height()));
    const QPoint global = w->mapToGlobal(local);
    QWidget* target = PressedWidget();
    if (down || !target) {
        // childAt passes over widgets that are transparent for the mouse, such as static controls,
        // and gives null where no child lies; the window's own widget then takes the event.
        QWidget* under = w->childAt(local);
        target = under ? under : w;
    }
    // Set before the event is sent, so that a release delivered while the press handler is still
    // running finds its widget.
    PressedWidget() = down ? target : nullptr;
    ActivateWindow(target->window());
    const Qt::MouseButton which = button == 2 ? Qt::RightButton : Qt::LeftButton;
    if (down) FocusByClick(target);
    // After a drag the release point may lie outside the pressed widget, even at negative
    // coordinates.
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
        case VK_NEWLINE:
            return {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
        case VK_ENTER:
            return {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")};
        case VK_SPACE:
            return {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};
        default: {
            // Qt's codes for letter keys are those of the capitals: 'a' gives key 0x41 with the
            // text "a", and 'A' the same key with the text "A", without Shift.
            const QChar c = QChar::fromLatin1(ch);
            return {c.toUpper().unicode(), Qt::NoModifier, QString(c)};
        }
    }
}

void DeliverKey(HWND hwnd, USHORT vkey, CHAR ch) {
    QPointer<QWidget> target = WidgetOf(hwnd);
    if (!target) return;
    while (target->focusProxy()) target = target->focusProxy();
    ActivateWindow(target->window());
    const Key key = KeyOf(vkey, ch);
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(target, &press);
    // The press may have destroyed the widget, as when Escape closes a dialog.
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QApplication::sendEvent(target, &release);
}

}  // namespace

// Only queues the input, so open() must have created pump_ first; the arguments are copied into
// the lambda.
void QtPresenter::testMouse(HWND hwnd, ULONG button, LONG x, LONG y, bool down) {
    QMetaObject::invokeMethod(
        pump_.get(), [=] { DeliverMouse(hwnd, button, x, y, down); }, Qt::QueuedConnection);
}

void QtPresenter::testKey(HWND hwnd, USHORT vkey, CHAR ch) {
    QMetaObject::invokeMethod(
        pump_.get(), [=] { DeliverKey(hwnd, vkey, ch); }, Qt::QueuedConnection);
}

// The buffer must hold cx * cy pixels, bottom row first; a size other than the widget's is
// refused.
bool QtPresenter::testGrab(HWND hwnd, ULONG* pixels, LONG cx, LONG cy) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || w->width() != cx || w->height() != cy) return false;
    QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // On a scaled display the grab comes in device pixels: at a ratio of 2, a 100x50 widget gives
    // 200x100.
    if (image.size() != w->size()) image = image.scaled(w->size());
    for (LONG y = 0; y < cy; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(FlipRow(y, cy)));
        std::copy(row, row + cx, pixels + static_cast<size_t>(y) * cx);
    }
    return true;
}

// A later call replaces the pair; the user pointer is kept as given and stays the caller's.
void QtPresenter::testSetMessageBoxHook(PFNTESTMSGBOX pfn, void* user) {
    messageBoxHook_ = pfn;
    messageBoxUser_ = user;
}

void QtPresenter::testSetFileDlgHook(PFNTESTFILEDLG pfn, void* user) {
    fileDlgHook_ = pfn;
    fileDlgUser_ = user;
}

}  // namespace plat::qt
