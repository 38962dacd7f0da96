// libFuzzer target for the command-line splitter: no argument holds a
// double quote, and the arguments, each quoted and joined by blanks, split
// into the same arguments again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> args =
        plat::SplitCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string joined;
    for (const std::string& arg : args) {
        if (arg.find('"') != std::string::npos) std::abort();
        joined += (joined.empty() ? "\"" : " \"") + arg + "\"";
    }
    if (plat::SplitCommandLine(joined) != args) std::abort();
    return 0;
}
