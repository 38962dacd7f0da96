/*
 * Packs paths into one byte block and unpacks them again; both functions must agree on the
 * four-byte length in front of each path.
 */
#include "app/path_list.h"

#include <cstdint>
#include <cstring>

#include "platform/types.h"

namespace {

constexpr size_t kLengthBytes = 4;

}  // namespace

std::string EncodePathList(const std::vector<std::string>& paths) {
    std::string block;
    for (const std::string& path : paths) {
        const uint32_t cb = static_cast<uint32_t>(path.size());
        for (size_t i = 0; i < kLengthBytes; ++i) block += static_cast<char>(cb >> (8 * i));
        block += path;
    }
    return block;
}

std::vector<std::string> DecodePathList(const void* pBlock, size_t cb) {
    const auto* pb = static_cast<const unsigned char*>(pBlock);
    std::vector<std::string> paths;
    size_t offset = 0;
    // offset never passes cb, so the unsigned subtraction cannot wrap; one to three leftover bytes
    // end the loop.
    while (cb - offset >= kLengthBytes) {
        uint32_t cbPath = 0;
        for (size_t i = 0; i < kLengthBytes; ++i) cbPath |= static_cast<uint32_t>(pb[offset + i]) << (8 * i);
        offset += kLengthBytes;
        if (cbPath > cb - offset) break;
        const char* pPath = reinterpret_cast<const char*>(pb + offset);
        offset += cbPath;
        // offset has already moved past this record, so skipping it leaves the next one readable.
        if (cbPath == 0 || cbPath >= CCHMAXPATH || std::memchr(pPath, '\0', cbPath)) continue;
        paths.emplace_back(pPath, cbPath);
    }
    return paths;
}
