// The bitmaps built into the program: every one that the program loads is
// there at its size and colour depth, and the pictures show what they stand
// for: the LCD glyphs are seven-segment digits of their own value, lit green
// on dim green on black, and the button pictures sit on a light background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "resources/Tunedeck.h"
#include "resources/resources.h"
#include "tests/resources/png_image.h"

using tdtest::PngImage;
using tdtest::Rgba;

namespace {

// Palette16 is met by a palette image of at most 4 bits a pixel and 16 palette entries, Rgb24 by 8
// bits a channel without alpha.
enum class Depth { Palette16, Rgb24 };

// The size in pixels and the storage form that the PNG of one bitmap must have.
struct ExpectedBitmap {
    ULONG id;
    uint32_t cx, cy;
    Depth depth;
};

// This list has to be complete: its length is also compared with the table's count, so a bitmap
// added to the program needs an entry here, and one taken out must leave it.
std::vector<ExpectedBitmap> ProgramBitmaps() {
    const Depth p16 = Depth::Palette16;
    std::vector<ExpectedBitmap> expected = {
        {BMP_SPEAKER_RIGHT, 40, 40, p16}, {BMP_SPEAKER_LEFT, 40, 40, p16},  {BMP_DELETE, 23, 22, Depth::Rgb24},
        {BMP_BACKGROUND, 331, 108, p16},  {BMP_COLON, 10, 25, p16},         {BMP_COLON_DIM, 10, 25, p16},
        {BMP_QUE_SLASH, 10, 13, p16},     {BMP_LARGE_BLANK, 21, 25, p16},   {BMP_SMALL_BLANK, 10, 13, p16},
        {BMP_PLAYING, 50, 10, p16},       {BMP_STOPPED, 50, 10, p16},       {BMP_SMALL_0, 10, 13, p16},
        {BMP_LARGE_0, 21, 25, p16},       {BMP_STATUS_BLANK, 50, 10, p16},  {BMP_OPEN, 20, 20, p16},
        {BMP_PAUSED, 50, 10, p16},        {BMP_POWER, 19, 19, p16},         {BMP_PLAY, 20, 20, p16},          {BMP_STOP, 20, 20, p16},
        {BMP_PREV, 20, 20, p16},          {BMP_NEXT, 20, 20, p16},          {BMP_SETUP, 20, 20, p16},
    };
    // The ids fall as the digit rises: large 1 is 8015 and large 9 is 8007, small 1 is 8025 and
    // small 9 is 8017. The zeros lie outside these runs and are listed by name above.
    for (ULONG d = 1; d <= 9; ++d) {
        expected.push_back({8016 - d, 21, 25, p16});
        expected.push_back({8026 - d, 10, 13, p16});
    }
    return expected;
}

// The image of bitmap id, or a failure that says why there is none.
::testing::AssertionResult Decode(ULONG id, PngImage& image) {
    // The search goes on after a match so that an id entered twice fails just as a missing one
    // does; the message gives the count, 0 or 2. Data that does not read ends it at once with the
    // reader's own error.
    const RESOURCE_TABLE* table = ProgramResources();
    int found = 0;
    std::string error;
    for (ULONG i = 0; i < table->cBitmaps; ++i) {
        const BITMAP_RESOURCE& bitmap = table->pBitmaps[i];
        if (bitmap.idBitmap != id) continue;
        ++found;
        if (!tdtest::ReadPng(bitmap.pData, bitmap.cbData, image, error))
            return ::testing::AssertionFailure() << "bitmap " << id << " does not read: " << error;
    }
    if (found != 1) return ::testing::AssertionFailure() << "bitmap " << id << " is in the table " << found << " times";
    return ::testing::AssertionSuccess();
}

// For tests that want the picture as a value. ASSERT cannot be used in a function that returns
// something, so a failed decode is recorded and the caller still runs on with whatever the image
// holds.
PngImage Image(ULONG id) {
    PngImage image;
    EXPECT_TRUE(Decode(id, image));
    return image;
}

TEST(Bitmaps, EveryBitmapThatTheProgramLoadsIsThereAtItsSizeAndDepth) {
    std::vector<ExpectedBitmap> expected = ProgramBitmaps();
    for (const ExpectedBitmap& bitmap : expected) {
        SCOPED_TRACE("bitmap " + std::to_string(bitmap.id));
        PngImage image;
        // A bitmap that does not decode ends the whole test, as there is nothing to measure; a
        // wrong size or depth is only recorded and the loop goes on to the next one.
        ASSERT_TRUE(Decode(bitmap.id, image));
        EXPECT_EQ(image.width, bitmap.cx);
        EXPECT_EQ(image.height, bitmap.cy);
        if (bitmap.depth == Depth::Palette16) {
            EXPECT_EQ(image.colourType, 3) << "a palette image";
            // PNG also allows palettes of 1 or 2 bits a pixel, so a picture with few colours may
            // be stored smaller than 4.
            EXPECT_LE(image.bitDepth, 4);
            EXPECT_LE(image.paletteEntries, 16u);
        } else {
            EXPECT_EQ(image.colourType, 2) << "RGB without alpha";
            EXPECT_EQ(image.bitDepth, 8);
        }
    }
    // And nothing else: a stray image file would be built in unnoticed.
    EXPECT_EQ(ProgramResources()->cBitmaps, expected.size());
}

TEST(Bitmaps, TheReaderRefusesCutOrDamagedData) {
    // The checks below rely on it: an embedding that lost or changed bytes
    // must not read as some other picture.
    const BITMAP_RESOURCE* bitmap = nullptr;
    // The raw bytes are needed here, and Decode hands out only the finished picture, so the table
    // is searched directly.
    for (ULONG i = 0; i < ProgramResources()->cBitmaps; ++i)
        if (ProgramResources()->pBitmaps[i].idBitmap == BMP_BACKGROUND) bitmap = &ProgramResources()->pBitmaps[i];
    ASSERT_NE(bitmap, nullptr);
    // A copy, so that a bit can be flipped below without touching the data built into the program.
    std::vector<uint8_t> bytes(bitmap->pData, bitmap->pData + bitmap->cbData);
    PngImage image;
    std::string error;
    // The whole data must read first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(tdtest::ReadPng(bytes.data(), bytes.size(), image, error)) << error;
    EXPECT_FALSE(tdtest::ReadPng(bytes.data(), bytes.size() - 1, image, error));
    EXPECT_FALSE(tdtest::ReadPng(bytes.data(), bytes.size() / 2, image, error));
    // One bit changes and the length stays right, so the reader can notice it only from the
    // content, for instance by the checksum that each PNG chunk carries.
    bytes[bytes.size() / 2] ^= 0x40;
    EXPECT_FALSE(tdtest::ReadPng(bytes.data(), bytes.size(), image, error));
}

TEST(Bitmaps, TheIconIsA64PixelImage) {
    // The icon has its own pointer and size in the table, apart from the bitmaps, so Decode does
    // not find it and the bitmap count does not include it.
    const RESOURCE_TABLE* table = ProgramResources();
    ASSERT_NE(table->pIcon, nullptr);
    PngImage icon;
    std::string error;
    ASSERT_TRUE(tdtest::ReadPng(table->pIcon, table->cbIcon, icon, error)) << error;
    EXPECT_EQ(icon.width, 64u);
    EXPECT_EQ(icon.height, 64u);
}

// ---- The LCD glyphs

using PixelSet = std::set<size_t>;

// These three classes never overlap, and some colours fall in none: green from 121 to 199 is
// neither lit nor dim. A pixel of 40,220,60 is lit; 120,220,60 is not, since 220 is less than
// twice 120.
bool IsLit(const Rgba& p) { return p.g >= 200 && p.g > 2 * p.r && p.g > 2 * p.b; }
bool IsDim(const Rgba& p) { return p.g >= 20 && p.g <= 120 && p.g > p.r && p.g > p.b; }
bool IsBlack(const Rgba& p) { return std::max({p.r, p.g, p.b}) < 20; }

// A pixel is known by its index, row times width plus column, so sets taken from images of the
// same size can be compared and subtracted directly.
PixelSet Lit(const PngImage& image) {
    PixelSet lit;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (IsLit(image.pixels[i])) lit.insert(i);
    return lit;
}

// set_difference needs both inputs sorted, which std::set guarantees.
PixelSet Minus(const PixelSet& a, const PixelSet& b) {
    PixelSet out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Every LCD glyph is green on black: black is its most common colour and
// no pixel leans to red or blue.
void ExpectLcdColours(const PngImage& image) {
    size_t black = 0;
    for (const Rgba& p : image.pixels) {
        if (IsBlack(p)) ++black;
        // Equal channels pass, so black and grey are allowed.
        EXPECT_TRUE(p.g >= p.r && p.g >= p.b) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
    // The limit is a third of the pixels: a small digit of 10 by 13 has 130, and 130 / 3 is 43, so
    // at least 44 must be black.
    EXPECT_GT(black, image.pixels.size() / 3);
}

struct DigitSet {
    const char* name;
    ULONG zero;
    ULONG oneBase;  // digit d (1 to 9) is resource oneBase - d
    ULONG blank;
    // Valid for 0 to 9. Zero needs its own id because it does not continue the falling run of the
    // other nine.
    ULONG Id(int d) const { return d == 0 ? zero : oneBase - d; }
};

// The base is one above the id of digit 1, so Id(1) gives that id itself and Id(9) the one eight
// below it.
const DigitSet digitSets[] = {
    {"large", BMP_LARGE_0, BMP_LARGE_1 + 1, BMP_LARGE_BLANK},
    {"small", BMP_SMALL_0, BMP_SMALL_1 + 1, BMP_SMALL_BLANK},
};

// Segments a (top), b (upper right), c (lower right), d (bottom), e (lower
// left), f (upper left), g (middle) lit for each digit.
const char* const segmentsOf[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

TEST(LcdGlyphs, DigitsAreSevenSegmentsShowingTheirValue) {
    for (const DigitSet& set : digitSets) {
        SCOPED_TRACE(set.name);
        // All ten digits are decoded before any segment is worked out, because each segment comes
        // from comparing several of them.
        PngImage digits[10];
        PixelSet lit[10];
        for (int d = 0; d < 10; ++d) {
            ASSERT_TRUE(Decode(set.Id(d), digits[d]));
            lit[d] = Lit(digits[d]);
            ExpectLcdColours(digits[d]);
        }
        // Each segment's pixels, taken apart from the digits themselves.
        PixelSet segment[7];
        // Returns a reference, so a segment can be assigned by its letter; 'a' is index 0 and 'g'
        // index 6.
        auto seg = [&segment](char name) -> PixelSet& { return segment[name - 'a']; };
        // Each subtraction leaves one segment by the table above: 8 less 0 is abcdefg less abcdef,
        // so g; 7 less 1 is abc less bc, so a. The order matters, since c needs b and d needs g to
        // be known already.
        seg('g') = Minus(lit[8], lit[0]);
        seg('a') = Minus(lit[7], lit[1]);
        seg('b') = Minus(lit[8], lit[6]);
        seg('e') = Minus(lit[8], lit[9]);
        seg('c') = Minus(lit[1], seg('b'));
        // 3 less 7 is abcdg less abc, which leaves d and g together, so g is taken off as well.
        seg('d') = Minus(Minus(lit[3], lit[7]), seg('g'));
        seg('f') = Minus(lit[9], lit[3]);
        // Without this the comparison below could pass on wrong pictures: if 8 looked just like 0,
        // g would be empty and both would still match their letters. Two segments are apart when
        // subtracting one removes nothing from the other.
        for (int s = 0; s < 7; ++s) {
            EXPECT_FALSE(segment[s].empty()) << "segment " << char('a' + s);
            for (int t = s + 1; t < 7; ++t)
                EXPECT_TRUE(Minus(segment[s], segment[t]).size() == segment[s].size())
                    << "segments " << char('a' + s) << " and " << char('a' + t) << " overlap";
        }
        // The digits 2, 4 and 5 served in no subtraction, so for them this is a fully independent
        // check. Whole sets are compared, so a lit pixel outside the segments fails as well as a
        // missing one.
        for (int d = 0; d < 10; ++d) {
            PixelSet expected;
            for (const char* s = segmentsOf[d]; *s; ++s) expected.insert(seg(*s).begin(), seg(*s).end());
            EXPECT_EQ(lit[d], expected) << "digit " << d << " lights other segments";
            // The segments that are off still show, dim.
            for (size_t i : Minus(lit[8], lit[d])) EXPECT_TRUE(IsDim(digits[d].pixels[i])) << "digit " << d;
        }
        PngImage blank = Image(set.blank);
        ExpectLcdColours(blank);
        EXPECT_TRUE(Lit(blank).empty());
        // Digit 8 lights all seven segments, so its pixels are the full shape that the blank must
        // show dim.
        for (size_t i : lit[8]) EXPECT_TRUE(IsDim(blank.pixels[i])) << "blank digit at pixel " << i;
    }
}

// Rows of the image that hold a pixel of the set.
std::vector<uint32_t> RowsOf(const PixelSet& set, const PngImage& image) {
    // The set drops repeats and sorts, so each row comes once and in rising order, which the count
    // of runs in the colon test relies on. In a colon 10 wide, pixel 45 is in row 4.
    std::set<uint32_t> rows;
    for (size_t i : set) rows.insert(uint32_t(i / image.width));
    return {rows.begin(), rows.end()};
}

TEST(LcdGlyphs, TheLitColonIsTwoDotsAndTheUnlitOneTheirOutline) {
    PngImage lit = Image(BMP_COLON), unlit = Image(BMP_COLON_DIM);
    ExpectLcdColours(lit);
    ExpectLcdColours(unlit);
    std::vector<uint32_t> rows = RowsOf(Lit(lit), lit);
    ASSERT_FALSE(rows.empty());
    // Each gap between rows starts a new run: rows 6 7 8 16 17 have one gap and so two runs. The
    // count starts at 1, which is right only because the rows are known not to be empty.
    int runs = 1;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] != rows[i - 1] + 1) ++runs;
    EXPECT_EQ(runs, 2) << "two dots, one above the other";

    EXPECT_TRUE(Lit(unlit).empty());
    size_t dim = std::count_if(unlit.pixels.begin(), unlit.pixels.end(), IsDim);
    EXPECT_GT(dim, 0u);
    // The pixels lit in one picture are looked up by index in the other, which works because both
    // have the same size. A filled dim dot would have no black pixel there.
    size_t hollow = 0;
    for (size_t i : Lit(lit))
        if (IsBlack(unlit.pixels[i])) ++hollow;
    EXPECT_GT(hollow, 0u) << "the unlit dots are outlines, not filled";
}

TEST(LcdGlyphs, TheSlashRisesToTheRight) {
    PngImage slash = Image(BMP_QUE_SLASH);
    ExpectLcdColours(slash);
    PixelSet lit = Lit(slash);
    ASSERT_FALSE(lit.empty());
    // The lowest index is the leftmost lit pixel of the top row, the highest the rightmost one of
    // the bottom row. Even between these two the top must lie further right.
    size_t top = *lit.begin(), bottom = *lit.rbegin();
    EXPECT_GT(top % slash.width, bottom % slash.width);
    // At a height of 13 the ends must be at least 6 rows apart, so a short stroke does not pass.
    EXPECT_GE(bottom / slash.width - top / slash.width, slash.height / 2);
}

TEST(LcdGlyphs, StatusLabelsAreLitWordsAndTheBlankShowsNothing) {
    PngImage playing = Image(BMP_PLAYING), stopped = Image(BMP_STOPPED), paused = Image(BMP_PAUSED),
             blank = Image(BMP_STATUS_BLANK);
    for (const PngImage* label : {&playing, &stopped, &paused, &blank}) ExpectLcdColours(*label);
    EXPECT_GT(Lit(playing).size(), 30u);
    EXPECT_GT(Lit(stopped).size(), 30u);
    EXPECT_GT(Lit(paused).size(), 30u);
    EXPECT_NE(Lit(playing), Lit(stopped));
    EXPECT_NE(Lit(paused), Lit(playing));
    EXPECT_NE(Lit(paused), Lit(stopped));
    // Stricter than for the blank digits, whose unlit segments show dim: here every pixel must be
    // black.
    EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), IsBlack));
}

// ---- Pictures on buttons and on the About page

bool IsBackground(const Rgba& p) {
    // A transparent pixel counts as background whatever its colour. An opaque one must be light
    // and nearly grey: 200,205,210 has a spread of 10 and passes, while 200,205,215 has 15 and
    // counts as drawn.
    return p.a == 0 || (std::min({p.r, p.g, p.b}) >= 180 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) <= 12);
}

// What the picture draws: opaque pixels that are not the light background.
std::vector<Rgba> Ink(const PngImage& image) {
    std::vector<Rgba> ink;
    std::copy_if(image.pixels.begin(), image.pixels.end(), std::back_inserter(ink),
                 [](const Rgba& p) { return !IsBackground(p); });
    return ink;
}

// Any leaves the average colour unchecked; the background and the amount drawn are still tested.
enum class Hue { Green, Red, Yellow, Dark, Any };

struct Picture {
    ULONG id;
    Hue hue;
};

const Picture pictures[] = {
    {BMP_PREV, Hue::Dark},  {BMP_PLAY, Hue::Green},  {BMP_STOP, Hue::Red},          {BMP_NEXT, Hue::Dark},
    {BMP_DELETE, Hue::Any}, {BMP_SETUP, Hue::Any},   {BMP_OPEN, Hue::Yellow},       {BMP_POWER, Hue::Red},
    {BMP_SPEAKER_RIGHT, Hue::Any}, {BMP_SPEAKER_LEFT, Hue::Any},
};

TEST(Pictures, SitOnALightBackgroundAndShowTheirColour) {
    for (const Picture& picture : pictures) {
        SCOPED_TRACE("bitmap " + std::to_string(picture.id));
        PngImage image;
        ASSERT_TRUE(Decode(picture.id, image));
        // The last column and row, not the width and height, since the corners are read by
        // position.
        uint32_t w = image.width - 1, h = image.height - 1;
        for (const Rgba& corner : {image.at(0, 0), image.at(w, 0), image.at(0, h), image.at(w, h)})
            EXPECT_TRUE(IsBackground(corner));
        std::vector<Rgba> ink = Ink(image);
        // A face of 20 by 20 has 400 pixels, so more than 50 must be drawn. A picture that draws
        // nothing fails here, before its colour is averaged.
        EXPECT_GT(ink.size(), image.pixels.size() / 8) << "the picture fills its face";
        EXPECT_LT(ink.size(), image.pixels.size()) << "and leaves a background";
        double r = 0, g = 0, b = 0;
        for (const Rgba& p : ink) r += p.r, g += p.g, b += p.b;
        r /= double(ink.size()), g /= double(ink.size()), b /= double(ink.size());
        // The hue is judged by the average of the drawn pixels, so single pixels such as edges or
        // highlights may differ. Dark means that the three channels average below 100.
        switch (picture.hue) {
        case Hue::Green: EXPECT_TRUE(g > r + 60 && g > b + 60) << r << "," << g << "," << b; break;
        case Hue::Red: EXPECT_TRUE(r > g + 80 && r > b + 80) << r << "," << g << "," << b; break;
        case Hue::Yellow: EXPECT_TRUE(r > b + 60 && g > b + 40) << r << "," << g << "," << b; break;
        case Hue::Dark: EXPECT_LT(r + g + b, 3 * 100.0); break;
        case Hue::Any: break;
        }
    }
}

// Columns from the leftmost to the rightmost that the picture draws in, with
// how many of their pixels it draws.
std::vector<int> InkPerColumn(const PngImage& image) {
    std::vector<int> columns(image.width);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (!IsBackground(image.at(x, y))) ++columns[x];
    auto first = std::find_if(columns.begin(), columns.end(), [](int n) { return n > 0; });
    // base() of the reverse iterator points one past the last column drawn in, which makes it the
    // end of the range: counts of 0 0 3 5 2 0 become 3 5 2.
    auto last = std::find_if(columns.rbegin(), columns.rend(), [](int n) { return n > 0; }).base();
    return {first, last};
}

TEST(Pictures, TrianglesPointTheirWay) {
    // Previous: a bar, then a triangle pointing at it, so the narrowest
    // column (the tip) is left of the middle; next is the other way round.
    auto narrowest = [](const std::vector<int>& columns) {
        // The outermost columns are left out, so a thin outer edge is not taken for the tip. The
        // index still counts from the first column, to be compared with half the width.
        return size_t(std::min_element(columns.begin() + 1, columns.end() - 1) - columns.begin());
    };
    std::vector<int> previous = InkPerColumn(Image(BMP_PREV));
    std::vector<int> next = InkPerColumn(Image(BMP_NEXT));
    ASSERT_GT(previous.size(), 4u);
    ASSERT_GT(next.size(), 4u);
    EXPECT_LT(narrowest(previous), previous.size() / 2);
    EXPECT_GT(narrowest(next), next.size() / 2);
    // Play points right: its columns get shorter towards the tip.
    std::vector<int> play = InkPerColumn(Image(BMP_PLAY));
    ASSERT_GT(play.size(), 4u);
    // Lengths of 12 and 5 pass, 10 and 5 do not.
    EXPECT_GT(play.front(), 2 * play.back());
}

TEST(Pictures, TheLoudspeakersAreMirrorImages) {
    PngImage right = Image(BMP_SPEAKER_RIGHT), left = Image(BMP_SPEAKER_LEFT);
    // The mirrored column is worked out from the width, so the sizes must agree before any pixel
    // is compared.
    ASSERT_EQ(right.width, left.width);
    ASSERT_EQ(right.height, left.height);
    for (uint32_t y = 0; y < right.height; ++y)
        for (uint32_t x = 0; x < right.width; ++x)
            ASSERT_EQ(right.at(x, y), left.at(right.width - 1 - x, y)) << x << "," << y;
    // The one that sounds right has its blue sound waves on the right.
    double waveX = 0;
    // Being mirror images does not tell which is which: the two pictures swapped would pass the
    // loop above. The average column of the blue pixels settles it.
    int waves = 0;
    for (uint32_t y = 0; y < right.height; ++y)
        for (uint32_t x = 0; x < right.width; ++x)
            if (const Rgba& p = right.at(x, y); p.a != 0 && p.b > p.r + 60 && p.b > p.g + 40) waveX += x, ++waves;
    ASSERT_GT(waves, 0);
    EXPECT_GT(waveX / waves, right.width / 2.0);
}

TEST(Background, IsALightGreyTexture) {
    PngImage background = Image(BMP_BACKGROUND);
    std::set<uint32_t> colours;
    double luminance = 0;
    // ASSERT stops at the first bad pixel, where EXPECT could report up to 35748 of them for 331
    // by 108.
    for (const Rgba& p : background.pixels) {
        int low = std::min({p.r, p.g, p.b}), high = std::max({p.r, p.g, p.b});
        ASSERT_LE(high - low, 10) << "grey";
        ASSERT_GE(low, 140) << "light enough for the buttons and the display to stand out";
        luminance += (p.r + p.g + p.b) / 3.0;
        // The three channels are packed into one number, so the size of the set is the number of
        // different colours.
        colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    }
    // Single pixels may go down to 140, but the picture as a whole has to be lighter than that.
    EXPECT_GE(luminance / double(background.pixels.size()), 180.0);
    EXPECT_GE(colours.size(), 8u) << "a texture, not a plain fill";
}

}  // namespace
