/*
 * Asks the dynamic loader which file holds this very function, and puts the wanted name in place
 * of that file's own.
 */
#include "platform/kernel/private_files.h"

#include <dlfcn.h>

namespace plat {

std::string PrivateFilePath(const char* name) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PrivateFilePath), &info) || !info.dli_fname) return "";
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "" : self.substr(0, slash + 1) + name;
}

}  // namespace plat
