// Inside the Qt module only: how widgets present the core's windows, and the
// helpers the presenter and the control classes share.
//
// Coordinates: the core speaks window pixels from the lower left corner with
// y upward; Qt from the upper left with y downward. Every conversion goes
// through the helpers here.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

class QMimeData;

#include <string>

#include "platform/window/presenter.h"

namespace plat::qt {

// Every widget that presents a window of the core carries one of these.
class Presented {
public:
    explicit Presented(HWND hwnd) : hwnd_(hwnd) {}
    virtual ~Presented() = default;
    Presented(const Presented&) = delete;
    Presented& operator=(const Presented&) = delete;

    // 0 once the window is destroyed: the widget then only waits for its
    // deletion and must not reach the core for that window again.
    HWND hwnd() const { return hwnd_; }
    void detach() { hwnd_ = 0; }

    // The record's text changed.
    virtual void showText(const WindowInfo&) {}
    // A control's state in the core changed (CHANGE_CHECK, CHANGE_ITEMS,
    // CHANGE_SELECTION, CHANGE_PAGES, CHANGE_PAGE); the widget reads it from
    // there.
    virtual void showState(ULONG) {}

private:
    HWND hwnd_;
};

Presented* PresentedOf(QWidget* w);
QWidget* WidgetOf(HWND hwnd);
// The window of the widget, or of its nearest presented ancestor; 0 if none.
HWND WindowAt(QWidget* w);
// The outermost dialog frame that holds w (a notebook page's dialog counts
// as part of the dialog that holds the notebook); 0 if none.
HWND TopDialogAt(QWidget* w);

// ---- Geometry ----------------------------------------------------------------

// A rectangle (exclusive at the top and right) of a window `height` pixels
// high, in Qt coordinates.
QRect ToQt(const RECTL& r, int height);
// Pixel rows: row y from the bottom is row height - 1 - y from the top.
inline int FlipRow(int y, int height) { return height - 1 - y; }

// Top-level windows: the screen's height, for the lower-left origin.
int ScreenHeight();

// A child keeps its record's rectangle, so that it is placed again from its
// parent's lower edge whenever the parent's size changes.
void SetPlacement(QWidget* w, const WindowInfo& info);
void ClearPlacement(QWidget* w);
// Whether the widget is placed from its record (a notebook page is not).
bool HasPlacement(QWidget* w);
// A child that shows at a size of its own (invalid: the record's size).
void SetNaturalSize(QWidget* w, const QSize& size);
// A child that needs at least this height to show its content (0: none).
void SetLeastHeight(QWidget* w, int cy);
// A child that shows this many pixels above its rectangle (a group box's
// title).
void SetReachAbove(QWidget* w, int cy);
void PlaceInParent(QWidget* w);
void PlaceChildren(QWidget* parent);
// A top-level window at its record's screen position and size.
void PlaceOnScreen(QWidget* w, const WindowInfo& info);

// A top-level window stays above its owner's top-level window (the window
// manager's transient parent); false when the owner is no presented window.
bool KeepAboveOwner(QWidget* top, HWND hwndOwner);

// ---- Looks --------------------------------------------------------------------

// The dialog background of the colour scheme (SYSCLR_DIALOGBACKGROUND).
constexpr QRgb kDialogBackground = 0xFFCCCCCC;
inline QColor Rgb(ULONG rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)); }
// Text drawn straight on a background that the program fixes (the dialog
// background, the page colour, a background presentation parameter) gets a
// fixed colour that reads on it, whatever the desktop's theme: the roles
// given, black or white, half way to the background while disabled.
void FixTextColour(QWidget* w, const QColor& background, std::initializer_list<QPalette::ColorRole> roles);
// A button whose face is made for the dialog background (a bitmap, the
// notebook's page arrows) keeps that background under its face, and a text
// colour that reads on it.
void FixButtonFace(QWidget* w);
// A check box's or radio button's box or disc, which lies on the dialog
// background, keeps light colours of its own whatever the theme: a white
// inside, a dark mark or dot, and a ring that shows against the background.
// (A dark theme's would make solid dark discs there that a small light dot
// hardly tells apart.)
void FixIndicatorColours(QWidget* w);
// The default dialog font: the desktop's sans-serif face at 9 points.
QFont DialogFont();
// A font named "N.Face": the desktop's sans-serif face at N points for Helv.
QFont FontFromName(const char* name);
void ApplyPresParams(QWidget* w, const WindowInfo& info);
// The window's tool tip and what a screen reader gets of it.
void ShowHint(QWidget* w, const WindowHint& hint);
// "#n" names bitmap resource n; the bitmap, or a null image.
QImage ResourceBitmap(const std::string& text);
const QImage* BitmapImage(HBITMAP hbm);
QString FromUtf8(const std::string& s);

// ---- Controls ------------------------------------------------------------------

QWidget* CreateFrame(const WindowInfo& info, QWidget* parent);
QWidget* CreateButton(const WindowInfo& info, QWidget* parent);
QWidget* CreateStatic(const WindowInfo& info, QWidget* parent);
QWidget* CreateEntryField(const WindowInfo& info, QWidget* parent);
QWidget* CreateListBox(const WindowInfo& info, QWidget* parent);
QWidget* CreateNotebook(const WindowInfo& info, QWidget* parent);
QWidget* CreateRowList(const WindowInfo& info, QWidget* parent);

// The notebook that holds w, if any, told that the focus came or went.
void NotebookFocusChanged(QWidget* old, QWidget* now);

// Whether the Qt widget presents a push button (Enter presses it).
bool IsPushButton(QWidget* w);
// Presses the dialog's BS_DEFAULT push button inside `within`; false when
// there is none.
bool PressDefaultButton(QWidget* within);

// ---- Drag and drop --------------------------------------------------------------

// A drag over a top-level window at pos (its coordinates): the deepest
// presented window there is asked with DM_DRAGOVER. Drags without local
// files are refused without a message. Whether the window would take it.
bool OfferDrag(QWidget* top, const QPoint& pos, const QMimeData* data);
// The drop itself: DM_DROP to that window. Whether it was taken.
bool DeliverDrop(QWidget* top, const QPoint& pos, const QMimeData* data);

// ---- Windows that draw themselves ------------------------------------------------

// Frames and registered classes: a backing image the program draws into.
class ImageWindow;
ImageWindow* ImageWindowOf(QWidget* w);
bool IsDialogFrame(QWidget* w);
QImage* ImageOf(ImageWindow* w);
void ImageChanged(ImageWindow* w, const QRect& area);

// The text alignment that DT_ flags (of WinDrawText or a static's style)
// ask for.
Qt::Alignment TextAlignment(ULONG flags);

// Decodes an image file built into the program, naming its format from its
// first bytes so that no other image plugin is loaded to guess it.
QImage DecodeImage(const BYTE* pData, ULONG cbData);
// A PNG file decoded without the toolkit's image reader, so on any thread
// and before the application object exists; null for any other file.
QImage DecodePng(const BYTE* pData, ULONG cbData);

}  // namespace plat::qt
