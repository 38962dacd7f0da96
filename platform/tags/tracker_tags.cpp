// Tracker modules (MOD, XM, IT, S3M and the many others libopenmpt plays):
// the module's title, its artist where the format keeps one, and the length
// of its default sub-song.
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

// Modules are small; a file far larger is no module.
constexpr long kLargestModule = 64L * 1024 * 1024;

std::string Metadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

bool ReadWhole(const std::string& path, std::vector<char>& data) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size <= 0 || size > kLargestModule || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    data.resize(static_cast<size_t>(size));
    return std::fread(data.data(), 1, data.size(), file.get()) == data.size();
}

}  // namespace

bool IsTrackerExtension(const std::string& extension) {
    return !extension.empty() && openmpt_is_extension_supported(extension.c_str());
}

bool ReadTrackerTags(const std::string& path, Tags& tags) {
    std::vector<char> data;
    if (!ReadWhole(path, data)) return false;
    // The samples are not needed to know the title and the length.
    const openmpt_module_initial_ctl ctls[] = {{"load.skip_samples", "1"}, {nullptr, nullptr}};
    openmpt_module* module =
        openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, ctls);
    if (!module) return false;
    tags.title = Metadata(module, "title");
    tags.artist = Metadata(module, "artist");
    const double seconds = openmpt_module_get_duration_seconds(module);
    if (seconds > 0 && seconds < 4e6) tags.milliseconds = static_cast<uint32_t>(seconds * 1000 + 0.5);
    openmpt_module_destroy(module);
    return true;
}

}  // namespace plat::tags
