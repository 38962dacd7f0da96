// A player's argument vector: its parameters split once, and the song's
// path as one argument, where "%f" says or last.
#include "player/player_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// args is compared whole by the test below, so the number and order of the arguments matter as
// well as their text.
struct SplitCase {
    const char* params;
    std::vector<std::string> args;
};

// The cases tell no argument from an empty one: blanks alone give an empty list, while a pair of
// quotes or a lone quote gives one empty string.
TEST(PlayerArguments, ParametersSplitAtBlanksAndKeepQuotedRunsWhole) {
    const std::vector<SplitCase> cases = {
        {"", {}},
        {" \t ", {}},
        {"a", {"a"}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"tab\there\"", {"tab\there"}},
        // An open quote runs to the end of the parameters.
        {"-x -y \"/m/a b", {"-x", "-y", "/m/a b"}},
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
    for (const SplitCase& c : cases) {
        // The brackets make leading and trailing blanks of the parameters visible when a case
        // fails.
        EXPECT_EQ(SplitParams(c.params), c.args) << "params: [" << c.params << "]";
    }
}

// A case is reported by its what, since the rule at stake is hard to see from the parameters
// alone.
struct SongCase {
    const char* what;
    const char* params;
    const char* song;
    std::vector<std::string> args;
};

// Percent signs are read from left to right: in "%%%f" the first two give "%" and the remaining
// "%f" gives the path, hence "%/m/a.mp3". In "%%f" the pair is used up first, so no place for the
// song is named and the path still comes last.
TEST(PlayerArguments, TheSongGoesWherePercentFStandsElseLast) {
    // The name holds blanks and a double quote, so it would come apart if the path were put into
    // the parameters before they are split.
    const char* blue = "/music/Blue Monday (12\" Version).flac";
    const std::vector<SongCase> cases = {
        {"no parameters", "", "/m/a.mp3", {"/m/a.mp3"}},
        {"last, after the parameters",
         "--no-video --really-quiet",
         "/m/a.mp3",
         {"--no-video", "--really-quiet", "/m/a.mp3"}},
        {"a quote in the name stays in the path", "-q", blue, {"-q", blue}},
        {"blanks, tabs, quotes and percents of the path are not read",
         "-q",
         "/m/ \"x\ty\" %f %%.ogg",
         {"-q", "/m/ \"x\ty\" %f %%.ogg"}},
        {"an open quote in the parameters ends with them", "--title \"x y", blue, {"--title", "x y", blue}},
        {"%f alone", "%f --loop=no", "/m/a b.mp3", {"/m/a b.mp3", "--loop=no"}},
        {"%f inside a word", "--input=%f -q", blue, {std::string("--input=") + blue, "-q"}},
        {"%f in a quoted run", "\"--title %f\"", "/m/a.mp3", {"--title /m/a.mp3"}},
        {"%f twice", "%f --again %f", "/m/a.mp3", {"/m/a.mp3", "--again", "/m/a.mp3"}},
        {"%% is a percent sign", "--volume=50%%", "/m/a.mp3", {"--volume=50%", "/m/a.mp3"}},
        {"%%f is a percent sign and an f", "%%f", "/m/a.mp3", {"%f", "/m/a.mp3"}},
        {"%%%f", "%%%f", "/m/a.mp3", {"%/m/a.mp3"}},
        {"another % stays", "-p %d 100% %F", "/m/a.mp3", {"-p", "%d", "100%", "%F", "/m/a.mp3"}},
        {"a % at the end stays", "x%", "/m/a.mp3", {"x%", "/m/a.mp3"}},
        {"an empty path is one empty argument", "-q", "", {"-q", ""}},
    };
    for (const SongCase& c : cases) {
        EXPECT_EQ(PlayerArguments(c.params, c.song), c.args) << c.what;
    }
}

}  // namespace
