/*
 * Creates folders from the top down: /a/b makes /a, then /a/b.
 */
#include "platform/kernel/private_folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace plat {

bool MakePrivateFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes from a plain file of that name, so the result is checked.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat
