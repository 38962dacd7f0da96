// The folder of what Tunedeck keeps between runs (the players' log, the
// queue): the user's state folder, as the XDG base directories give it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

// Makes each missing folder of path, private to the user.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

APIRET PlatQueryStateDir(PSZ pszDir, ULONG cbDir) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string dir;
    if (state && state[0] == '/') {
        dir = std::string(state) + "/tunedeck";
    } else if (home && home[0] == '/') {
        dir = std::string(home) + "/.local/state/tunedeck";
    } else {
        return ERROR_PATH_NOT_FOUND;
    }
    if (!MakeFolders(dir)) return ERROR_PATH_NOT_FOUND;
    if (dir.size() + 1 > cbDir) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pszDir, dir.c_str(), dir.size() + 1);
    return NO_ERROR;
}
