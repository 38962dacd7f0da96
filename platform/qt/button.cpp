// How WC_BUTTON windows show: push buttons (with a text or a bitmap face),
// check boxes and radio buttons. A click goes to the core, which keeps the
// check mark and tells the owner; the widget shows the check mark it keeps.
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// OS/2 texts have no mnemonics for Qt; a '&' is shown as it is.
QString ButtonText(const std::string& text) { return FromUtf8(text).replace(QStringLiteral("&"), QStringLiteral("&&")); }

Qt::FocusPolicy FocusPolicyFor(ULONG style) {
    const bool pointer = !(style & BS_NOPOINTERFOCUS);
    if (style & WS_TABSTOP) return pointer ? Qt::StrongFocus : Qt::TabFocus;
    return pointer ? Qt::ClickFocus : Qt::NoFocus;
}

class PushButton : public QPushButton, public Presented {
public:
    PushButton(const WindowInfo& info, QWidget* parent)
        : QPushButton(parent), Presented(info.hwnd), default_(info.style & BS_DEFAULT), bitmap_(info.style & BS_BITMAP) {
        setAutoDefault(false);
        setDefault(default_);
        if (bitmap_) FixButtonFace(this);
        showText(info);
        connect(this, &QPushButton::clicked, this, [this] {
            const bool byPointer = byPointer_;
            byPointer_ = false;
            if (hwnd()) plat::ReportClick(hwnd(), byPointer);
        });
    }

    bool isDefaultButton() const { return default_; }

    void showText(const WindowInfo& info) override {
        if (bitmap_) {
            face_ = ResourceBitmap(info.text);
            update();
            return;
        }
        setText(ButtonText(info.text));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        byPointer_ = true;
        QPushButton::mouseReleaseEvent(e);
        byPointer_ = false;
    }

    // A bitmap face sits centred on the button's bevel and moves with the
    // press, as on a real button.
    void paintEvent(QPaintEvent* e) override {
        if (!bitmap_ || face_.isNull()) {
            QPushButton::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, option);
        QPixmap face = QPixmap::fromImage(face_);
        if (!isEnabled()) face = style()->generatedIconPixmap(QIcon::Disabled, face, &option);
        QPoint at((width() - face.width()) / 2, (height() - face.height()) / 2);
        if (isDown()) at += QPoint(1, 1);
        p.drawPixmap(at, face);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }

private:
    const bool default_;
    const bool bitmap_;
    QImage face_;
    bool byPointer_ = false;
};

// Check boxes and radio buttons: a click only goes to the core, which
// decides about the check mark.
template <class Base>
class StateButton : public Base, public Presented {
public:
    StateButton(const WindowInfo& info, QWidget* parent) : Base(parent), Presented(info.hwnd) {
        this->setCheckable(true);
        this->setAutoExclusive(false);
        showText(info);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (hwnd()) plat::ReportClick(hwnd(), true);
        });
    }

    void showText(const WindowInfo& info) override { this->setText(ButtonText(info.text)); }

    void showState(ULONG changes) override {
        if ((changes & CHANGE_CHECK) && hwnd()) this->setChecked(plat::QueryButtonChecked(hwnd()));
    }

protected:
    // The whole window takes the click, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

    void nextCheckState() override {}
};

}  // namespace

QWidget* CreateButton(const WindowInfo& info, QWidget* parent) {
    QAbstractButton* button;
    switch (info.style & BS_PRIMARYSTYLES) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            button = new StateButton<QCheckBox>(info, parent);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            button = new StateButton<QRadioButton>(info, parent);
            break;
        default:
            button = new PushButton(info, parent);
            break;
    }
    // A check box's or radio button's text and box lie on the dialog
    // background.
    if (!IsPushButton(button)) {
        FixIndicatorColours(button);
        FixTextColour(button, kDialogBackground, {QPalette::WindowText});
    }
    button->setFocusPolicy(FocusPolicyFor(info.style));
    return button;
}

bool IsPushButton(QWidget* w) { return dynamic_cast<PushButton*>(w) != nullptr; }

bool PressDefaultButton(QWidget* within) {
    for (PushButton* button : within->findChildren<PushButton*>()) {
        if (button->isDefaultButton() && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

}  // namespace plat::qt
