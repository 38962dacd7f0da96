/*
 * Writes 0xAARRGGBB pixels as an 8-bit RGBA PNG through libpng, one converted row at a time.
 */
#include "tests/support/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace tdtest {

bool WritePng(const std::string& path, const uint32_t* pixels, long cx, long cy) {
    if (cx <= 0 || cy <= 0) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // Made before setjmp, so that a jump back from libpng does not skip its destructor.
    std::vector<png_byte> row(static_cast<size_t>(cx) * 4);
    // A libpng error jumps back here with a nonzero value; the block is then passed over and
    // written stays false.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(cx), static_cast<png_uint_32>(cy), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // PNG stores the top row first, which is the last one in pixels.
        for (long y = cy - 1; y >= 0; --y) {
            for (long x = 0; x < cx; ++x) {
                const uint32_t p = pixels[y * cx + x];
                png_byte* out = &row[static_cast<size_t>(x) * 4];
                // 0x80FF0000 becomes the bytes FF 00 00 80.
                out[0] = static_cast<png_byte>(p >> 16);
                out[1] = static_cast<png_byte>(p >> 8);
                out[2] = static_cast<png_byte>(p);
                out[3] = static_cast<png_byte>(p >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that it runs even after an error; it also reports a failed final
    // flush.
    return std::fclose(file) == 0 && written;
}

}  // namespace tdtest
