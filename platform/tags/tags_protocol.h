// Between PlatQuerySongTags and the song reader it starts (tdtags), over
// the socket that is the reader's standard input and output. A question: the
// path's length in bytes (32 bits) and the path. The answer: the return code
// (32 bits) and the SONGTAGS, as laid out in memory; the reader is built with
// the core. The reader ends when the socket is closed.
#pragma once

#include <cstdint>

#include "platform/song_tags.h"

namespace plat::tags {

// The reader's file name, beside libtdplatform.so.
constexpr char kReaderName[] = "tdtags";

// No path is longer (PATH_MAX is 4096); a longer question is no question.
constexpr uint32_t kLongestPath = 1 << 16;

struct ANSWER {
    uint32_t rc;
    SONGTAGS tags;
};

}  // namespace plat::tags
