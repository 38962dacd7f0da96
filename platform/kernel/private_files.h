// Where the program's private files lie: beside the platform library, in
// an installation and in the build tree alike. Inside the layer only.
#pragma once

#include <string>

namespace plat {

// The path of the private file `name`, or "" when the platform library's
// own place cannot be found.
std::string PrivateFilePath(const char* name);

}  // namespace plat
