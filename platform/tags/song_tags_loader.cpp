// Loading the song-tags module: a shared object beside libtdplatform.so,
// opened on the first question, so that TagLib and SQLite are loaded only
// by a process that asks, and then on the thread that asks; and unloaded
// again when the asking is over, so that a program that has read its songs
// does not keep them.
#include <dlfcn.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/song_tags.h"

namespace {

constexpr char kModuleName[] = "tdplatform_tags.so";

typedef APIRET (*PFNQUERYSONGTAGS)(PCSZ, SONGTAGS*);
typedef void (*PFNRELEASESONGTAGS)();

// Questions hold it shared, loading and unloading alone.
std::shared_mutex g_mutex;
void* g_module = nullptr;
PFNQUERYSONGTAGS g_pfnQuery = nullptr;
PFNRELEASESONGTAGS g_pfnRelease = nullptr;
bool g_fFailed = false;  // said once; not tried again

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PlatQuerySongTags), &info) || !info.dli_fname) return kModuleName;
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? kModuleName : self.substr(0, slash + 1) + kModuleName;
}

// Under the lock held alone.
void LoadLocked() {
    if (g_module || g_fFailed) return;
    void* module = dlopen(ModulePath().c_str(), RTLD_LAZY | RTLD_LOCAL);
    PFNQUERYSONGTAGS pfnQuery = nullptr;
    PFNRELEASESONGTAGS pfnRelease = nullptr;
    if (module) {
        pfnQuery = reinterpret_cast<PFNQUERYSONGTAGS>(dlsym(module, "plat_query_song_tags"));
        pfnRelease = reinterpret_cast<PFNRELEASESONGTAGS>(dlsym(module, "plat_release_song_tags"));
    }
    if (pfnQuery && pfnRelease) {
        g_module = module;
        g_pfnQuery = pfnQuery;
        g_pfnRelease = pfnRelease;
        return;
    }
    // Songs are then known by their file names only; said once.
    g_fFailed = true;
    std::fprintf(stderr,
                 "%s: cannot load the module that reads song titles: %s. Songs are shown by their file "
                 "names; reinstall the program or rebuild it.\n",
                 program_invocation_short_name, module ? "it does not work" : dlerror());
    if (module) dlclose(module);
}

}  // namespace

APIRET PlatQuerySongTags(PCSZ pszPath, SONGTAGS* pTags) {
    if (!pszPath || !pTags) return ERROR_INVALID_PARAMETER;
    std::memset(pTags, 0, sizeof *pTags);
    for (;;) {
        {
            std::shared_lock<std::shared_mutex> lock(g_mutex);
            if (g_pfnQuery) return g_pfnQuery(pszPath, pTags);
            if (g_fFailed) return ERROR_MOD_NOT_FOUND;
        }
        std::unique_lock<std::shared_mutex> lock(g_mutex);
        LoadLocked();
    }
}

void PlatReleaseSongTags() {
    std::unique_lock<std::shared_mutex> lock(g_mutex);
    if (!g_module) return;
    g_pfnRelease();
    dlclose(g_module);
    g_module = nullptr;
    g_pfnQuery = nullptr;
    g_pfnRelease = nullptr;
    lock.unlock();
    // What the libraries freed is mostly in the asking thread's own heap,
    // which malloc keeps unless told.
    ::malloc_trim(0);
}
