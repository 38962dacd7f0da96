// The desktop's Trash, laid out as freedesktop.org's desktops share it,
// without a toolkit: a file on the home's filesystem goes to the home
// trash ($XDG_DATA_HOME/Trash), one on another filesystem to that
// filesystem's own trash ($topdir/.Trash/$uid or $topdir/.Trash-$uid), since
// a trash only takes files by renaming them. Inside the layer only.
#pragma once

#include <sys/stat.h>

namespace plat {

// Moves the file at path, which file describes (lstat), into its trash
// with an info file that says where it came from and when it left; false,
// with nothing moved, when no trash can take it.
bool MoveToTrash(const char* path, const struct stat& file);

}  // namespace plat
