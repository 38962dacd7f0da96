#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/command_line.h"

namespace {

struct Case {
    const char* line;
    std::vector<std::string> args;
};

TEST(CommandLine, SplitsAtBlanksAndKeepsQuotedRunsWhole) {
    const std::vector<Case> cases = {
        {"", {}},
        {" \t ", {}},
        {"a", {"a"}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        // The launcher's form: a quote that the end of the line closes.
        {" \"/tmp/dir with blanks/a song.mp3", {"/tmp/dir with blanks/a song.mp3"}},
        {"-x -y \"/m/a b.ogg", {"-x", "-y", "/m/a b.ogg"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"tab\there\"", {"tab\there"}},
        // Quotes join with what touches them and are dropped.
        {"ab\"c d\"e", {"abc de"}},
        {"a\"\"b", {"ab"}},
        // A quoted empty run is an empty argument.
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"", {""}},
        {"a \"", {"a", ""}},
        // Nothing else is special.
        {"back\\slash \\\"x", {"back\\slash", "\\x"}},
        {"semi;colon 'single quoted'", {"semi;colon", "'single", "quoted'"}},
        {"$(rm -rf /) `x` | > <", {"$(rm", "-rf", "/)", "`x`", "|", ">", "<"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::SplitCommandLine(c.line), c.args) << "line: [" << c.line << "]";
    }
}

}  // namespace
