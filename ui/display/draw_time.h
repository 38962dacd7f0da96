// Drawing the play time, the time colon and the two queue counters from
// the display's glyph bitmaps at their fixed points.
#pragma once

#include "platform/platform.h"

// Large digits: index 0 to 9 the digits, 10 the blank.
#define LARGE_BLANK 10
// Small digits: index 0 the blank, 1 to 9 the digits; slot 10 stays null.
// The lit small zero is a glyph of its own.
#define SMALL_BLANK 0

// The glyph set, loaded once when the display is created.
struct GLYPHS {
    HBITMAP hbmpNumber[11];
    HBITMAP hbmpSNumber[11];
    HBITMAP hbmpSNumB0;
    HBITMAP hbmpColon;
    HBITMAP hbmpDColon;
    HBITMAP hbmpQueSlash;
    HBITMAP hbmpPlaying;
    HBITMAP hbmpStopped;
    HBITMAP hbmpBlank;
    HBITMAP hbmpPaused;
};

// Loads every glyph of the set from the program's resources.
void LoadGlyphs(HPS hps, GLYPHS* pGlyphs);

// Draws the four time digits for seconds (blanks when negative).
void DrawTime(HPS hps, LONG seconds, const HBITMAP hbmpNumber[11]);
// Draws the lit colon for an even seconds value, the unlit one for odd.
void DrawColon(HPS hps, LONG seconds, const GLYPHS* pGlyphs);
// Draws the queue position, right-aligned against the slash.
void DrawQueCur(HPS hps, SHORT sValue, const GLYPHS* pGlyphs);
// Draws the queue length, left-aligned against the slash.
void DrawQueTot(HPS hps, SHORT sValue, const GLYPHS* pGlyphs);
