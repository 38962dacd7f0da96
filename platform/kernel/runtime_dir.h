// The per-user directory for the names this program shares between its
// processes: named shared memory and the message sockets. Inside the layer
// only.
#pragma once

#include <string>

namespace plat {

// $XDG_RUNTIME_DIR/tunedeck; where XDG_RUNTIME_DIR is unset (or not an
// absolute path), a directory of this host under the user's own cache
// directory ($XDG_CACHE_HOME, by default ~/.cache). Made with mode 0700 on
// first use; empty when it cannot be made or is not this user's own
// private directory, and RuntimeDirProblem() then says why.
const std::string& RuntimeDir();

// One line that names the directory and what is wrong with it; empty when
// RuntimeDir() is usable.
const std::string& RuntimeDirProblem();

}  // namespace plat
