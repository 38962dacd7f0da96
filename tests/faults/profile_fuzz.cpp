// libFuzzer target for the profile reader: any text, however damaged,
// reads without a fault, and what it reads as is written and read back
// unchanged, value for value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/profile/profile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const plat::ProfileContents first =
        plat::ParseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    const plat::ProfileContents again = plat::ParseProfile(plat::FormatProfile(first));
    if (!(again == first)) std::abort();
    for (const auto& app : first.Applications()) {
        for (const auto& key : app.keys) {
            const std::string* value = again.FindValue(app.name, key.name);
            if (!value || *value != key.value) std::abort();
        }
    }
    return 0;
}
