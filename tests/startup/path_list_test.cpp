// The list of paths a hand-off carries: every path arrives whole and in
// order, and a block from a hostile sender yields only whole paths.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/path_list.h"
#include "platform/types.h"

namespace {

// Builds the length prefix by hand, apart from the encoder under test: 300 (0x12C) gives the bytes
// 2C 01 00 00.
std::string Length(uint32_t cb) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(cb >> (8 * i));
    return bytes;
}

TEST(PathList, EveryPathArrivesWholeAndInOrder) {
    // Quotes, newlines and bytes that are not UTF-8 must pass unchanged. CCHMAXPATH - 1 is the
    // longest path that leaves room for a closing zero.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"/m/a.mp3"},
        {"/m/Blue Monday (12\" Version).flac", "\"/m/a leading quote.ogg", "/m/new\nline.wav",
         "/m/bad\xff\xfe.wav", "/m/%f %%.mp3", "/m/trailing blank "},
        {std::string(CCHMAXPATH - 1, 'p'), "/m/after the longest.mp3"},
    };
    for (const std::vector<std::string>& paths : lists) {
        const std::string block = EncodePathList(paths);
        EXPECT_EQ(DecodePathList(block.data(), block.size()), paths);
    }
    // The round trip above would still pass if both sides changed the format alike; this pins the
    // bytes.
    EXPECT_EQ(EncodePathList({"/ab"}), Length(3) + "/ab") << "the length comes first, least significant byte first";
}

struct BlockCase {
    const char* what;
    std::string block;
    std::vector<std::string> paths;
};

TEST(PathList, AHostileBlockYieldsOnlyWholePaths) {
    // A good record placed after a skipped one shows that decoding goes on; placed before a broken
    // one, that earlier paths are kept.
    const std::string one = Length(2) + "/a";
    // Explicit sizes keep the zero bytes inside the literals. In the old form, the first four
    // bytes read as the length 0x2F6D2F22, far more than the 16 bytes that follow, so nothing is
    // decoded.
    const std::vector<BlockCase> cases = {
        {"empty", "", {}},
        {"an empty record is skipped", Length(0) + one, {"/a"}},
        {"a record holding a zero byte is skipped", Length(3) + std::string("/\0b", 3) + one, {"/a"}},
        {"a record too long for a path buffer is skipped", Length(CCHMAXPATH) + std::string(CCHMAXPATH, 'p') + one,
         {"/a"}},
        {"a record running past the block ends the list", one + Length(100) + "/short", {"/a"}},
        {"a length cut short ends the list", one + std::string("\x02\x00", 2), {"/a"}},
        {"a length of four gigabytes ends the list", one + Length(0xFFFFFFFF) + "/x", {"/a"}},
        {"the old form, entries that begin with a quote", std::string("\"/m/a.mp3\0\"/m/b.mp3\0", 20), {}},
    };
    for (const BlockCase& c : cases) {
        EXPECT_EQ(DecodePathList(c.block.data(), c.block.size()), c.paths) << c.what;
    }
}

}  // namespace
