/*
 * Makes a desktop look dark to the toolkit through a colour scheme file and three environment
 * variables, and counts the pixels of a grabbed image that come close to a colour. The scheme is
 * written and flushed before any variable is set, so a failed write leaves the environment as it
 * was. The colours shared with the header are what a test can then look for in the pixels.
 */
#include "tests/support/dark_theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tdtest {

namespace {

// Decimal "r,g,b" as the scheme file wants it: 0x31363B gives "49,54,59". The red part is not
// masked, so rgb must have nothing above its low 24 bits.
std::string KdeColour(uint32_t rgb) {
    return std::to_string(rgb >> 16) + "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF);
}

// A later call in the same process finds the variable as it wants it and
// leaves the environment alone: the toolkit's threads read it by then.
void SetUnlessSo(const char* name, const char* value) {
    const char* current = std::getenv(name);
    if (!current || std::strcmp(current, value) != 0) setenv(name, value, 1);
}

}  // namespace

void UseDarkDesktopTheme() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(pszConfig, nullptr);
    std::ofstream scheme(std::string(pszConfig) + "/kdeglobals");
    scheme << "[Colors:Button]\nBackgroundNormal=" << KdeColour(kDarkButton) << "\nForegroundNormal=252,252,252\n"
           << "[Colors:Window]\nBackgroundNormal=42,46,50\nForegroundNormal=" << KdeColour(kDarkWindowText) << "\n"
           << "[Colors:View]\nBackgroundNormal=" << KdeColour(kDarkBase) << "\nForegroundNormal=" << KdeColour(kDarkText)
           << "\n"
           << "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n";
    ASSERT_TRUE(scheme.flush());
    SetUnlessSo("KDE_SESSION_VERSION", "5");
    SetUnlessSo("QT_QPA_PLATFORMTHEME", "kde");
    SetUnlessSo("QT_STYLE_OVERRIDE", "Fusion");
}

int CountNear(const std::vector<uint32_t>& pixels, uint32_t rgb) {
    // Allowed difference for each channel by itself, bounds included; alpha is not compared. For
    // 0xFFE680 the blue 128 accepts 80 to 176, and the red 255 accepts 207 and up.
    constexpr int kTolerance = 48;
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [rgb](uint32_t argb) {
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((argb >> shift) & 0xFF);
            const int b = static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(a - b) > kTolerance) return false;
        }
        return true;
    }));
}

}  // namespace tdtest
