// WC_STATIC: static text aligned by the DT_ flags of its style, group boxes
// and static bitmaps ("#n"), which show at the bitmap's own size. None of
// them takes the pointer.
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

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

class GroupBox : public QGroupBox, public Presented {
public:
    GroupBox(const WindowInfo& info, QWidget* parent) : QGroupBox(parent), Presented(info.hwnd) {
        showText(info);
    }

    void showText(const WindowInfo& info) override { setTitle(FromUtf8(info.text).replace(QStringLiteral("&"), QStringLiteral("&&"))); }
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
    // Statics only show: a click goes to whatever lies under them, as a
    // group box drawn around (and over) its controls needs.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    return control;
}

// Static controls only show; everything goes to the default procedure.
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

}  // namespace plat::qt
