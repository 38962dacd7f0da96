// Splitting a session's command line into arguments. Inside the layer only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Blanks and tabs separate arguments. A double quote opens a run, closed by
// the next double quote or the end of the line, in which blanks and tabs are
// kept; the quotes themselves are dropped, and a quoted empty run is an empty
// argument. Nothing else is special.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace plat
