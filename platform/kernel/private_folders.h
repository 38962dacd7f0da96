// Making the folders Tunedeck keeps its files in, private to the user. The
// core uses it for the state folder, the tags module for its cache folder;
// the module does not link the core, so this is a small library of its own
// that both link. Inside the layer only.
#pragma once

#include <string>

namespace plat {

// Makes each missing folder of the absolute path, private to the user;
// true when the path is a folder then.
bool MakePrivateFolders(const std::string& path);

}  // namespace plat
