// libFuzzer target for a player's arguments. The parameters: no argument
// holds a double quote, and the arguments, each quoted and joined by blanks,
// split into the same arguments again. The song: whatever its path holds,
// it is one whole argument, in the place of each "%f" or last.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/player_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view params(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = SplitParams(params);
    std::string joined;
    for (const std::string& arg : args) {
        if (arg.find('"') != std::string::npos) std::abort();
        joined += (joined.empty() ? "\"" : " \"") + arg + "\"";
    }
    if (SplitParams(joined) != args) std::abort();

    // The parameters themselves as the song: a path that holds quotes,
    // blanks and percent signs of every kind.
    const std::vector<std::string> withSong = PlayerArguments(params, params);
    if (withSong.size() != args.size() && withSong.size() != args.size() + 1) std::abort();
    const bool placed = std::any_of(args.begin(), args.end(),
                                    [](const std::string& arg) { return arg.find("%f") != arg.npos; });
    if (!placed && (withSong.size() != args.size() + 1 || withSong.back() != params)) std::abort();
    return 0;
}
