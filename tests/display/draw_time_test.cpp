// The time, colon and counter glyphs, drawn on a canvas and read back from
// the screen: each glyph place must show the right bitmap, and nothing else
// may change.
#include "ui/display/draw_time.h"

#include <limits>

#include "tests/support/ui_harness.h"

namespace {

using tdtest::Image;

// Glyph codes of the expectations: a digit, the blank, or the lit small zero.
constexpr int B = -1;
// The lit small zero lies outside the run of numbers the small digits 1 to 9 have, so it gets a
// code of its own past 9.
constexpr int Z = 10;

// Resource numbers as the display's glyph table gives them.
ULONG LargeGlyph(int code) {
    // Digits 1 to 9 run downwards, so 5 is 8016 - 5 = 8011. Zero needs its own line because the
    // formula would give 8016, which is the small blank.
    if (code == B) return 8006;
    if (code == 0) return 8030;
    return 8016 - code;
}
// Besides B and Z this takes only 1 to 9: 7 is 8026 - 7 = 8019. A plain 0 would give 8026, which
// is not the lit zero, so the tables below write a zero as Z.
ULONG SmallGlyph(int code) {
    if (code == B) return 8016;
    if (code == Z) return 8029;
    return 8026 - code;
}
constexpr ULONG kColonLit = 8003;
constexpr ULONG kColonUnlit = 8004;

// pnt is the lower left corner of the glyph; the size comes from the bitmap itself.
struct Spot {
    POINTL pnt;
    ULONG idBitmap;
};

// The canvas is 313 by 62, the size info_zone_test.cpp gives the display, so glyph places have the
// same coordinates in both files. A failed ASSERT in SetUp keeps the test body from running.
class Rendering : public ::testing::Test {
protected:
    void SetUp() override {
        m_hwndHost = tdtest::CreateHost(320, 70);
        m_hwndCanvas = tdtest::CreateCanvas(m_hwndHost, 0, 0, 313, 62);
        ASSERT_NE(m_hwndCanvas, NULLHANDLE);
        tdtest::Settle();
        HPS hps = WinGetPS(m_hwndCanvas);
        LoadGlyphs(hps, &m_glyphs);
        WinReleasePS(hps);
    }
    void TearDown() override { WinDestroyWindow(m_hwndHost); }

    // Fills the canvas with a marker colour, draws, and checks that the spots
    // show their bitmaps and that nothing outside them changed.
    void Expect(const std::function<void(HPS)>& draw, const std::vector<Spot>& spots) {
        // The marker goes on before the first picture is taken, so the two pictures differ only by
        // what draw did. A glyph that is not drawn leaves pink in its place and fails ShowsAt.
        tdtest::Fill(m_hwndCanvas, CLR_PINK);
        const Image before = tdtest::Grab(m_hwndCanvas);
        HPS hps = WinGetPS(m_hwndCanvas);
        draw(hps);
        WinReleasePS(hps);
        const Image after = tdtest::Grab(m_hwndCanvas);
        std::vector<RECTL> drawn;
        for (const Spot& spot : spots) {
            const Image bmp = tdtest::ResourceImage(spot.idBitmap);
            EXPECT_TRUE(tdtest::ShowsAt(after, bmp, spot.pnt.x, spot.pnt.y)) << "bitmap " << spot.idBitmap;
            drawn.push_back({spot.pnt.x, spot.pnt.y, spot.pnt.x + bmp.cx, spot.pnt.y + bmp.cy});
        }
        EXPECT_TRUE(tdtest::SameOutside(before, after, drawn));
    }

    tdtest::Watchdog m_watchdog;
    HWND m_hwndHost = NULLHANDLE;
    HWND m_hwndCanvas = NULLHANDLE;
    // Zeroed first, so that a handle LoadGlyphs does not set reads as NULLHANDLE; the check of
    // small slot 10 rests on this.
    GLYPHS m_glyphs = {};
};

// The expectations compare pictures, so they only mean something when the
// glyphs of one set differ from each other.
TEST_F(Rendering, GlyphsOfOneSetAreDistinct) {
    // The large row holds 0, then 1 to 9, then the blank; the small row the blank, then 1 to 9,
    // then the lit zero.
    const std::vector<std::vector<ULONG>> sets = {
        {8030, 8015, 8014, 8013, 8012, 8011, 8010, 8009, 8008, 8007, 8006},
        {8016, 8025, 8024, 8023, 8022, 8021, 8020, 8019, 8018, 8017, 8029},
        {kColonLit, kColonUnlit},
        {8027, 8028, 8031, 8032},
    };
    for (const auto& set : sets) {
        for (size_t i = 0; i < set.size(); ++i) {
            for (size_t j = i + 1; j < set.size(); ++j) {
                EXPECT_NE(tdtest::ResourceImage(set[i]).pixels, tdtest::ResourceImage(set[j]).pixels)
                    << set[i] << " and " << set[j];
            }
        }
    }
}

TEST_F(Rendering, LoadGlyphsFillsEveryHandleButTheUnusedSmallSlot) {
    for (int i = 0; i <= 10; ++i) EXPECT_NE(m_glyphs.hbmpNumber[i], NULLHANDLE) << "large " << i;
    for (int i = 0; i <= 9; ++i) EXPECT_NE(m_glyphs.hbmpSNumber[i], NULLHANDLE) << "small " << i;
    EXPECT_EQ(m_glyphs.hbmpSNumber[10], NULLHANDLE);
    for (HBITMAP hbm : {m_glyphs.hbmpSNumB0, m_glyphs.hbmpColon, m_glyphs.hbmpDColon, m_glyphs.hbmpQueSlash,
                        m_glyphs.hbmpPlaying, m_glyphs.hbmpStopped, m_glyphs.hbmpBlank, m_glyphs.hbmpPaused}) {
        EXPECT_NE(hbm, NULLHANDLE);
    }
}

TEST_F(Rendering, DrawTimeShowsMinutesAndSeconds) {
    struct Case {
        LONG seconds;
        int min10, min01, sec10, sec01;
    };
    // 599 is 9 * 60 + 59, so the tens of minutes are blank and the rest reads 9:59; 5999 is 99 *
    // 60 + 59, the last time that fits. Only the tens of minutes go blank for a zero, while a
    // negative time blanks all four places.
    const Case cases[] = {
        {0, B, 0, 0, 0},
        {59, B, 0, 5, 9},
        {61, B, 1, 0, 1},
        {599, B, 9, 5, 9},
        {600, 1, 0, 0, 0},
        {5999, 9, 9, 5, 9},
        {-1, B, B, B, B},
        {-2, B, B, B, B},
        {-3, B, B, B, B},
        {std::numeric_limits<LONG>::min(), B, B, B, B},
        // Beyond what two minute digits hold: the largest time they show.
        {6000, 9, 9, 5, 9},
        {360000, 9, 9, 5, 9},
        {std::numeric_limits<LONG>::max(), 9, 9, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << c.seconds);
        // The places from 258 to 267 are left out on purpose: DrawTime must not touch the colon,
        // and Expect fails if it does.
        Expect([&](HPS hps) { DrawTime(hps, c.seconds, m_glyphs.hbmpNumber); },
               {{{216, 3}, LargeGlyph(c.min10)},
                {{237, 3}, LargeGlyph(c.min01)},
                {{268, 3}, LargeGlyph(c.sec10)},
                {{289, 3}, LargeGlyph(c.sec01)}});
    }
}

TEST_F(Rendering, ColonIsLitForEvenSeconds) {
    // Negative odd values are here because -3 % 2 is -1 in C++, so a parity test against 1 would
    // take them for even.
    const std::pair<LONG, ULONG> cases[] = {{0, kColonLit},     {2, kColonLit},    {-2, kColonLit},
                                            {1, kColonUnlit},   {-1, kColonUnlit}, {-3, kColonUnlit},
                                            {5999, kColonUnlit}};
    for (const auto& [seconds, idColon] : cases) {
        SCOPED_TRACE(testing::Message() << "seconds " << seconds);
        Expect([&](HPS hps) { DrawColon(hps, seconds, &m_glyphs); }, {{{258, 3}, idColon}});
    }
}

TEST_F(Rendering, PositionStandsRightAlignedAgainstTheSlash) {
    struct Case {
        SHORT value;
        int tens, ones;
    };
    // A single digit stands in the right place, at 172, next to the slash at 182: 7 gives blank
    // and 7. Zero counts as nothing to show, not as a digit.
    const Case cases[] = {
        {7, B, 7},
        {10, 1, Z},
        {20, 2, Z},
        {0, B, B},
        {99, 9, 9},
        {45, 4, 5},
        // Beyond two digits: 99; below zero: blanks.
        {100, 9, 9},
        {32767, 9, 9},
        {-1, B, B},
        {-32768, B, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.value);
        Expect([&](HPS hps) { DrawQueCur(hps, c.value, &m_glyphs); },
               {{{162, 3}, SmallGlyph(c.tens)}, {{172, 3}, SmallGlyph(c.ones)}});
    }
}

TEST_F(Rendering, LengthStandsLeftAlignedAgainstTheSlash) {
    struct Case {
        SHORT value;
        int first, second;
    };
    // The mirror image of the position: a single digit takes the left place, at 192, so 7 gives 7
    // and blank, and 31 fills both places.
    const Case cases[] = {
        {7, 7, B},  {10, 1, Z},  {99, 9, 9},    {0, B, B},  {20, 2, Z},
        {31, 3, 1}, {100, 9, 9}, {32767, 9, 9}, {-1, B, B}, {-32768, B, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.value);
        Expect([&](HPS hps) { DrawQueTot(hps, c.value, &m_glyphs); },
               {{{192, 3}, SmallGlyph(c.first)}, {{202, 3}, SmallGlyph(c.second)}});
    }
}

}  // namespace
