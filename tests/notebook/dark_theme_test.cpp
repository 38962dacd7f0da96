// The settings pages under a dark desktop theme on a real X server: text that
// lies on the pages' fixed light grey keeps a dark colour of its own instead
// of the theme's light one, so that it stays readable; what the theme paints
// whole (entry fields) stays the theme's.
#include <gtest/gtest.h>

#include <vector>

#include "resources/Tunedeck.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/dark_theme.h"

using namespace nbtest;

namespace {

// How many pixels of the control's image are near rgb. A control may show
// taller than its rectangle (a group box's title reaches above it, an entry
// field grows to its font): the grab takes only the size it shows at.
int CountNear(int page, ULONG id, ULONG rgb) {
    constexpr LONG kMostGrowth = 64;
    SWP swp{};
    WinQueryWindowPos(Ctl(page, id), &swp);
    std::vector<ULONG> pixels;
    for (LONG cy = swp.cy; cy <= swp.cy + kMostGrowth; ++cy) {
        pixels.resize(static_cast<size_t>(swp.cx) * static_cast<size_t>(cy));
        if (PlatTestGrabWindow(Ctl(page, id), pixels.data(), swp.cx, cy)) return tdtest::CountNear(pixels, rgb);
    }
    ADD_FAILURE() << "control " << id << " shows at a size of its own";
    return 0;
}

struct TextOnPage {
    const char* what;
    int page;
    ULONG id;
    ULONG rgbText;  // the colour it is drawn in
};

const TextOnPage aTexts[] = {
    {"a group box's title", PAGE_GENERAL, GB_QUEUING, 0x000000},
    {"a radio button's text", PAGE_GENERAL, RB_APPEND, 0x000000},
    {"a check box's text", PAGE_GENERAL, CB_AUTOPLAY, 0x000000},
    {"a static text", PAGE_PLAYERS, ST_PARAMETERS, 0x000000},
    {"a static text in a font of its own", PAGE_ABOUT, ST_ABOUT_BY, 0x000000},
    {"a static text in a colour of its own", PAGE_ABOUT, ST_ABOUT_TITLE, 0xC81E1E},
};

TEST(NotebookDarkTheme, TextOnThePagesKeepsItsOwnColour) {
    tdtest::UseDarkDesktopTheme();
    InitWindowSystem();
    LoadProfile([](HINI) {});
    std::vector<Step> steps;
    for (const Step& step : TurnTo(PAGE_GENERAL)) steps.push_back(step);
    steps.push_back(Do("the theme is dark", [] {
        EXPECT_GT(CountNear(PAGE_GENERAL, EF_MIXER, tdtest::kDarkBase), 0)
            << "the entry field does not show the dark theme's base colour: the theme did not load";
    }));
    for (const TextOnPage& text : aTexts) {
        for (const Step& step : TurnTo(text.page)) steps.push_back(step);
        steps.push_back(Do(text.what, [&text] {
            EXPECT_EQ(CountNear(text.page, text.id, tdtest::kDarkWindowText), 0)
                << text.what << " is drawn in the theme's light text colour on the light grey page";
            EXPECT_GT(CountNear(text.page, text.id, text.rgbText), 0)
                << text.what << " is not drawn in its colour";
        }));
    }
    for (const Step& step : CloseWithEscape()) steps.push_back(step);
    RunNotebook(steps);
}

// Under the dark theme the radio buttons' discs and the check boxes' boxes
// stay legible on the light grey page: a ring that shows against it, a light
// inside, and a dark dot or mark that tells the chosen one.
TEST(NotebookDarkTheme, RadioButtonsAndCheckBoxesStayLegible) {
    tdtest::UseDarkDesktopTheme();
    InitWindowSystem();
    LoadProfile([](HINI hini) {
        WriteULong(hini, "Tunedeck", "NewAction", 1);
        WriteULong(hini, "Tunedeck", "AutoPlay", 0);
        WriteULong(hini, "Tunedeck", "ConfirmDel", 1);
    });
    RunNotebook(Steps({TurnTo(PAGE_GENERAL), ExpectLegibleIndicators(), CloseWithEscape()}));
}

}  // namespace
