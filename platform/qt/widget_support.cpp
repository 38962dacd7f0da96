// The binding of widgets to windows, geometry conversion, fonts, colours and
// bitmaps for the module's widgets.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QVariant>
#include <QWindow>

#include <cstdlib>
#include <optional>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// Keys of dynamic Qt properties, so a widget of any class can carry its layout data. One never set
// reads as an invalid QVariant, whose toInt() is 0: no least height and no reach above.
constexpr char kPlacement[] = "tdPlacement";
constexpr char kNaturalSize[] = "tdNaturalSize";
constexpr char kLeastHeight[] = "tdLeastHeight";
constexpr char kReachAbove[] = "tdReachAbove";

}  // namespace

Presented* PresentedOf(QWidget* w) { return dynamic_cast<Presented*>(w); }

// The cast is unchecked: what is kept as a window's presentation must be a QWidget.
QWidget* WidgetOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<QWidget*>(plat::Presentation(hwnd));
}

// Starts at w itself and climbs, so a plain Qt child inside a control yields the nearest enclosing
// window. 0 when no ancestor has one, or w is null.
HWND WindowAt(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (Presented* p = PresentedOf(w); p && p->hwnd()) return p->hwnd();
    }
    return 0;
}

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// RECTL counts y upwards from the bottom, Qt downwards from the top. With height 100, yBottom 10
// and yTop 30, the result starts at y 70 and is 20 high, so it ends 10 above the bottom.
QRect ToQt(const RECTL& r, int height) {
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// The lower edge of the whole virtual desktop, from which PlaceOnScreen flips y. It is y plus
// height because QRect::bottom() is one less.
int ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QRect desk = screen->virtualGeometry();
    return desk.y() + desk.height();
}

// The rectangle is kept unflipped: its y is the distance of the widget's lower edge from the
// parent's bottom. PlaceInParent can therefore work it out anew for another parent height.
void SetPlacement(QWidget* w, const WindowInfo& info) {
    w->setProperty(kPlacement, QRect(info.x, info.y, info.cx, info.cy));
}

// Setting an invalid QVariant removes a dynamic property, after which PlaceInParent leaves the
// widget where it is.
void ClearPlacement(QWidget* w) { w->setProperty(kPlacement, QVariant()); }

bool HasPlacement(QWidget* w) { return w->property(kPlacement).isValid(); }

// A widget may show at a size of its own (a static bitmap shows its
// bitmap's size), still anchored at its lower left corner. One lower than
// its least height grows by as much above as below its rectangle. One that
// shows part of itself above its rectangle reaches up that far.
void PlaceInParent(QWidget* w) {
    const QVariant placement = w->property(kPlacement);
    QWidget* parent = w->parentWidget();
    // Controls get here from their own constructors, by way of showText, before a placement can
    // have been recorded.
    if (!placement.isValid() || !parent) return;
    const QRect r = placement.toRect();
    const QVariant natural = w->property(kNaturalSize);
    QSize size = natural.isValid() ? natural.toSize() : r.size();
    int bottom = r.y();
    const int least = w->property(kLeastHeight).toInt();
    if (size.height() < least) {
        // For height 10, least height 15 and bottom 20, the bottom drops by 2 to 18 and the other
        // 3 go above.
        bottom -= (least - size.height()) / 2;
        size.setHeight(least);
    }
    // Added after the least height and without moving the bottom, so this part extends upwards
    // only.
    size.setHeight(size.height() + w->property(kReachAbove).toInt());
    w->setGeometry(r.x(), parent->height() - bottom - size.height(), size.width(), size.height());
}

// Positions depend on the parent's height, so this has to run again whenever that changes.
// Children without a placement are skipped.
void PlaceChildren(QWidget* parent) {
    for (QObject* child : parent->children()) {
        if (child->isWidgetType()) PlaceInParent(static_cast<QWidget*>(child));
    }
}

// A frame with a sizing border keeps a small least size, and its record is
// the window's inside, without what the window manager draws around it, so
// that its place does not creep by the decoration each time it is kept and
// given back; the others keep exactly their size.
void PlaceOnScreen(QWidget* w, const WindowInfo& info) {
    if (info.frameFlags & FCF_SIZEBORDER) {
        // Set only while there is no minimum yet, so later placements don't change it. A window
        // first placed at 640 by 400 gets 160 by 100; one at 120 by 80 may not shrink below that.
        if (w->minimumWidth() == 0) w->setMinimumSize(std::min<int>(info.cx, 160), std::min<int>(info.cy, 100));
        w->setGeometry(info.x, ScreenHeight() - info.y - info.cy, info.cx, info.cy);
        return;
    }
    w->setFixedSize(info.cx, info.cy);
    // For a top-level widget move() places the outer frame's corner, whereas setGeometry() above
    // places the inside.
    w->move(info.x, ScreenHeight() - info.y - info.cy);
}

// Built on the first call and kept, so the application object must exist by then.
QFont DialogFont() {
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSize(9);
        return f;
    }();
    return font;
}

// Parses "points.face": "10.Courier" gives Courier at 10 points, while "8.Helv" keeps the dialog
// font's family at 8 points. Without a leading number from 1 to 200 the dialog font comes back
// unchanged.
QFont FontFromName(const char* name) {
    QFont font = DialogFont();
    if (!name) return font;
    char* end = nullptr;
    const long points = std::strtol(name, &end, 10);
    if (end == name || points <= 0 || points > 200) return font;
    const QString face = QString::fromUtf8(*end == '.' ? end + 1 : end).trimmed();
    if (!face.isEmpty() && face.compare(u"Helv", Qt::CaseInsensitive) != 0 &&
        face.compare(u"Helvetica", Qt::CaseInsensitive) != 0) {
        font.setFamily(face);
    }
    font.setPointSize(static_cast<int>(points));
    return font;
}

void FixTextColour(QWidget* w, const QColor& background, std::initializer_list<QPalette::ColorRole> roles) {
    const QColor text = background.lightness() < 128 ? Qt::white : Qt::black;
    // Halfway between text and background: black on a grey of 204 gives 102.
    const QColor disabled = QColor::fromRgb((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                                            (text.blue() + background.blue()) / 2);
    QPalette pal = w->palette();
    for (QPalette::ColorRole role : roles) {
        pal.setColor(QPalette::Active, role, text);
        pal.setColor(QPalette::Inactive, role, text);
        pal.setColor(QPalette::Disabled, role, disabled);
    }
    w->setPalette(pal);
}

void FixButtonFace(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, QColor(kDialogBackground));
    // Must come before FixTextColour, which starts from the widget's current palette; setting this
    // copy afterwards would undo the text colours.
    w->setPalette(pal);
    FixTextColour(w, kDialogBackground, {QPalette::WindowText, QPalette::ButtonText});
}

void FixIndicatorColours(QWidget* w) {
    QPalette pal = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::Window, QColor(kDialogBackground));
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(kDialogBackground).lighter(115));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::Window, QColor(kDialogBackground));
    w->setPalette(pal);
}

// A background without a foreground colour gets the text colour that reads
// on it, not the theme's.
void ApplyPresParams(QWidget* w, const WindowInfo& info) {
    // For such a widget the background colour is skipped below, and with it the automatic text
    // colour; font and foreground still apply.
    const bool drawsItself = ImageWindowOf(w) != nullptr;
    std::optional<QColor> background;
    bool foreground = false;
    for (const PRESPARAM_DEF& pp : info.presParams) {
        switch (pp.id) {
            case PP_FONTNAMESIZE:
                if (pp.pszValue) w->setFont(FontFromName(pp.pszValue));
                break;
            case PP_FOREGROUNDCOLOR: {
                foreground = true;
                QPalette pal = w->palette();
                for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                    pal.setColor(role, Rgb(pp.ulValue));
                }
                w->setPalette(pal);
                break;
            }
            case PP_BACKGROUNDCOLOR: {
                if (drawsItself) break;
                QPalette pal = w->palette();
                for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
                    pal.setColor(role, Rgb(pp.ulValue));
                }
                w->setPalette(pal);
                // Without this a child widget does not fill itself with its Window colour.
                w->setAutoFillBackground(true);
                background = Rgb(pp.ulValue);
                break;
            }
            default:
                break;
        }
    }
    // Decided after the loop because a foreground may follow the background in the list.
    if (background && !foreground) {
        FixTextColour(w, *background, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText});
    }
}

// "#12" loads bitmap 12; "#", "12" and "#12x" give a null image, as does an id without a bitmap.
QImage ResourceBitmap(const std::string& text) {
    if (text.size() < 2 || text[0] != '#') return QImage();
    char* end = nullptr;
    const unsigned long id = std::strtoul(text.c_str() + 1, &end, 10);
    if (*end != '\0') return QImage();
    const QImage* image = BitmapImage(GpiLoadBitmap(0, 0, static_cast<ULONG>(id), 0, 0));
    return image ? *image : QImage();
}

bool KeepAboveOwner(QWidget* top, HWND hwndOwner) {
    QWidget* owner = WidgetOf(hwndOwner);
    if (!owner) return false;
    QWidget* ownerTop = owner->window();
    // winId() forces the native windows into being; until then windowHandle() may be null and
    // there is nothing to link.
    ownerTop->winId();
    top->winId();
    if (!top->windowHandle() || !ownerTop->windowHandle()) return false;
    top->windowHandle()->setTransientParent(ownerTop->windowHandle());
    return true;
}

// An invalid size clears the property, and PlaceInParent falls back to the placement's size. This
// setter and the two below only record a value; it shows at the next PlaceInParent.
void SetNaturalSize(QWidget* w, const QSize& size) {
    w->setProperty(kNaturalSize, size.isValid() ? QVariant(size) : QVariant());
}

void SetLeastHeight(QWidget* w, int cy) { w->setProperty(kLeastHeight, cy); }

void SetReachAbove(QWidget* w, int cy) { w->setProperty(kReachAbove, cy); }

}  // namespace plat::qt
