// libFuzzer target for the profile reader (built with Clang only).
#include <cstdint>
#include <cstdlib>

#include "tests/profile/profile_format_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!tdtest::ReadsStably(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    return 0;
}
