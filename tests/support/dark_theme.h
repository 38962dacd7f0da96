// A dark desktop theme for tests of how windows look, and a look at the
// colours of a window's pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace tdtest {

// The dark colour scheme's colours (0xRRGGBB). Its window text is a light
// yellow that nothing else draws, so that it is not taken for a white frame
// line; its base (entry fields, list boxes) and their text differ from
// every fixed colour of the program.
constexpr uint32_t kDarkWindowText = 0xFFE680;
constexpr uint32_t kDarkButton = 0x31363B;
constexpr uint32_t kDarkBase = 0x3C285A;
constexpr uint32_t kDarkText = 0xFCFCFC;

// Call before the toolkit starts, in a test on an X server: the desktop's
// theme is then the dark scheme, as the KDE desktop writes it into the
// test's configuration folder and the toolkit's theme for KDE reads it, with
// the Fusion style. Called again once the toolkit runs, it writes the scheme
// and changes nothing in the environment.
void UseDarkDesktopTheme();

// How many pixels (0xAARRGGBB) are near rgb, as text and its smoothed edges
// are.
int CountNear(const std::vector<uint32_t>& pixels, uint32_t rgb);

}  // namespace tdtest
