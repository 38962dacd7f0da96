// The module's own view of the mouse buttons, and its tracking of a frame
// that the user drags where no window manager does it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace plat::qt {

class InputTracker : public QObject {
public:
    bool buttonDown() const { return buttons_ != Qt::NoButton; }
    // The button whose press came last.
    Qt::MouseButton pressedButton() const { return pressed_; }
    // Moves the frame with the pointer until that button is released.
    void track(QWidget* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Qt::MouseButtons buttons_ = Qt::NoButton;
    Qt::MouseButton pressed_ = Qt::NoButton;
    QPoint pressedAt_;
    QPointer<QWidget> frame_;
    Qt::MouseButton trackedButton_ = Qt::NoButton;
    QPoint frameAt_;
};

}  // namespace plat::qt
