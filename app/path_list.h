// The list of paths that a hand-off carries to the running instance
// (WM_QUEUEFILES): for each path, its length in bytes as four bytes, least
// significant first, then its bytes, without a terminator. Nothing in a
// path is special, and nothing here loads the toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The block for these paths, in their order.
std::string EncodePathList(const std::vector<std::string>& paths);

// The paths of a block of cb bytes, in their order. A record that is empty,
// holds a zero byte or is too long for a path buffer is skipped; one that
// runs past the block ends the list.
std::vector<std::string> DecodePathList(const void* pBlock, size_t cb);
