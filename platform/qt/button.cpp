// WC_BUTTON: push buttons (with a text or a bitmap face), check boxes and
// radio buttons. A push button posts WM_COMMAND to its owner; a check box
// or radio button changes its state when it is automatic and then sends
// WM_CONTROL(BN_CLICKED).
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <vector>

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

ULONG StyleOf(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

// A group runs from a WS_GROUP window to the next one, in creation
// (template) order.
std::vector<HWND> GroupOf(HWND hwnd) {
    HWND first = hwnd;
    while (!(StyleOf(first) & WS_GROUP)) {
        const HWND prev = WinQueryWindow(first, QW_PREV);
        if (!prev) break;
        first = prev;
    }
    std::vector<HWND> group;
    for (HWND h = first; h; h = WinQueryWindow(h, QW_NEXT)) {
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        group.push_back(h);
    }
    return group;
}

class PushButton : public QPushButton, public Presented {
public:
    PushButton(const WindowInfo& info, QWidget* parent)
        : QPushButton(parent), Presented(info.hwnd), default_(info.style & BS_DEFAULT), bitmap_(info.style & BS_BITMAP) {
        setAutoDefault(false);
        setDefault(default_);
        showText(info);
        connect(this, &QPushButton::clicked, this, [this] {
            const bool byPointer = byPointer_;
            byPointer_ = false;
            if (!hwnd()) return;
            const HWND owner = WinQueryWindow(hwnd(), QW_OWNER);
            const USHORT id = WinQueryWindowUShort(hwnd(), QWS_ID);
            if (owner && owner != HWND_DESKTOP) {
                WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer ? TRUE : FALSE));
            }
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

// Check boxes and radio buttons: a non-automatic one only notifies; the
// program sets its state.
template <class Base>
class StateButton : public Base, public Presented {
public:
    StateButton(const WindowInfo& info, QWidget* parent, bool automatic)
        : Base(parent), Presented(info.hwnd), automatic_(automatic) {
        this->setCheckable(true);
        this->setAutoExclusive(false);
        showText(info);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            if (hwnd()) NotifyOwner(hwnd(), BN_CLICKED);
        });
    }

    void showText(const WindowInfo& info) override { this->setText(ButtonText(info.text)); }

protected:
    // The whole window takes the click, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

    bool automatic_;
};

class CheckBox : public StateButton<QCheckBox> {
public:
    using StateButton::StateButton;

protected:
    void nextCheckState() override {
        if (automatic_) QCheckBox::nextCheckState();
    }
};

class RadioButton : public StateButton<QRadioButton> {
public:
    using StateButton::StateButton;

protected:
    // An automatic radio button checks itself and clears the other
    // automatic radio buttons of its group.
    void nextCheckState() override {
        if (!automatic_ || !hwnd()) return;
        setChecked(true);
        for (HWND other : GroupOf(hwnd())) {
            if (other == hwnd()) continue;
            auto* radio = dynamic_cast<RadioButton*>(WidgetOf(other));
            if (radio && radio->automatic_) radio->setChecked(false);
        }
    }
};

// The index, counted from the window that begins the group (0), of its
// checked radio button; -1 when none is checked.
LONG CheckIndex(HWND hwnd) {
    const std::vector<HWND> group = GroupOf(hwnd);
    for (size_t i = 0; i < group.size(); ++i) {
        auto* radio = dynamic_cast<QRadioButton*>(WidgetOf(group[i]));
        if (radio && radio->isChecked()) return static_cast<LONG>(i);
    }
    return -1;
}

}  // namespace

QWidget* CreateButton(const WindowInfo& info, QWidget* parent) {
    QAbstractButton* button;
    switch (info.style & BS_PRIMARYSTYLES) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            button = new CheckBox(info, parent, (info.style & BS_PRIMARYSTYLES) == BS_AUTOCHECKBOX);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            button = new RadioButton(info, parent, (info.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON);
            break;
        default:
            button = new PushButton(info, parent);
            break;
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

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* button = dynamic_cast<QAbstractButton*>(WidgetOf(hwnd));
    switch (msg) {
        case BM_CLICK:
            if (button) button->click();
            return nullptr;
        case BM_QUERYCHECK:
            return MRFROMLONG(button && button->isCheckable() && button->isChecked() ? 1 : 0);
        case BM_SETCHECK: {
            const bool was = button && button->isCheckable() && button->isChecked();
            if (button && button->isCheckable()) button->setChecked(SHORT1FROMMP(mp1) != 0);
            return MRFROMLONG(was ? 1 : 0);
        }
        case BM_QUERYCHECKINDEX:
            return MRFROMLONG(static_cast<ULONG>(CheckIndex(hwnd)));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::qt
