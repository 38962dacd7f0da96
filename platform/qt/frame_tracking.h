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
    // Moves the frame with the pointer until the buttons are released.
    void track(QWidget* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Qt::MouseButtons buttons_ = Qt::NoButton;
    QPoint pressedAt_;
    QPointer<QWidget> frame_;
    QPoint frameAt_;
};

}  // namespace plat::qt
