// Frames and registered-class windows: a widget that shows the window's
// backing image, with the controls on top. Mouse presses on it become
// WM_BUTTON messages, keys end or confirm dialogs, and a top-level one takes
// drops and turns its close into WM_SYSCOMMAND(SC_CLOSE).
#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/qt/module.h"
#include "platform/qt/warm_up.h"

namespace plat::qt {

namespace {

// The 3-pixel dialog border of FS_DLGBORDER, drawn over the children as a
// frame control would be; it never takes the mouse.
class DialogBorder : public QWidget {
public:
    explicit DialogBorder(QWidget* frame) : QWidget(frame) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(frame->rect());
    }

    static constexpr int kWidth = 3;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRgb light[kWidth] = {0xFFFFFFFF, 0xFFEEEEEE, kDialogBackground};
        const QRgb dark[kWidth] = {0xFF404040, 0xFF808080, kDialogBackground};
        for (int i = 0; i < kWidth; ++i) {
            const QRect r = rect().adjusted(i, i, -i, -i);
            p.setPen(QColor(light[i]));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QColor(dark[i]));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
    }
};

// A media key as its VK_ code, or 0.
USHORT MediaKeyOf(int key) {
    switch (key) {
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause:
            return VK_MEDIA_PLAY;
        case Qt::Key_MediaPause:
            return VK_MEDIA_PAUSE;
        case Qt::Key_MediaStop:
            return VK_MEDIA_STOP;
        case Qt::Key_MediaNext:
            return VK_MEDIA_NEXT;
        case Qt::Key_MediaPrevious:
            return VK_MEDIA_PREV;
        default:
            return 0;
    }
}

bool PostChar(HWND hwnd, const QKeyEvent& e) {
    if (const USHORT vkey = MediaKeyOf(e.key())) {
        WinPostMsg(hwnd, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, vkey));
        return true;
    }
    const QByteArray text = e.text().toUtf8();
    if (text.size() != 1 || static_cast<unsigned char>(text[0]) < ' ' || text[0] == 0x7F) return false;
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    WinPostMsg(hwnd, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROM2SHORT(static_cast<unsigned char>(text[0]), 0));
    return true;
}

}  // namespace

class ImageWindow : public QWidget, public Presented {
    static constexpr int kBandLines = 48;

public:
    ImageWindow(const WindowInfo& info, QWidget* parent)
        : QWidget(parent), Presented(info.hwnd), dialog_(info.isDialog) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(kDialogBackground));
        setPalette(pal);
        resize(info.cx, info.cy);
        if (info.className == WC_FRAME && (info.style & FS_DLGBORDER)) border_ = new DialogBorder(this);
        sizable_ = info.className == WC_FRAME && (info.frameFlags & FCF_SIZEBORDER);
    }

    // Made on first drawing, at the size the window has then: a frame that
    // is sized again before it shows never fills an image of its first size.
    QImage& image() {
        if (image_.isNull()) {
            image_ = QImage(size(), QImage::Format_RGB32);
            image_.fill(kDialogBackground);
        }
        return image_;
    }
    bool isDialog() const { return dialog_; }

protected:
    // In bands of fewer lines than the toolkit hands to its thread pool: a
    // window-sized paint would otherwise start the pool's threads at the
    // first drawing and wait for them at every one, a loss for an image
    // this small, and more so on a loaded machine.
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        const QRect area = e->rect();
        for (int top = area.top(); top <= area.bottom(); top += kBandLines) {
            const QRect band(area.left(), top, area.width(), std::min(kBandLines, area.bottom() + 1 - top));
            p.drawImage(band, image(), band);
        }
    }

    // The image keeps its lower left corner, where the window's origin is,
    // and the window repaints. A size the core did not set (a notebook page
    // fitted to its notebook) reaches the window only this way.
    void resizeEvent(QResizeEvent*) override {
        const bool resized = image_.size() != size();
        if (resized && !image_.isNull()) {
            QImage next(size(), QImage::Format_RGB32);
            if (!next.isNull()) {
                next.fill(kDialogBackground);
                QPainter p(&next);
                p.drawImage(QPoint(0, next.height() - image_.height()), image_);
            }
            image_ = next;
        }
        // The lower left corner, the record's origin, moves with the height.
        if (isWindow() && hwnd()) {
            noteMoved();
            plat::NoteWindowSized(hwnd(), width(), height());
        }
        PlaceChildren(this);
        if (border_) border_->setGeometry(rect());
        if (resized && hwnd()) WinInvalidateRect(hwnd(), nullptr, TRUE);
    }

    void moveEvent(QMoveEvent*) override {
        if (isWindow() && hwnd()) noteMoved();
    }

    // A sizable frame's record is its inside (see PlaceOnScreen).
    void noteMoved() {
        const QRect r = sizable_ ? geometry() : QRect(pos(), size());
        plat::NoteWindowMoved(hwnd(), r.x(), ScreenHeight() - r.y() - r.height());
    }

    void childEvent(QChildEvent* e) override {
        QWidget::childEvent(e);
        if (border_ && e->added() && e->child() != border_) border_->raise();
    }

    void mousePressEvent(QMouseEvent* e) override { postButton(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { postButton(e, false); }

    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Escape:
                if (const HWND dialog = TopDialogAt(this)) {
                    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
                    e->accept();
                    return;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                QWidget* focus = QApplication::focusWidget();
                if (focus && isAncestorOf(focus) && IsPushButton(focus)) {
                    static_cast<QAbstractButton*>(focus)->click();
                    e->accept();
                    return;
                }
                if (dialog_ && PressDefaultButton(this)) {
                    e->accept();
                    return;
                }
                break;
            }
            default:
                // What no control took reaches the window's procedure,
                // once per press.
                if (isWindow() && hwnd() && !e->isAutoRepeat() && PostChar(hwnd(), *e)) {
                    e->accept();
                    return;
                }
                break;
        }
        e->ignore();
    }

    // The program decides about closing: the window manager's close asks it.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (hwnd()) WinPostMsg(hwnd(), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }

    void dragEnterEvent(QDragEnterEvent* e) override { answerDrag(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { answerDrag(e); }
    void dropEvent(QDropEvent* e) override {
        if (DeliverDrop(this, e->position().toPoint(), e->mimeData())) {
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }

private:
    void postButton(QMouseEvent* e, bool down) {
        ULONG msg = 0;
        if (e->button() == Qt::LeftButton) msg = down ? WM_BUTTON1DOWN : WM_BUTTON1UP;
        if (e->button() == Qt::RightButton) msg = down ? WM_BUTTON2DOWN : WM_BUTTON2UP;
        if (!msg || !hwnd()) {
            e->ignore();
            return;
        }
        const QPoint at = e->position().toPoint();
        WinPostMsg(hwnd(), msg, MPFROM2SHORT(static_cast<USHORT>(at.x()), static_cast<USHORT>(FlipRow(at.y(), height()))),
                   nullptr);
        e->accept();
    }

    void answerDrag(QDragMoveEvent* e) {
        if (OfferDrag(this, e->position().toPoint(), e->mimeData())) {
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }

    QImage image_;
    bool dialog_;
    bool sizable_ = false;
    DialogBorder* border_ = nullptr;
};

ImageWindow* ImageWindowOf(QWidget* w) { return dynamic_cast<ImageWindow*>(w); }

bool IsDialogFrame(QWidget* w) {
    ImageWindow* frame = ImageWindowOf(w);
    return frame && frame->isDialog();
}

QImage* ImageOf(ImageWindow* w) { return &w->image(); }

void ImageChanged(ImageWindow* w, const QRect& area) { w->update(area); }

HWND TopDialogAt(QWidget* w) {
    HWND dialog = 0;
    for (; w; w = w->parentWidget()) {
        if (IsDialogFrame(w) && PresentedOf(w)->hwnd()) dialog = PresentedOf(w)->hwnd();
    }
    return dialog;
}

// A top-level frame: decorations from its frame flags, title, icon, and a
// transient parent for an owner, so that the window manager keeps it above.
QWidget* CreateFrame(const WindowInfo& info, QWidget* parent) {
    auto* frame = new ImageWindow(info, parent);
    if (parent) return frame;
    Qt::WindowFlags flags = (info.frameFlags & FCF_TASKLIST) ? Qt::Window : Qt::Dialog;
    if (info.frameFlags & FCF_TITLEBAR) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (info.frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (info.frameFlags & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
        if (info.frameFlags & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    frame->setWindowFlags(flags);
    frame->setWindowTitle(FromUtf8(info.text));
    if (info.style & FS_SYSMODAL) frame->setWindowModality(Qt::ApplicationModal);
    frame->setFont(DialogFont());
    frame->setAcceptDrops(true);
    KeepAboveOwner(frame, info.hwndOwner);
    return frame;
}

}  // namespace plat::qt
