// The tracker module (tracker_tags.cpp) as the tags module sees it: loaded
// beside this module on the first file that may be a tracker module. A file
// TagLib reads as one of its own kinds, other than its tracker kinds, is
// none, so the usual songs never load libopenmpt.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/tags/tags_internal.h"

namespace plat::tags {

namespace {

constexpr char kModuleName[] = "tdplatform_tracker.so";

typedef bool (*PFNISTRACKEREXTENSION)(const char*);
typedef bool (*PFNREADTRACKERTAGS)(const char*, Tags*);

struct TRACKER {
    void* module = nullptr;
    PFNISTRACKEREXTENSION pfnIsExtension = nullptr;
    PFNREADTRACKERTAGS pfnRead = nullptr;
};

std::mutex g_mutex;
TRACKER g_tracker;
bool g_fFailureSaid = false;

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return kModuleName;
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? kModuleName : self.substr(0, slash + 1) + kModuleName;
}

// The loaded module; null where it cannot be loaded, which is said once:
// tracker modules are then read by TagLib, as far as it can.
const TRACKER* Tracker() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_tracker.module && !g_fFailureSaid) {
        void* module = dlopen(ModulePath().c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (module) {
            g_tracker.module = module;
            g_tracker.pfnIsExtension =
                reinterpret_cast<PFNISTRACKEREXTENSION>(dlsym(module, "plat_is_tracker_extension"));
            g_tracker.pfnRead = reinterpret_cast<PFNREADTRACKERTAGS>(dlsym(module, "plat_read_tracker_tags"));
        }
        if (!g_tracker.pfnIsExtension || !g_tracker.pfnRead) {
            g_fFailureSaid = true;
            std::fprintf(stderr,
                         "%s: cannot load the module that reads tracker modules: %s. Their titles are not "
                         "shown; reinstall the program or rebuild it.\n",
                         program_invocation_short_name, module ? "it does not work" : dlerror());
        }
    }
    return g_tracker.pfnIsExtension && g_tracker.pfnRead ? &g_tracker : nullptr;
}

}  // namespace

bool IsTrackerExtension(const std::string& extension) {
    if (extension.empty() || IsTagLibNonTrackerExtension(extension)) return false;
    const TRACKER* tracker = Tracker();
    return tracker && tracker->pfnIsExtension(extension.c_str());
}

bool ReadTrackerTags(const std::string& path, Tags& tags) {
    const TRACKER* tracker = Tracker();
    return tracker && tracker->pfnRead(path.c_str(), &tags);
}

void ReleaseTracker() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_tracker.module) dlclose(g_tracker.module);
    g_tracker = {};
}

}  // namespace plat::tags
