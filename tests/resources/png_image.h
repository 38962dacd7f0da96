// A strict reader of the PNG files built into the program, enough to look at
// their headers and pixels: non-interlaced, palette (1 to 8 bits), RGB and
// RGBA (8 bits). Every chunk's CRC is checked and the file must end with
// IEND, so a damaged or cut embedding fails to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tdtest {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;      // 2 RGB, 3 palette, 6 RGBA
    size_t paletteEntries = 0;   // PLTE length / 3; 0 without a palette
    std::vector<Rgba> pixels;    // rows from the top, left to right

    const Rgba& at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// Reads data into image; on failure returns false with the reason in error.
bool ReadPng(const uint8_t* data, size_t size, PngImage& image, std::string& error);

}  // namespace tdtest
