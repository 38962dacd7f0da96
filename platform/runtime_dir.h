// The per-user directory for the names this program shares between its
// processes: named shared memory and the message sockets. Inside the layer
// only.
#pragma once

#include <string>

namespace plat {

// $XDG_RUNTIME_DIR/tunedeck, or /tmp/tunedeck-UID when that is unset; made
// with mode 0700 on first use, and refused (empty result) when it exists
// but is not this user's own private directory.
const std::string& RuntimeDir();

}  // namespace plat
