// Writing a window's image as a PNG file, for a person to look at what a
// test saw.
#pragma once

#include <cstdint>
#include <string>

namespace tdtest {

// pixels: cx * cy values 0xAARRGGBB, row 0 at the bottom (as the window
// system's grabs give them). Returns whether the file was written.
bool WritePng(const std::string& path, const uint32_t* pixels, long cx, long cy);

}  // namespace tdtest
