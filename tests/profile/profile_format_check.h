// The property that any text, however damaged, must keep: what it reads as
// is written and read back unchanged. Shared by the tests and the fuzz target.
#pragma once

#include <string_view>

#include "platform/profile/profile_format.h"

namespace tdtest {

inline bool ReadsStably(std::string_view text) {
    plat::ProfileContents first = plat::ParseProfile(text);
    return plat::ParseProfile(plat::FormatProfile(first)) == first;
}

}  // namespace tdtest
