// What a player's argument vector is made of: its parameters, split once,
// and the song's path as one argument of its own, whatever it holds. Uses
// the C++ standard library only, so that the fuzz target builds it alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Blanks and tabs separate arguments. A double quote opens a run, closed by
// the next double quote or the end of the line, in which blanks and tabs are
// kept; the quotes themselves are dropped, and a quoted empty run is an empty
// argument. Nothing else is special.
std::vector<std::string> SplitParams(std::string_view params);

// The arguments a player gets after its own name: the parameters split as
// above, then, in each of them, "%f" replaced by the song's path and "%%" by
// a percent sign; any other '%' stays as it is. Where no "%f" stands, the
// path comes last. The path is taken as it is: its blanks, quotes and
// percent signs are never read.
std::vector<std::string> PlayerArguments(std::string_view params, std::string_view song);
