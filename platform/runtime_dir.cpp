#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace plat {

namespace {

// A directory that another user made, or that anyone else can enter, would
// let them see or replace our shared names; a symbolic link could point
// anywhere. Only our own private directory will do.
bool IsOwnPrivateDirectory(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string MakeRuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is invalid and ignored.
    std::string dir = xdg && xdg[0] == '/' ? std::string(xdg) + "/tunedeck"
                                           : "/tmp/tunedeck-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return IsOwnPrivateDirectory(dir) ? dir : std::string();
}

}  // namespace

const std::string& RuntimeDir() {
    static const std::string dir = MakeRuntimeDir();
    return dir;
}

}  // namespace plat
