// The folder of what Tunedeck keeps between runs (the players' log, the
// queue): the user's state folder, as the XDG base directories give it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/private_folders.h"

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
    if (!plat::MakePrivateFolders(dir)) return ERROR_PATH_NOT_FOUND;
    if (dir.size() + 1 > cbDir) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pszDir, dir.c_str(), dir.size() + 1);
    return NO_ERROR;
}
