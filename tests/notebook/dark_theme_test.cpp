// The settings pages under a dark desktop theme on a real X server: text that
// lies on the pages' fixed light grey keeps a dark colour of its own instead
// of the theme's light one, so that it stays readable; what the theme paints
// whole (entry fields) stays the theme's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/Tunedeck.h"
#include "tests/notebook/notebook_harness.h"

using namespace nbtest;

namespace {

// A dark colour scheme as the KDE desktop writes it, which the toolkit's
// desktop theme for KDE reads. Its window text is a light yellow that
// nothing else draws, so that it is not taken for a white frame line.
constexpr ULONG rgbThemeWindowText = 0xFFE680;
constexpr ULONG rgbThemeBase = 0x3C285A;
constexpr char kDarkScheme[] =
    "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=252,252,252\n"
    "[Colors:Window]\nBackgroundNormal=42,46,50\nForegroundNormal=255,230,128\n"
    "[Colors:View]\nBackgroundNormal=60,40,90\nForegroundNormal=252,252,252\n"
    "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n";

// Before the toolkit starts: the desktop's theme is this dark scheme.
void UseDarkDesktopTheme() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(pszConfig, nullptr);
    std::ofstream(std::string(pszConfig) + "/kdeglobals") << kDarkScheme;
    setenv("KDE_SESSION_VERSION", "5", 1);
    setenv("QT_QPA_PLATFORMTHEME", "kde", 1);
    setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
}

bool Near(ULONG argb, ULONG rgb) {
    constexpr int kTolerance = 48;
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > kTolerance) return false;
    }
    return true;
}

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
        if (PlatTestGrabWindow(Ctl(page, id), pixels.data(), swp.cx, cy)) {
            return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [rgb](ULONG argb) { return Near(argb, rgb); }));
        }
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
    UseDarkDesktopTheme();
    InitWindowSystem();
    LoadProfile([](HINI) {});
    std::vector<Step> steps;
    for (const Step& step : TurnTo(PAGE_GENERAL)) steps.push_back(step);
    steps.push_back(Do("the theme is dark", [] {
        EXPECT_GT(CountNear(PAGE_GENERAL, EF_MIXER, rgbThemeBase), 0)
            << "the entry field does not show the dark theme's base colour: the theme did not load";
    }));
    for (const TextOnPage& text : aTexts) {
        for (const Step& step : TurnTo(text.page)) steps.push_back(step);
        steps.push_back(Do(text.what, [&text] {
            EXPECT_EQ(CountNear(text.page, text.id, rgbThemeWindowText), 0)
                << text.what << " is drawn in the theme's light text colour on the light grey page";
            EXPECT_GT(CountNear(text.page, text.id, text.rgbText), 0)
                << text.what << " is not drawn in its colour";
        }));
    }
    for (const Step& step : CloseWithEscape()) steps.push_back(step);
    RunNotebook(steps);
}

}  // namespace
