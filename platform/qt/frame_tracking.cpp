// WM_TRACKFRAME: the user drags a frame until the button is released. The
// window manager moves it where it can (QWindow::startSystemMove); where
// there is none, the module follows the pointer itself. On X11 the toolkit
// hands every move to the window manager as a move with the left button,
// which the window manager ends only when the left button goes up, so a
// drag with another button is tracked here.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include "platform/qt/frame_tracking.h"
#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"

namespace plat::qt {

// Sees every mouse press and release (real or made by a test), so that a
// move starts only while a button is down, from where it went down, and
// ends when the button that started it goes up.
bool InputTracker::eventFilter(QObject*, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            buttons_ = mouse->buttons() | mouse->button();
            // Another button pressed during a drag leaves the drag as it is.
            if (!frame_) {
                pressed_ = mouse->button();
                pressedAt_ = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(e);
            buttons_ = mouse->buttons() & ~mouse->button();
            if (mouse->button() == trackedButton_ || buttons_ == Qt::NoButton) frame_ = nullptr;
            break;
        }
        case QEvent::MouseMove:
            if (frame_) {
                const QPoint pointer = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                frame_->move(frameAt_ + (pointer - pressedAt_));
            }
            break;
        default:
            break;
    }
    return false;
}

void InputTracker::track(QWidget* frame) {
    frame_ = frame;
    trackedButton_ = pressed_;
    frameAt_ = frame->pos();
}

void QtPresenter::trackFrame(HWND hwndFrame) {
    QWidget* frame = WidgetOf(hwndFrame);
    if (!frame || !frame->isWindow() || !tracker_->buttonDown()) return;
    const bool managerEndsTheMove =
        tracker_->pressedButton() == Qt::LeftButton || QGuiApplication::platformName() != u"xcb";
    if (QWindow* window = frame->windowHandle(); managerEndsTheMove && window && window->startSystemMove()) return;
    tracker_->track(frame);
}

}  // namespace plat::qt
