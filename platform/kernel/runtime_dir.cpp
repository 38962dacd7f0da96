#include "platform/kernel/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/translation.h"

namespace plat {

namespace {

struct Place {
    std::string dir;
    std::string problem;
};

// Why path is not our own private directory, or empty when it is. A
// directory that another user made, or that anyone else can enter, would
// let them see or replace our shared names; a symbolic link could point
// anywhere.
std::string WhatIsWrong(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return TR("it is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return TR("it is not a folder");
    if (st.st_uid != getuid()) return TR("it belongs to another user");
    if ((st.st_mode & 077) != 0) return TR("other users may use it");
    return {};
}

// Makes each missing directory of path, private to this user; the error
// of making the last one, or 0.
int MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

Place MakeRuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is invalid and ignored.
    std::string dir;
    int made = 0;
    if (xdg && xdg[0] == '/') {
        dir = std::string(xdg) + "/tunedeck";
        made = mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
    } else {
        // Not /tmp, where another user could take the name first. The host
        // is part of the name because a home directory may be shared
        // between machines, and a running instance is one machine's.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = cache && cache[0] == '/' ? std::string(cache)
                                 : home && home[0] == '/' ? std::string(home) + "/.cache"
                                                          : std::string();
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        if (base.empty()) {
            return {{},
                    TR("no folder for the shared names of a running instance: neither XDG_RUNTIME_DIR nor a "
                       "home folder is set. Set XDG_RUNTIME_DIR to a private folder of your own.")};
        }
        dir = base + "/tunedeck/runtime-" + host;
        made = MakeDirectories(dir);
    }
    const std::string wrong =
        made ? std::string(TR("it cannot be made (")) + std::strerror(made) + ")" : WhatIsWrong(dir);
    if (wrong.empty()) return {dir, {}};
    return {{},
            TR("the folder ") + dir + TR(" cannot hold the shared names of a running instance: ") + wrong +
                TR(". Make it a folder of your own that only you may use (mode 700), or remove it.")};
}

const Place& ThePlace() {
    static const Place place = MakeRuntimeDir();
    return place;
}

}  // namespace

const std::string& RuntimeDir() { return ThePlace().dir; }

const std::string& RuntimeDirProblem() { return ThePlace().problem; }

}  // namespace plat

PCSZ PlatSharedNamesProblem() {
    const std::string& problem = plat::RuntimeDirProblem();
    return problem.empty() ? nullptr : problem.c_str();
}
