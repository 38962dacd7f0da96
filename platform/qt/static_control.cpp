// How WC_STATIC shows (platform/controls/control_static.cpp): static text
// aligned by the DT_ flags of its style, group boxes and static bitmaps
// ("#n"), which show at the bitmap's own size. None of them takes the
// pointer.
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

class StaticText : public QLabel, public Presented {
public:
    StaticText(const WindowInfo& info, QWidget* parent) : QLabel(parent), Presented(info.hwnd) {
        setTextFormat(Qt::PlainText);
        setAlignment(TextAlignment(info.style));
        setWordWrap(info.style & DT_WORDBREAK);
        showText(info);
    }

    void showText(const WindowInfo& info) override { setText(FromUtf8(info.text)); }
};

// The frame line runs along the top edge of the rectangle and the title
// sits across it, the middle of its capitals on the line, as the templates
// place the controls inside: the title reaches above the rectangle.
class GroupBox : public QWidget, public Presented {
public:
    // The etched frame is shaded as the dialog border is, for the dialog
    // background it lies on.
    GroupBox(const WindowInfo& info, QWidget* parent) : QWidget(parent), Presented(info.hwnd) {
        QPalette pal = palette();
        pal.setColor(QPalette::Light, Qt::white);
        pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
        setPalette(pal);
        showText(info);
    }

    void showText(const WindowInfo& info) override {
        title_ = FromUtf8(info.text);
        fitTitle();
    }

protected:
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::FontChange) fitTitle();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const int indent = metrics.averageCharWidth();
        const int gap = 2;
        const QRect box = rect().adjusted(0, reachAbove_, 0, 0);
        if (!title_.isEmpty()) {
            const QRect behindTitle(indent - gap, 0, metrics.horizontalAdvance(title_) + 2 * gap, metrics.height());
            painter.setClipRegion(QRegion(rect()).subtracted(behindTitle));
        }
        qDrawShadeRect(&painter, box, palette(), true, 1, 0);
        painter.setClipping(false);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(QPoint(indent, reachAbove_ + metrics.capHeight() / 2), title_);
    }

private:
    void fitTitle() {
        const QFontMetrics metrics = fontMetrics();
        reachAbove_ = title_.isEmpty() ? 0 : metrics.ascent() - metrics.capHeight() / 2;
        SetReachAbove(this, reachAbove_);
        PlaceInParent(this);
        update();
    }

    QString title_;
    int reachAbove_ = 0;
};

class StaticBitmap : public QLabel, public Presented {
public:
    StaticBitmap(const WindowInfo& info, QWidget* parent) : QLabel(parent), Presented(info.hwnd) {
        setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        showText(info);
    }

    void showText(const WindowInfo& info) override {
        const QImage bitmap = ResourceBitmap(info.text);
        setPixmap(QPixmap::fromImage(bitmap));
        SetNaturalSize(this, bitmap.isNull() ? QSize() : bitmap.size());
        PlaceInParent(this);
    }
};

}  // namespace

QWidget* CreateStatic(const WindowInfo& info, QWidget* parent) {
    QWidget* control;
    switch (info.style & SS_PRIMARYSTYLES) {
        case SS_GROUPBOX:
            control = new GroupBox(info, parent);
            break;
        case SS_BITMAP:
            control = new StaticBitmap(info, parent);
            break;
        default:
            control = new StaticText(info, parent);
            break;
    }
    control->setFocusPolicy(Qt::NoFocus);
    FixTextColour(control, kDialogBackground, {QPalette::WindowText});
    // Statics only show: a click goes to whatever lies under them, as a
    // group box drawn around (and over) its controls needs.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    return control;
}

}  // namespace plat::qt
