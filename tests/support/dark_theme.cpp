/*
 * Writes a KDE colour scheme into the folder that XDG_CONFIG_HOME names, points Qt at it through
 * environment variables, and counts the pixels that come near a given colour.
 */
#include "tests/support/dark_theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tdtest {

namespace {

// KDE's decimal form: 0x31363B becomes "49,54,59". Red is not masked, so rgb must be empty above
// bit 23.
std::string KdeColour(uint32_t rgb) {
    return std::to_string(rgb >> 16) + "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF);
}

}  // namespace

void UseDarkDesktopTheme() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    // A failed ASSERT leaves this function only; the caller runs on.
    ASSERT_NE(pszConfig, nullptr);
    std::ofstream scheme(std::string(pszConfig) + "/kdeglobals");
    scheme << "[Colors:Button]\nBackgroundNormal=" << KdeColour(kDarkButton) << "\nForegroundNormal=252,252,252\n"
           << "[Colors:Window]\nBackgroundNormal=42,46,50\nForegroundNormal=" << KdeColour(kDarkWindowText) << "\n"
           << "[Colors:View]\nBackgroundNormal=" << KdeColour(kDarkBase) << "\nForegroundNormal=" << KdeColour(kDarkText)
           << "\n"
           << "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n";
    ASSERT_TRUE(scheme.flush());
    setenv("KDE_SESSION_VERSION", "5", 1);
    setenv("QT_QPA_PLATFORMTHEME", "kde", 1);
    setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
}

// Compares red, green and blue one by one and ignores alpha. The bound is inclusive: for 0xFCFCFC
// each channel must be 204 or more.
int CountNear(const std::vector<uint32_t>& pixels, uint32_t rgb) {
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
