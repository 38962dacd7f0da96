// Presentation spaces: drawing into a window's backing image, which then
// shows on screen; and the bitmaps, decoded once and kept for the process.
#include <png.h>

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"
#include "platform/qt/warm_up.h"

namespace plat::qt {

// A presentation space of a window that draws itself; for a control (drawn
// by Qt) it has no target and draws nothing.
struct PaintSpace {
    QPointer<QWidget> target;
    QRect clip;  // Qt coordinates of the image
    QColor color = Qt::black;
    POINTL position{0, 0};
};

namespace {

std::deque<QImage>& Bitmaps() {
    static auto* bitmaps = new std::deque<QImage>;
    return *bitmaps;
}

// The target's image with a painter clipped to the space; null painter when
// there is nothing to draw on.
class SpacePainter {
public:
    explicit SpacePainter(PaintSpace* ps) {
        if (!ps || !ps->target) return;
        window_ = ImageWindowOf(ps->target);
        if (!window_) return;
        image_ = ImageOf(window_);
        if (image_->isNull()) return;
        painter_.begin(image_);
        painter_.setClipRect(ps->clip);
        clip_ = ps->clip;
    }
    ~SpacePainter() {
        if (painter_.isActive()) painter_.end();
        if (window_ && !dirty_.isEmpty()) ImageChanged(window_, dirty_ & clip_);
    }
    SpacePainter(const SpacePainter&) = delete;
    SpacePainter& operator=(const SpacePainter&) = delete;

    bool ok() const { return painter_.isActive(); }
    int height() const { return image_->height(); }
    QPainter& painter() { return painter_; }
    void touched(const QRect& r) { dirty_ |= r; }

private:
    ImageWindow* window_ = nullptr;
    QImage* image_ = nullptr;
    QPainter painter_;
    QRect clip_;
    QRect dirty_;
};

}  // namespace

Qt::Alignment TextAlignment(ULONG flags) {
    Qt::Alignment align = Qt::AlignLeft;
    if (flags & DT_CENTER) align = Qt::AlignHCenter;
    if (flags & DT_RIGHT) align = Qt::AlignRight;
    if (flags & DT_VCENTER) return align | Qt::AlignVCenter;
    if (flags & DT_BOTTOM) return align | Qt::AlignBottom;
    return align | Qt::AlignTop;
}

const QImage* BitmapImage(HBITMAP hbm) {
    const std::deque<QImage>& bitmaps = Bitmaps();
    if (hbm == 0 || hbm > bitmaps.size()) return nullptr;
    return &bitmaps[hbm - 1];
}

PaintSpace* QtPresenter::findPS(HPS hps) {
    auto* ps = reinterpret_cast<PaintSpace*>(hps);
    return spaces_.count(ps) ? ps : nullptr;
}

HPS QtPresenter::getPS(HWND hwnd, const RECTL* clip) {
    auto* ps = new PaintSpace;
    QWidget* w = WidgetOf(hwnd);
    if (ImageWindow* window = ImageWindowOf(w)) {
        const QImage* image = ImageOf(window);
        ps->target = w;
        ps->clip = image->rect();
        if (clip) ps->clip &= ToQt(*clip, image->height());
    }
    spaces_.insert(ps);
    return reinterpret_cast<HPS>(ps);
}

void QtPresenter::releasePS(HPS hps) {
    if (PaintSpace* ps = findPS(hps)) {
        spaces_.erase(ps);
        delete ps;
    }
}

void QtPresenter::fillRect(HPS hps, const RECTL& rcl, LONG color) {
    SpacePainter sp(findPS(hps));
    if (!sp.ok()) return;
    const QRect r = ToQt(rcl, sp.height());
    sp.painter().fillRect(r, Rgb(static_cast<ULONG>(color)));
    sp.touched(r);
}

// The source rectangle is cut to the bitmap; each bitmap pixel keeps its
// place relative to the destination point.
void QtPresenter::drawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const POINTL& dst) {
    const QImage* bitmap = BitmapImage(hbm);
    SpacePainter sp(findPS(hps));
    if (!bitmap || !sp.ok()) return;
    const RECTL whole{0, 0, bitmap->width(), bitmap->height()};
    const RECTL asked = src ? *src : whole;
    const RECTL part{std::max(asked.xLeft, LONG{0}), std::max(asked.yBottom, LONG{0}),
                     std::min(asked.xRight, whole.xRight), std::min(asked.yTop, whole.yTop)};
    if (part.xRight <= part.xLeft || part.yTop <= part.yBottom) return;
    const QRect from = ToQt(part, bitmap->height());
    const LONG left = dst.x + (part.xLeft - asked.xLeft);
    const LONG bottom = dst.y + (part.yBottom - asked.yBottom);
    const QRect to = ToQt(RECTL{left, bottom, left + from.width(), bottom + from.height()}, sp.height());
    sp.painter().drawImage(to.topLeft(), *bitmap, from);
    sp.touched(to);
}

LONG QtPresenter::drawText(HPS hps, const char* text, LONG cch, const RECTL& rcl, LONG fore, LONG back,
                           ULONG flags) {
    SpacePainter sp(findPS(hps));
    if (!sp.ok() || cch < 0) return 0;
    const QRect r = ToQt(rcl, sp.height());
    QPainter& p = sp.painter();
    p.setClipRect(r, Qt::IntersectClip);
    if (flags & DT_ERASERECT) p.fillRect(r, Rgb(static_cast<ULONG>(back)));
    p.setPen(Rgb(static_cast<ULONG>(fore)));
    p.setFont(DialogFont());
    p.drawText(r, static_cast<int>(TextAlignment(flags)) | Qt::TextSingleLine,
               QString::fromUtf8(text, static_cast<qsizetype>(cch)));
    sp.touched(r);
    return cch;
}

void QtPresenter::setColor(HPS hps, LONG color) {
    if (PaintSpace* ps = findPS(hps)) ps->color = Rgb(static_cast<ULONG>(color));
}

void QtPresenter::setCurrentPosition(HPS hps, const POINTL& ptl) {
    if (PaintSpace* ps = findPS(hps)) ps->position = ptl;
}

// Both end points belong to the line. Straight lines are filled exactly;
// slanted ones go to Qt's line drawing with the end point added.
void QtPresenter::line(HPS hps, const POINTL& ptl) {
    PaintSpace* ps = findPS(hps);
    if (!ps) return;
    const POINTL from = ps->position;
    ps->position = ptl;
    SpacePainter sp(ps);
    if (!sp.ok()) return;
    const int h = sp.height();
    QPainter& p = sp.painter();
    if (from.x == ptl.x || from.y == ptl.y) {
        const RECTL span{std::min(from.x, ptl.x), std::min(from.y, ptl.y), std::max(from.x, ptl.x) + 1,
                         std::max(from.y, ptl.y) + 1};
        const QRect r = ToQt(span, h);
        p.fillRect(r, ps->color);
        sp.touched(r);
        return;
    }
    const QPoint a(from.x, FlipRow(from.y, h));
    const QPoint b(ptl.x, FlipRow(ptl.y, h));
    p.setPen(QPen(ps->color, 1));
    p.drawLine(a, b);
    p.drawPoint(b);
    sp.touched(QRect(a, b).normalized().adjusted(0, 0, 1, 1));
}

HBITMAP QtPresenter::loadBitmap(const BITMAP_RESOURCE& res) {
    if (!res.pData || !res.cbData) return 0;
    QImage image = TakeDecodedImage(res.pData, res.cbData);
    if (image.isNull()) return 0;
    Bitmaps().push_back(std::move(image));
    return static_cast<HBITMAP>(Bitmaps().size());
}

namespace {

bool IsPng(const BYTE* pData, ULONG cbData) {
    return pData && cbData >= 8 && std::memcmp(pData, "\x89PNG\r\n\x1a\n", 8) == 0;
}

}  // namespace

// The toolkit's image reader loads every image-format plugin the first time
// it is used, which takes longer than decoding all of the program's
// bitmaps; PNG, the resources' own format, is read with libpng directly.
QImage DecodePng(const BYTE* pData, ULONG cbData) {
    if (!IsPng(pData, cbData)) return QImage();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, pData, cbData)) return QImage();
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    // The byte order of one 32-bit pixel as the toolkit keeps it.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(),
                                                 static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return QImage();
    }
    return image;
}

QImage DecodeImage(const BYTE* pData, ULONG cbData) {
    if (IsPng(pData, cbData)) return DecodePng(pData, cbData);
    const char* format = cbData >= 2 && std::memcmp(pData, "BM", 2) == 0 ? "BMP" : nullptr;
    return QImage::fromData(pData, static_cast<int>(cbData), format);
}

}  // namespace plat::qt
