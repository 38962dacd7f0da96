// Where the main window goes at start-up, for the screens a user may have.
#include "ui/main/placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Placement, TheWholeWindowShowsMovedTheLeastDistance) {
    // A 1024 x 768 screen with a 40-pixel panel at the bottom, and a second
    // 800 x 600 screen to its right.
    const RECTL primary{0, 40, 1024, 768};
    const RECTL second{1024, 0, 1824, 600};
    const struct {
        const char* situation;
        POINTL saved;
        std::vector<RECTL> areas;
        POINTL placed;
    } cases[] = {
        {"fits where it was saved", {100, 200}, {primary}, {100, 200}},
        {"first start: the lower left corner, above the panel", {0, 0}, {primary}, {0, 40}},
        {"off the right edge", {900, 300}, {primary}, {1024 - 326, 300}},
        {"above the top", {50, 700}, {primary}, {50, 768 - 110}},
        {"saved on a larger screen, far off", {2500, 1400}, {primary}, {1024 - 326, 768 - 110}},
        {"left of the screen", {-200, 100}, {primary}, {0, 100}},
        {"on the second screen", {1200, 100}, {primary, second}, {1200, 100}},
        {"across both screens: the nearer fit", {900, 100}, {primary, second}, {1024, 100}},
        {"the second screen is gone", {1200, 100}, {primary}, {1024 - 326, 100}},
        {"no screen known: as saved", {5000, 5000}, {}, {5000, 5000}},
        {"a screen smaller than the window: its corner", {300, 300}, {RECTL{0, 0, 200, 100}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const POINTL placed =
            FitInWorkArea(c.saved.x, c.saved.y, 326, 110, c.areas.data(), static_cast<ULONG>(c.areas.size()));
        EXPECT_EQ(placed.x, c.placed.x);
        EXPECT_EQ(placed.y, c.placed.y);
    }
}

}  // namespace
