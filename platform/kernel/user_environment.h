// The environment as the user gave it, for the programs Tunedeck starts.
// The window toolkit is steered through a few variables that the program
// sets for itself; the players must not inherit them. Inside the layer only.
#pragma once

#include <vector>

namespace plat {

// Sets a variable for this process only, remembering the user's value (or
// its absence) for the programs it starts. Main thread, while no other
// thread reads the environment.
void SetOwnEnvironment(const char* name, const char* value);

// The current environment with the user's values back in place of the
// program's own: pointers into the environment, valid until it next
// changes, ending with a null pointer.
std::vector<char*> UserEnvironment();

}  // namespace plat
