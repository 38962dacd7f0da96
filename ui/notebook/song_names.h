// The names the Song Lists page shows for queue entries: what a person
// reads, not the whole path.
#pragma once

#include <string>
#include <vector>

// For each entry string (a double quote, then the path): its file name, and
// where two or more entries share that name, the name followed by its
// folder, "Track 1.ogg  (/music/Album)".
std::vector<std::string> ReadableNames(const std::vector<std::string>& entries);
