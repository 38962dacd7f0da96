/*
 * Builds a handful of song files from computed bytes, and hashes a file. The audio part is
 * assembled as one string with the integer and padding helpers and written out in one go. For WAV,
 * MP3 and FLAC the finished file is then reopened through TagLib, which adds the texts, so the
 * bytes must be on disk first. The module and the SID tune carry their texts in fixed fields of
 * their own headers instead.
 */
#include "tests/support/tagged_files.h"

#include <nettle/md5.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tdtest {

namespace {

void Write(const std::string& path, const std::string& bytes) {
    // The stream closes on return, which flushes it; TagLib opens the same path right afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lowest byte first, as RIFF wants: Le(8000, 4) gives 40 1F 00 00. At most 4 bytes, since a wider
// shift of a uint32_t is undefined.
std::string Le(uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

std::string Be(uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

void SetTexts(TagLib::Tag* tag, const TagTexts& tags) {
    tag->setTitle(TagLib::String(tags.title, TagLib::String::UTF8));
    tag->setArtist(TagLib::String(tags.artist, TagLib::String::UTF8));
    tag->setAlbum(TagLib::String(tags.album, TagLib::String::UTF8));
}

bool Empty(const TagTexts& tags) { return tags.title.empty() && tags.artist.empty() && tags.album.empty(); }

// Text padded with zero bytes to a fixed size.
std::string Padded(const std::string& text, size_t size) {
    // A text of size bytes or more fills the field with no zero after it.
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    return field;
}

}  // namespace

std::string TaggedWav(const std::string& path, const TagTexts& tags, unsigned milliseconds) {
    const uint32_t cbData = milliseconds * 16;  // 8000 samples of 2 bytes a second
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36.
    Write(path, "RIFF" + Le(36 + cbData, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(8000, 4) +
                    Le(16000, 4) + Le(2, 2) + Le(16, 2) + "data" + Le(cbData, 4) + std::string(cbData, '\0'));
    if (!Empty(tags)) {
        TagLib::RIFF::WAV::File file(path.c_str());
        SetTexts(file.ID3v2Tag(), tags);
        file.save();
    }
    return path;
}

std::string TaggedMp3(const std::string& path, const TagTexts& tags, unsigned frames) {
    // 144 * 128000 / 44100 = 417 bytes a frame, without padding.
    const std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    std::string bytes;
    for (unsigned i = 0; i < frames; ++i) bytes += frame;
    Write(path, bytes);
    TagLib::MPEG::File file(path.c_str());
    // The file has no tag yet, so true is needed to create one; without it the pointer may be
    // null.
    SetTexts(file.ID3v2Tag(true), tags);
    file.save(TagLib::MPEG::File::ID3v2);
    return path;
}

std::string TaggedFlac(const std::string& path, const TagTexts& tags, unsigned samples) {
    // STREAMINFO, the last metadata block: block sizes 4096, frame sizes
    // unknown, 44100 Hz, one channel, 16 bits, the samples, no MD5.
    const uint64_t packed = uint64_t{44100} << 44 | uint64_t{0} << 41 | uint64_t{15} << 36 | samples;
    // The fields add up to 34 bytes: 2 + 2 + 3 + 3 + 8 + 16.
    const std::string info =
        Be(4096, 2) + Be(4096, 2) + Be(0, 3) + Be(0, 3) + Be(packed, 8) + std::string(16, '\0');
    Write(path, "fLaC" + std::string(1, '\x80') + Be(info.size(), 3) + info);
    TagLib::FLAC::File file(path.c_str());
    SetTexts(file.xiphComment(true), tags);
    file.save();
    return path;
}

std::string TinyMod(const std::string& path, const std::string& title) {
    std::string bytes = Padded(title, 20);
    // Each sample record is 30 bytes: no name, length 0, volume 0x40, loop length 1. The explicit
    // 8 keeps the zero bytes, at which a plain literal would end.
    for (int i = 0; i < 31; ++i) bytes += std::string(22, '\0') + std::string("\0\0\0\x40\0\0\0\x01", 8);
    bytes += std::string("\x01\x7F", 2) + std::string(128, '\0') + "M.K." + std::string(64 * 4 * 4, '\0');
    Write(path, bytes);
    return path;
}

std::string PsidTune(const std::string& path, const std::string& title, const std::string& author,
                     unsigned tunes, unsigned startTune) {
    // The fields must total 0x7C (124) bytes, the data offset stated here: 22 before the texts, 96
    // of texts, 6 after.
    std::string header = "PSID" + Be(2, 2) + Be(0x7C, 2) + Be(0x1000, 2) + Be(0x1000, 2) + Be(0x1003, 2) +
                         Be(tunes, 2) + Be(startTune, 2) + Be(0, 4) + Padded(title, 32) + Padded(author, 32) +
                         Padded("2027 Tunedeck authors", 32) + Be(0, 2) + Be(0, 1) + Be(0, 1) + Be(0, 2);
    // RTS at the init and play addresses.
    Write(path, header + std::string("\x60\xEA\xEA\x60", 4));
    return path;
}

std::string Md5Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    std::string hex;
    // Two digits and the terminator.
    char sz[3];
    for (uint8_t b : digest) {
        std::snprintf(sz, sizeof sz, "%02x", b);
        hex += sz;
    }
    return hex;
}

}  // namespace tdtest
