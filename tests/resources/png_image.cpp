/*
 * Turns an encoded PNG in memory into RGBA pixels, or stops at the first thing it does not accept
 * and names it in an error string. ReadPng first walks the chunks, checking lengths and CRCs while
 * it gathers the header, the palette, the transparency and the compressed data. Only when the end
 * chunk has been seen does it check the format and size, inflate the data in one call, let
 * Unfilter restore the bytes row by row and expand them into pixels. The header must come first
 * because later chunks are read according to its colour type.
 */
#include "tests/resources/png_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace tdtest {

namespace {

// Reads the most significant byte first, so 00 00 01 00 gives 256. The caller makes sure that four
// bytes are there.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Returns the neighbour closest to a + b - c; on a tie a wins over b, and b over c, an order the
// encoder relies on too. With a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5
// and 0, and c is returned.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    // The estimate needs an int: it runs from -255 to 510 and would wrap in a byte.
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the per-row filters in place; raw holds rows of 1 + rowBytes bytes.
bool Unfilter(std::vector<uint8_t>& raw, size_t rows, size_t rowBytes, size_t pixelBytes, std::string& error) {
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* row = &raw[y * (rowBytes + 1)];
        // Rows are restored from the top down, so the row above already holds final bytes when
        // this one is predicted from it.
        const uint8_t* above = y > 0 ? row - (rowBytes + 1) : nullptr;
        uint8_t filter = row[0];
        uint8_t* line = row + 1;
        const uint8_t* prior = above ? above + 1 : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours outside the image count as zero. The distance is a whole pixel, so red is
            // predicted from red; below 8 bits a pixel it is one byte.
            uint8_t left = i >= pixelBytes ? line[i - pixelBytes] : 0;
            uint8_t up = prior ? prior[i] : 0;
            uint8_t upLeft = prior && i >= pixelBytes ? prior[i - pixelBytes] : 0;
            switch (filter) {
            case 0: break;
            case 1: line[i] = uint8_t(line[i] + left); break;
            case 2: line[i] = uint8_t(line[i] + up); break;
            // The sum is an int before it is halved: 200 and 100 give 150, not the 22 of a sum cut
            // to a byte.
            case 3: line[i] = uint8_t(line[i] + (left + up) / 2); break;
            case 4: line[i] = uint8_t(line[i] + Paeth(left, up, upLeft)); break;
            default: error = "unknown row filter " + std::to_string(filter); return false;
            }
        }
    }
    return true;
}

}  // namespace

bool ReadPng(const uint8_t* data, size_t size, PngImage& image, std::string& error) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    image = PngImage{};
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0) {
        error = "no PNG signature";
        return false;
    }

    std::vector<Rgba> palette;
    std::vector<uint8_t> compressed;
    bool haveHeader = false, ended = false, haveKey = false;
    uint16_t key[3] = {};
    for (size_t pos = sizeof signature; pos < size;) {
        if (ended) {
            error = "data after IEND";
            return false;
        }
        // A chunk takes 12 bytes besides its body: length, type and CRC. Testing for those 12
        // first keeps the second subtraction from wrapping below zero.
        if (size - pos < 12 || BigEndian32(data + pos) > size - pos - 12) {
            error = "cut chunk";
            return false;
        }
        uint32_t length = BigEndian32(data + pos);
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        std::string name(reinterpret_cast<const char*>(type), 4);
        // The CRC covers the type and the body but not the length field, hence length + 4 bytes
        // starting at the type.
        if (crc32(0, type, length + 4) != BigEndian32(body + length)) {
            error = "bad CRC in " + name;
            return false;
        }
        if (!haveHeader && name != "IHDR") {
            error = "first chunk is " + name;
            return false;
        }
        if (name == "IHDR") {
            if (length != 13) {
                error = "IHDR of " + std::to_string(length) + " bytes";
                return false;
            }
            image.width = BigEndian32(body);
            image.height = BigEndian32(body + 4);
            image.bitDepth = body[8];
            image.colourType = body[9];
            if (body[10] != 0 || body[11] != 0 || body[12] != 0) {
                error = "compression, filter method or interlacing not the plain kind";
                return false;
            }
            haveHeader = true;
        } else if (name == "PLTE") {
            if (length % 3 != 0 || length > 768) {
                error = "PLTE of " + std::to_string(length) + " bytes";
                return false;
            }
            for (uint32_t i = 0; i < length; i += 3) palette.push_back({body[i], body[i + 1], body[i + 2], 255});
            image.paletteEntries = palette.size();
        } else if (name == "tRNS") {
            // Alpha values go into palette entries already read, so a tRNS with content that comes
            // before PLTE fails as too long.
            if (image.colourType == 3) {
                if (length > palette.size()) {
                    error = "tRNS longer than the palette";
                    return false;
                }
                for (uint32_t i = 0; i < length; ++i) palette[i].a = body[i];
            } else if (image.colourType == 2 && length == 6) {
                for (int c = 0; c < 3; ++c) key[c] = uint16_t(body[2 * c] << 8 | body[2 * c + 1]);
                haveKey = true;
            } else {
                error = "tRNS that does not fit the colour type";
                return false;
            }
        } else if (name == "IDAT") {
            // The IDAT bodies are pieces of a single zlib stream, cut at arbitrary places; they
            // can be inflated only once joined.
            compressed.insert(compressed.end(), body, body + length);
        } else if (name == "IEND") {
            ended = true;
        }
        pos += 12 + size_t(length);
    }
    if (!ended) {
        error = "no IEND";
        return false;
    }

    size_t channels = 0;
    if (image.colourType == 3 && (image.bitDepth == 1 || image.bitDepth == 2 || image.bitDepth == 4 ||
                                  image.bitDepth == 8)) {
        channels = 1;
        if (palette.empty()) {
            error = "palette image without PLTE";
            return false;
        }
    } else if (image.colourType == 2 && image.bitDepth == 8) {
        channels = 3;
    } else if (image.colourType == 6 && image.bitDepth == 8) {
        channels = 4;
    } else {
        error = "colour type " + std::to_string(image.colourType) + " at " + std::to_string(image.bitDepth) +
                " bits is not read here";
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        error = "size out of range";
        return false;
    }

    size_t bitsPerPixel = channels * image.bitDepth;
    // Rows are padded to whole bytes: 10 pixels of 1 bit take 2 bytes.
    size_t rowBytes = (image.width * bitsPerPixel + 7) / 8;
    size_t pixelBytes = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
    std::vector<uint8_t> raw(image.height * (rowBytes + 1));
    uLongf rawSize = raw.size();
    // rawSize goes in as the room available and comes out as the bytes written. Too much data
    // makes uncompress fail, too little shows in the comparison.
    if (uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()) != Z_OK || rawSize != raw.size()) {
        error = "image data does not inflate to the image's size";
        return false;
    }
    if (!Unfilter(raw, image.height, rowBytes, pixelBytes, error)) return false;

    image.pixels.reserve(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* line = &raw[y * (rowBytes + 1) + 1];
        for (uint32_t x = 0; x < image.width; ++x) {
            if (channels == 1) {
                size_t bit = size_t(x) * image.bitDepth;
                // The leftmost pixel sits in the highest bits. At 2 bits, x = 1 starts at bit 2,
                // so byte 0x1B is shifted right by 4 and masked with 3, giving index 1.
                unsigned index = (line[bit / 8] >> (8 - image.bitDepth - bit % 8)) & ((1u << image.bitDepth) - 1);
                if (index >= palette.size()) {
                    error = "pixel index " + std::to_string(index) + " outside the palette";
                    return false;
                }
                image.pixels.push_back(palette[index]);
            } else {
                const uint8_t* p = line + size_t(x) * channels;
                uint8_t alpha = channels == 4 ? p[3] : 255;
                // Key values are 16 bits wide and samples 8, so a key part above 255 matches no
                // pixel.
                if (haveKey && p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) alpha = 0;
                image.pixels.push_back({p[0], p[1], p[2], alpha});
            }
        }
    }
    return true;
}

}  // namespace tdtest
