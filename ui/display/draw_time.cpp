/*
 * Turns the play time and the queue counters into rows of glyph bitmaps at fixed points.
 * LoadGlyphs has to fill the caller's GLYPHS before the draw functions use it; they keep no state
 * of their own between calls. Each number is drawn with all its digit positions, blanks included,
 * so a short value covers the digits a longer one left behind. Negative numbers blank their
 * digits, while the colon depends only on whether the seconds are even.
 */
#include "ui/display/draw_time.h"

#include "resources/Tunedeck.h"

namespace {

// Glyph points in display pixels from its lower left corner.
const POINTL pntTimeMin10 = {216, 3};
const POINTL pntTimeMin01 = {237, 3};
const POINTL pntTimeColon = {258, 3};
const POINTL pntTimeSec10 = {268, 3};
const POINTL pntTimeSec01 = {289, 3};
// Small digits stand 10 pixels apart; the gap between 172 and 192 is where the display puts the
// slash, at 182.
const POINTL pntQueCur10 = {162, 3};
const POINTL pntQueCur01 = {172, 3};
const POINTL pntQueTot10 = {192, 3};
const POINTL pntQueTot01 = {202, 3};

// The display has two digits for minutes and two for each count; larger
// values show the largest they can hold rather than index past a table.
constexpr LONG MAX_SECONDS = 99 * 60 + 59;
constexpr SHORT MAX_COUNT = 99;

void DrawGlyph(HPS hps, HBITMAP hbmp, const POINTL& pnt) {
    WinDrawBitmap(hps, hbmp, nullptr, &pnt, 0, 0, DBM_NORMAL);
}

HBITMAP Load(HPS hps, ULONG idBitmap) { return GpiLoadBitmap(hps, NULLHANDLE, idBitmap, 0, 0); }

}  // namespace

void LoadGlyphs(HPS hps, GLYPHS* pGlyphs) {
    pGlyphs->hbmpNumber[0] = Load(hps, BMP_LARGE_0);
    pGlyphs->hbmpSNumber[SMALL_BLANK] = Load(hps, BMP_SMALL_BLANK);
    for (ULONG d = 1; d <= 9; ++d) {
        // The digits' resource ids run downwards: d = 1 loads BMP_LARGE_1 itself and d = 9 loads
        // BMP_LARGE_1 - 8. The zeros lie outside this formula and are loaded by name.
        pGlyphs->hbmpNumber[d] = Load(hps, BMP_LARGE_1 + 1 - d);
        pGlyphs->hbmpSNumber[d] = Load(hps, BMP_SMALL_1 + 1 - d);
    }
    pGlyphs->hbmpNumber[LARGE_BLANK] = Load(hps, BMP_LARGE_BLANK);
    pGlyphs->hbmpSNumber[10] = NULLHANDLE;
    pGlyphs->hbmpSNumB0 = Load(hps, BMP_SMALL_0);
    pGlyphs->hbmpColon = Load(hps, BMP_COLON);
    pGlyphs->hbmpDColon = Load(hps, BMP_COLON_DIM);
    pGlyphs->hbmpQueSlash = Load(hps, BMP_QUE_SLASH);
    pGlyphs->hbmpPlaying = Load(hps, BMP_PLAYING);
    pGlyphs->hbmpStopped = Load(hps, BMP_STOPPED);
    pGlyphs->hbmpBlank = Load(hps, BMP_STATUS_BLANK);
    pGlyphs->hbmpPaused = Load(hps, BMP_PAUSED);
}

void DrawTime(HPS hps, LONG seconds, const HBITMAP hbmpNumber[11]) {
    if (seconds < 0) {
        DrawGlyph(hps, hbmpNumber[LARGE_BLANK], pntTimeMin01);
        DrawGlyph(hps, hbmpNumber[LARGE_BLANK], pntTimeMin10);
        DrawGlyph(hps, hbmpNumber[LARGE_BLANK], pntTimeSec01);
        DrawGlyph(hps, hbmpNumber[LARGE_BLANK], pntTimeSec10);
        return;
    }
    if (seconds > MAX_SECONDS) seconds = MAX_SECONDS;
    const LONG Min = seconds / 60;
    const LONG Sec = seconds % 60;
    // Only the tens of minutes lose a leading zero: 65 seconds gives blank, 1, 0, 5, and 5999
    // gives 9, 9, 5, 9.
    DrawGlyph(hps, Min / 10 == 0 ? hbmpNumber[LARGE_BLANK] : hbmpNumber[Min / 10], pntTimeMin10);
    DrawGlyph(hps, hbmpNumber[Min % 10], pntTimeMin01);
    DrawGlyph(hps, hbmpNumber[Sec / 10], pntTimeSec10);
    DrawGlyph(hps, hbmpNumber[Sec % 10], pntTimeSec01);
}

void DrawColon(HPS hps, LONG seconds, const GLYPHS* pGlyphs) {
    // The remainder keeps the dividend's sign: -2 is even, -1 and -3 odd.
    DrawGlyph(hps, seconds % 2 == 0 ? pGlyphs->hbmpColon : pGlyphs->hbmpDColon, pntTimeColon);
}

void DrawQueCur(HPS hps, SHORT sValue, const GLYPHS* pGlyphs) {
    if (sValue < 0) {
        DrawGlyph(hps, pGlyphs->hbmpSNumber[SMALL_BLANK], pntQueCur10);
        DrawGlyph(hps, pGlyphs->hbmpSNumber[SMALL_BLANK], pntQueCur01);
        return;
    }
    if (sValue > MAX_COUNT) sValue = MAX_COUNT;
    DrawGlyph(hps, pGlyphs->hbmpSNumber[sValue / 10], pntQueCur10);
    // Index 0 of the small digits is the blank, so a real zero needs hbmpSNumB0. 20 draws 2 and
    // the lit zero, 7 draws blank and 7, and 0 fails the test for 10 and leaves both places blank.
    DrawGlyph(hps, sValue >= 10 && sValue % 10 == 0 ? pGlyphs->hbmpSNumB0 : pGlyphs->hbmpSNumber[sValue % 10],
              pntQueCur01);
}

void DrawQueTot(HPS hps, SHORT sValue, const GLYPHS* pGlyphs) {
    if (sValue < 0) {
        DrawGlyph(hps, pGlyphs->hbmpSNumber[SMALL_BLANK], pntQueTot01);
        DrawGlyph(hps, pGlyphs->hbmpSNumber[SMALL_BLANK], pntQueTot10);
        return;
    }
    if (sValue > MAX_COUNT) sValue = MAX_COUNT;
    if (sValue < 10) {
        // A one-digit length sits right after the slash.
        DrawGlyph(hps, pGlyphs->hbmpSNumber[SMALL_BLANK], pntQueTot01);
        // The digit takes the tens place, so 7 shows as 7 and a blank; 0 picks the blank glyph and
        // shows nothing.
        DrawGlyph(hps, pGlyphs->hbmpSNumber[sValue], pntQueTot10);
        return;
    }
    // Values below 10 have returned already, so a remainder of 0 here is a real zero, as in 40.
    DrawGlyph(hps, sValue % 10 == 0 ? pGlyphs->hbmpSNumB0 : pGlyphs->hbmpSNumber[sValue % 10], pntQueTot01);
    DrawGlyph(hps, pGlyphs->hbmpSNumber[sValue / 10], pntQueTot10);
}
