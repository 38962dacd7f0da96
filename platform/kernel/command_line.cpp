/*
 * Cuts a command line into arguments in one pass, tracking whether an argument has begun and
 * whether a quote is open.
 */
#include "platform/kernel/command_line.h"

namespace plat {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone begins an argument, so "" gives an empty one and a"b c"d gives ab cd.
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

}  // namespace plat
