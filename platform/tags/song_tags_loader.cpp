// Loading the song-tags module: a shared object beside libtdplatform.so,
// opened on the first question, so that TagLib, libopenmpt and SQLite are
// loaded only by a process that asks, and then on the thread that asks.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/song_tags.h"

namespace {

constexpr char kModuleName[] = "tdplatform_tags.so";
constexpr char kEntry[] = "plat_query_song_tags";

typedef APIRET (*PFNQUERYSONGTAGS)(PCSZ, SONGTAGS*);

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PlatQuerySongTags), &info) || !info.dli_fname) return kModuleName;
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? kModuleName : self.substr(0, slash + 1) + kModuleName;
}

PFNQUERYSONGTAGS Entry() {
    static std::once_flag once;
    static PFNQUERYSONGTAGS pfn = nullptr;
    std::call_once(once, [] {
        void* module = dlopen(ModulePath().c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (module) pfn = reinterpret_cast<PFNQUERYSONGTAGS>(dlsym(module, kEntry));
        // Songs are then known by their file names only; said once.
        if (!pfn) {
            std::fprintf(
                stderr,
                "%s: cannot load the module that reads song titles: %s. Songs are shown by their file "
                "names; reinstall the program or rebuild it.\n",
                program_invocation_short_name, module ? "it does not work" : dlerror());
        }
    });
    return pfn;
}

}  // namespace

APIRET PlatQuerySongTags(PCSZ pszPath, SONGTAGS* pTags) {
    if (!pszPath || !pTags) return ERROR_INVALID_PARAMETER;
    std::memset(pTags, 0, sizeof *pTags);
    PFNQUERYSONGTAGS pfn = Entry();
    return pfn ? pfn(pszPath, pTags) : ERROR_MOD_NOT_FOUND;
}
