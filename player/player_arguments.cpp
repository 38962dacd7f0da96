/*
 * Turns a player's parameter string into its argument list. Splitting comes before the song is put
 * in, so a path with spaces or quotes stays within one argument.
 */
#include "player/player_arguments.h"

namespace {

// The argument with "%f" and "%%" replaced; fSong tells whether a "%f" was
// there.
std::string Substituted(const std::string& arg, std::string_view song, bool& fSong) {
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i) {
        // A '%' at the very end sees '\0' here and is copied as it stands.
        const char next = i + 1 < arg.size() ? arg[i + 1] : '\0';
        if (arg[i] == '%' && next == 'f') {
            out += song;
            fSong = true;
            ++i;
        } else if (arg[i] == '%' && next == '%') {
            out += '%';
            ++i;
        } else {
            out += arg[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> SplitParams(std::string_view params) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : params) {
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" gives an empty argument. Quotes may also open
            // midway: a"b c"d becomes the one argument ab cd.
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

std::vector<std::string> PlayerArguments(std::string_view params, std::string_view song) {
    std::vector<std::string> args = SplitParams(params);
    bool fSong = false;
    for (std::string& arg : args) arg = Substituted(arg, song, fSong);
    // Without a %f, as with empty parameters, the song goes last.
    if (!fSong) args.emplace_back(song);
    return args;
}
