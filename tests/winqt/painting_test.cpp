// Drawing into a window's image through presentation spaces, read back from
// what the window shows: positions from the lower left corner, clipping to
// the update region, text with DT_ERASERECT, bitmaps and lines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>

#include "tests/winqt/winqt_support.h"

namespace {

constexpr ULONG DLG_CANVAS = 2000;
constexpr ULONG BMP_TEST = 2001;
constexpr ULONG ID_CANVAS = 2002;
constexpr ULONG BMP_PALETTE = 2003;
constexpr LONG kCanvasCx = 120, kCanvasCy = 80;
constexpr ULONG kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;

const DLGITEM_DEF aCanvas[] = {
    {WC_FRAME, DLG_CANVAS, "Canvas", 10, 10, 80, 50, WS_VISIBLE, FCF_TITLEBAR, nullptr, 0},
};
const DLGTEMPLATE_DEF tmplCanvas = {DLG_CANVAS, aCanvas, std::size(aCanvas)};

// Every pixel of the test bitmap differs.
constexpr LONG kBmpCx = 5, kBmpCy = 4;
// Red grows by 0x20 per column and green by 0x20 per row, and at 5 by 4 pixels neither byte
// overflows into the next: (4, 3) gives 0x908030. The value has no alpha; comparisons with the
// screen add 0xFF000000.
ULONG BitmapColor(LONG x, LONG y) { return 0x102030 + static_cast<ULONG>(x) * 0x200000 + static_cast<ULONG>(y) * 0x2000; }

// A PNG with a palette, as the program's own bitmaps are: a transparent
// entry and two colours, by where the pixel lies (x, y from the lower left).
const QList<QRgb> kPalette = {qRgba(0, 0, 0, 0), 0xFFFF0000, 0xFF2040C0};
// Neighbours in a row always differ. Row starts run 0, 2, 1, 0 from the bottom, so a picture drawn
// upside down is caught by the two middle rows, not by the outer ones.
int PaletteIndex(LONG x, LONG y) { return static_cast<int>((x + 2 * y) % 3); }
std::vector<BYTE> MakePalettePng() {
    QImage image(kBmpCx, kBmpCy, QImage::Format_Indexed8);
    // The colour table comes before the pixels, because setPixel on an indexed image takes an
    // index that must already be in the table.
    image.setColorTable(kPalette);
    for (LONG y = 0; y < kBmpCy; ++y) {
        // QImage counts rows from the top, so row y from the bottom lands in row 3 - y.
        for (LONG x = 0; x < kBmpCx; ++x) image.setPixel(x, kBmpCy - 1 - y, PaletteIndex(x, y));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::function<void(HWND)> g_paint;
std::vector<RECTL> g_painted;

MRESULT CanvasProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // With no g_paint the default procedure answers WM_PAINT. Once set, g_paint has to call
    // WinBeginPaint and WinEndPaint itself, as the default is not called.
    if (msg == WM_PAINT && g_paint) {
        g_paint(hwnd);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

class Painting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        winqt::InitMainThread();
        winqt::UseResources({&tmplCanvas}, {{BMP_TEST, winqt::MakeBmp(kBmpCx, kBmpCy, BitmapColor)},
                                             {BMP_PALETTE, MakePalettePng()}});
        WinRegisterClass(0, "WinQtCanvas", CanvasProc, 0, 0);
    }

    void SetUp() override {
        // A test may leave its painter behind, since TearDown does not reset it; it is cleared
        // here before the new window can receive WM_PAINT.
        g_paint = nullptr;
        g_painted.clear();
        frame_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FrameProc, 0, DLG_CANVAS, nullptr);
        canvas_ = WinCreateWindow(frame_, "WinQtCanvas", "", WS_VISIBLE, 10, 10, kCanvasCx, kCanvasCy, frame_,
                                  HWND_TOP, ID_CANVAS, nullptr, nullptr);
        ASSERT_NE(canvas_, 0u);
        winqt::Settle();
        // The white ground comes after Settle, so that paint messages from creating the windows
        // are handled first and do not draw over it.
        Draw([](HPS hps) {
            const RECTL all{0, 0, kCanvasCx, kCanvasCy};
            WinFillRect(hps, &all, CLR_WHITE);
        });
    }

    void TearDown() override {
        WinDestroyWindow(frame_);
        winqt::Settle();
    }

    // An ASSERT in here or in the callback leaves only that function, so the test goes on after a
    // failure; when the callback returns early, the presentation space is still released.
    void Draw(const std::function<void(HPS)>& draw) {
        const HPS hps = WinGetPS(canvas_);
        ASSERT_NE(hps, 0u);
        draw(hps);
        WinReleasePS(hps);
    }

    winqt::Watchdog watchdog_;
    HWND frame_ = 0;
    HWND canvas_ = 0;
};

struct Probe {
    LONG x, y;
    bool is;  // whether the pixel has the colour
};

// A probe with is = false passes for every other colour, so it shows where a shape ends but not
// what lies there.
void ExpectPixels(const winqt::Image& image, ULONG color, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(image.At(p.x, p.y) == color, p.is) << "(" << p.x << ", " << p.y << ") is " << std::hex
                                                      << image.At(p.x, p.y);
    }
}

// Rectangles are inclusive at the lower left and exclusive at the upper
// right, counted from the lower left corner.
TEST_F(Painting, GetPSDrawsWhereTheCoordinatesSay) {
    Draw([](HPS hps) {
        const RECTL r{10, 5, 30, 15};
        WinFillRect(hps, &r, CLR_RED);
    });
    ExpectPixels(winqt::Grab(canvas_), kRed,
                 {{10, 5, true}, {29, 14, true}, {9, 5, false}, {30, 14, false}, {10, 4, false}, {10, 15, false}});
}

// Painting in WM_PAINT is clipped to the update region, which
// WinBeginPaint reports.
TEST_F(Painting, BeginPaintDrawsTheUpdateRegionOnly) {
    g_paint = [](HWND hwnd) {
        RECTL update;
        const HPS hps = WinBeginPaint(hwnd, 0, &update);
        g_painted.push_back(update);
        // Fills the whole canvas on purpose: only the clipping can keep the green inside the dirty
        // rectangle.
        const RECTL all{0, 0, kCanvasCx, kCanvasCy};
        WinFillRect(hps, &all, CLR_GREEN);
        WinEndPaint(hps);
    };
    const RECTL dirty{20, 20, 40, 30};
    WinInvalidateRect(canvas_, &dirty, FALSE);
    ASSERT_TRUE(winqt::RunUntil([] { return !g_painted.empty(); }));
    EXPECT_EQ(g_painted[0].xLeft, 20);
    EXPECT_EQ(g_painted[0].yBottom, 20);
    EXPECT_EQ(g_painted[0].xRight, 40);
    EXPECT_EQ(g_painted[0].yTop, 30);
    ExpectPixels(winqt::Grab(canvas_), kGreen,
                 {{20, 20, true}, {39, 29, true}, {19, 25, false}, {40, 25, false}, {30, 19, false}, {30, 30, false}});
}

TEST_F(Painting, DrawTextErasesItsRectangleFirstWhenAsked) {
    const RECTL box{5, 40, 100, 60};
    for (ULONG flags : {DT_LEFT | DT_TOP, DT_LEFT | DT_TOP | DT_ERASERECT}) {
        SCOPED_TRACE(flags & DT_ERASERECT ? "with DT_ERASERECT" : "without");
        Draw([](HPS hps) {
            const RECTL all{0, 0, kCanvasCx, kCanvasCy};
            WinFillRect(hps, &all, CLR_WHITE);
        });
        Draw([&](HPS hps) {
            // WinDrawText takes a pointer to a rectangle it may change, so each pass hands it a
            // copy.
            RECTL r = box;
            EXPECT_EQ(WinDrawText(hps, -1, "Hello", &r, CLR_BLACK, CLR_BLUE, flags), 5);
        });
        const winqt::Image image = winqt::Grab(canvas_);
        int white = 0, blue = 0, other = 0;
        for (LONG y = box.yBottom; y < box.yTop; ++y) {
            for (LONG x = box.xLeft; x < box.xRight; ++x) {
                const ULONG c = image.At(x, y);
                (c == kWhite ? white : c == kBlue ? blue : other)++;
            }
        }
        EXPECT_GT(other, 0) << "the text shows";
        if (flags & DT_ERASERECT) {
            EXPECT_EQ(white, 0);
            EXPECT_GT(blue, 0);
        } else {
            EXPECT_GT(white, 0);
            EXPECT_EQ(blue, 0);
        }
        // One pixel left of the box and the first row above it stay white, as yTop is outside the
        // rectangle.
        EXPECT_EQ(image.At(box.xLeft - 1, box.yBottom), kWhite);
        EXPECT_EQ(image.At(box.xLeft, box.yTop), kWhite);
    }
}

// Each bitmap pixel keeps its place relative to the destination point; a
// source rectangle picks a part, cut to the bitmap.
TEST_F(Painting, DrawBitmapWholeOrInPart) {
    const HBITMAP hbm = GpiLoadBitmap(0, 0, BMP_TEST, 0, 0);
    ASSERT_NE(hbm, 0u);
    LONG cx = 0, cy = 0;
    ASSERT_TRUE(PlatTestBitmapSize(hbm, &cx, &cy));
    ASSERT_EQ(cx, kBmpCx);
    ASSERT_EQ(cy, kBmpCy);
    // Filled row by row from the bottom, so (x, y) is at y * cx + x: (2, 1) is element 7.
    std::vector<ULONG> pixels(static_cast<size_t>(cx * cy));
    ASSERT_TRUE(PlatTestBitmapPixels(hbm, pixels.data(), cx, cy));
    for (LONG y = 0; y < cy; ++y) {
        for (LONG x = 0; x < cx; ++x) EXPECT_EQ(pixels[static_cast<size_t>(y * cx + x)], 0xFF000000 | BitmapColor(x, y));
    }

    struct Case {
        const char* what;
        bool whole;
        RECTL src;
        POINTL at;
        RECTL drawn;  // the part of the bitmap that must show
    } cases[] = {
        {"whole", true, {}, {5, 6}, {0, 0, kBmpCx, kBmpCy}},
        {"inner part", false, {1, 1, 3, 3}, {30, 30}, {1, 1, 3, 3}},
        {"part reaching past the bitmap", false, {3, 2, 8, 9}, {60, 10}, {3, 2, kBmpCx, kBmpCy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Draw([&](HPS hps) {
            const RECTL all{0, 0, kCanvasCx, kCanvasCy};
            WinFillRect(hps, &all, CLR_WHITE);
            EXPECT_TRUE(WinDrawBitmap(hps, hbm, c.whole ? nullptr : &c.src, &c.at, 0, 0, DBM_NORMAL));
        });
        const winqt::Image image = winqt::Grab(canvas_);
        const RECTL src = c.whole ? RECTL{0, 0, kBmpCx, kBmpCy} : c.src;
        // The scan goes one pixel beyond the source rectangle on each side, to catch drawing
        // outside the part asked for.
        for (LONG y = src.yBottom - 1; y <= src.yTop; ++y) {
            for (LONG x = src.xLeft - 1; x <= src.xRight; ++x) {
                // In the case reaching past the bitmap, the source asks for 5 by 7 pixels, but
                // only columns 3 and 4 of rows 2 and 3 exist. They must show at (60, 10) to (61,
                // 11), and the rest stay white.
                const bool inside = x >= c.drawn.xLeft && x < c.drawn.xRight && y >= c.drawn.yBottom && y < c.drawn.yTop;
                // The source's lower left corner goes to c.at: for the inner part, bitmap pixel
                // (2, 1) shows at (31, 30).
                const LONG px = c.at.x + x - src.xLeft, py = c.at.y + y - src.yBottom;
                // Skips the surrounding pixels of a bitmap placed at the canvas's left or lower
                // edge; no present case needs it.
                if (px < 0 || py < 0) continue;
                EXPECT_EQ(image.At(px, py), inside ? 0xFF000000 | BitmapColor(x, y) : kWhite)
                    << "bitmap (" << x << ", " << y << ") at (" << px << ", " << py << ")";
            }
        }
    }
}

// A bitmap with a palette shows the palette's colours, and what lies under
// it where its colour is transparent.
TEST_F(Painting, APaletteBitmapDrawsItsColoursAndLetsTheTransparentOneThrough) {
    const std::vector<BYTE> png = MakePalettePng();
    ASSERT_GT(png.size(), 25u);
    // Byte 25 of a PNG is the colour type in its header chunk, and 3 means indexed. Without this
    // check a full-colour PNG could pass the test without exercising a palette.
    ASSERT_EQ(png[25], 3) << "the test's PNG has no palette";
    const HBITMAP hbm = GpiLoadBitmap(0, 0, BMP_PALETTE, 0, 0);
    ASSERT_NE(hbm, 0u);
    const POINTL at{7, 9};
    Draw([&](HPS hps) {
        const RECTL all{0, 0, kCanvasCx, kCanvasCy};
        WinFillRect(hps, &all, CLR_WHITE);
        EXPECT_TRUE(WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
    });
    const winqt::Image image = winqt::Grab(canvas_);
    for (LONG y = 0; y < kBmpCy; ++y) {
        for (LONG x = 0; x < kBmpCx; ++x) {
            const int index = PaletteIndex(x, y);
            // Index 0 must leave the white ground: (0, 0) shows white at (7, 9), and (1, 0) shows
            // red at (8, 9).
            EXPECT_EQ(image.At(at.x + x, at.y + y), index == 0 ? kWhite : kPalette[index])
                << "bitmap (" << x << ", " << y << ")";
        }
    }
}

// A line includes both of its end points.
TEST_F(Painting, LinesIncludeBothEnds) {
    Draw([](HPS hps) {
        GpiSetColor(hps, CLR_RED);
        const POINTL start{2, 2}, right{12, 2}, up{12, 8}, slantFrom{20, 20}, slantTo{25, 25};
        GpiSetCurrentPosition(hps, &start);
        // GpiLine moves the current position to its end point, so the second line starts at (12,
        // 2).
        GpiLine(hps, &right);
        GpiLine(hps, &up);
        GpiSetCurrentPosition(hps, &slantFrom);
        GpiLine(hps, &slantTo);
    });
    ExpectPixels(winqt::Grab(canvas_), kRed,
                 {{2, 2, true}, {7, 2, true}, {12, 2, true}, {12, 8, true}, {1, 2, false}, {13, 2, false},
                  {12, 9, false}, {11, 5, false}, {20, 20, true}, {25, 25, true}, {26, 26, false}, {19, 19, false}});
}

}  // namespace
