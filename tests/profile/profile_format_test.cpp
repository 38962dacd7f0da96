// The profile's text form: what is written, what reads back, and how
// damaged text is read.
#include "platform/profile/profile_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/profile/profile_format_check.h"

using plat::FormatProfile;
using plat::ParseProfile;
using plat::ProfileContents;

namespace {

using namespace std::string_literals;

using Entries = std::vector<std::tuple<std::string, std::string, std::string>>;  // app, key, value

// Sets the entries in list order, so a test can give its expected contents as a plain table and
// compare them with what was parsed.
ProfileContents Build(const Entries& entries) {
    ProfileContents contents;
    for (const auto& [app, key, value] : entries) contents.Set(app, key, value);
    return contents;
}

// The bytes run from 0x00 up to 0xFF, so the string has a zero at its start and does not end in
// one; such a value goes out as hex. The counter is an int because a char could not reach 256.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

TEST(ProfileFormat, EveryValueRoundTripsByteForByte) {
    // The s suffix keeps zeros inside a literal: "text\0"s has five bytes, while a plain literal
    // turned into a string would stop at the first zero.
    const std::vector<std::string> values = {
        "text\0"s,
        "\0"s,
        ""s,
        AllByteValues(),
        "a\0b\0"s,
        "\0\0\0"s,
        "no terminator"s,
        "quote \" backslash \\ newline \n tab \t return \r delete \x7f escape \x1b\0"s,
        "UTF-8 \xC3\xA9 \xE2\x96\xBA \xF0\x9F\x8E\xB5\0"s,
        // Not UTF-8: a lone continuation, an overlong form, a surrogate, a
        // code point above U+10FFFF, a sequence cut short, a bad lead byte.
        "\x80 \xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82 \xFF\0"s,
        "ends in a cut sequence \xE2\x82\0"s,
        std::string(1 << 20, '\xA5') + "\0"s,
    };
    ProfileContents contents;
    for (size_t i = 0; i < values.size(); ++i) contents.Set("Values", "v" + std::to_string(i), values[i]);

    ProfileContents back = ParseProfile(FormatProfile(contents));
    // Tells whether anything differs at all; the loop below then tells which value, by its index
    // in the table.
    EXPECT_TRUE(back == contents);
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string* value = back.FindValue("Values", "v" + std::to_string(i));
        // Has to stop the test on null, since the next line dereferences the pointer.
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, values[i]) << i;
    }
}

TEST(ProfileFormat, EveryNameRoundTrips) {
    // The names hold what the format uses as syntax: blanks at either end, equals signs, brackets,
    // a hash, quotes, a backslash, a line break. All sixteen serve both as application and as key,
    // which makes 256 pairs.
    const std::vector<std::string> names = {
        "Plain",      "two words",   " leading",  "trailing\t", "a=b",      "[section]",   "close]", "#hash",
        "\"quoted\"", "back\\slash", "new\nline", "bell\x07",   "\xFF\xFE", "caf\xC3\xA9", "=",      "'",
    };
    ProfileContents contents;
    for (const std::string& app : names) {
        // The value spells out its own application and key, so an entry read back under the wrong
        // name cannot pass for the right one.
        for (const std::string& key : names) contents.Set(app, key, app + "|" + key + "\0"s);
    }
    EXPECT_TRUE(ParseProfile(FormatProfile(contents)) == contents);
}

TEST(ProfileFormat, WritesTheDocumentedForms) {
    struct Case {
        std::string app, key, value;
        std::string section, line;  // as they must appear in the text
    };
    // A value becomes a quoted string when its one zero is the last byte, and hex otherwise. The
    // four bytes 01 00 00 00 end in a zero but have others before it, so they are written as hex;
    // a value of no bytes leaves "hex:" with nothing after it. Names that would be misread bare
    // are quoted with the same escapes.
    const std::vector<Case> cases = {
        {"Tunedeck", "Path", "/usr/bin\0"s, "[Tunedeck]", "Path = \"/usr/bin\""},
        {"A", "Empty", "\0"s, "[A]", "Empty = \"\""},
        {"A", "Nothing", "", "[A]", "Nothing = hex:"},
        {"A", "Four", "\x01\x00\x00\x00"s, "[A]", "Four = hex: 01 00 00 00"},
        {"A", "Bare", "ab", "[A]", "Bare = hex: 61 62"},
        {"A", "Inner", "a\0b\0"s, "[A]", "Inner = hex: 61 00 62 00"},
        {"A", "Escapes", "a\"b\\c\nd\te\x01\x7f\0"s, "[A]", R"(Escapes = "a\"b\\c\nd\te\x01\x7F")"},
        {"A", "Utf8", "\xC3\xA9\xFF\0"s, "[A]", "Utf8 = \"\xC3\xA9\\xFF\""},
        {"Two Words", "Key Name", "x\0"s, "[Two Words]", "Key Name = \"x\""},
        {" padded", "k=v", "x\0"s, "[\" padded\"]", "\"k=v\" = \"x\""},
        {"[b]", "#c", "x\0"s, "[\"[b]\"]", "\"#c\" = \"x\""},
        {"q\"", "tab\t", "x\0"s, "[\"q\\\"\"]", "\"tab\\t\" = \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = FormatProfile(Build({{c.app, c.key, c.value}}));
        // The search spans both lines and the breaks around them, so the key must stand directly
        // below its header and neither line may carry anything more.
        EXPECT_NE(text.find("\n" + c.section + "\n" + c.line + "\n"), std::string::npos) << text;
        // The header is comment lines only.
        EXPECT_EQ(text.front(), '#');
        // Walks from line start to line start as far as the first bracket, which opens the
        // section. A blank line is seen as its own line break.
        for (size_t at = 0; at < text.find('['); at = text.find('\n', at) + 1) {
            EXPECT_TRUE(text[at] == '#' || text[at] == '\n') << at;
        }
    }
}

TEST(ProfileFormat, ReadsWhatParsesAndSkipsTheRest) {
    struct Case {
        const char* what;
        std::string text;
        Entries expected;
    };
    // A line that does not parse is dropped whole: Trailing = "a" junk yields no entry, not the a
    // before the junk. A broken header also ends the section before it, so B, C, D and E are lost
    // instead of being added to App.
    const std::vector<Case> cases = {
        {"hand-edited spacing, comments and hex forms",
         "  # note\n\n [ App ] \n\tKey\t=\t\"v\"  \nLower = hex:0a0B\nSpaced = hex:  01  02 \n",
         {{"App", "Key", "v\0"s}, {"App", "Lower", "\x0a\x0b"s}, {"App", "Spaced", "\x01\x02"s}}},
        {"CRLF line ends and a byte order mark",
         "\xEF\xBB\xBF[App]\r\nKey = \"v\"\r\nData = hex: 01\r\n",
         {{"App", "Key", "v\0"s}, {"App", "Data", "\x01"s}}},
        {"lines that do not parse",
         "[App]\nGood = \"1\"\nBadEscape = \"a\\qb\"\nUnclosed = \"abc\nOdd = hex: 012\nNotHex = hex: zz\n"
         "Trailing = \"a\" junk\nNoEquals \"x\"\n = \"no key\"\nBareValue = text\nShortX = \"\\x4\"\n"
         "Good2 = hex: 02\n",
         {{"App", "Good", "1\0"s}, {"App", "Good2", "\x02"s}}},
        {"keys before any section", "Orphan = \"x\"\n[App]\nKey = \"v\"\n", {{"App", "Key", "v\0"s}}},
        {"a section header that does not parse hides its keys",
         "[App]\nA = \"1\"\n[Broken\nB = \"2\"\n[] \nC = \"3\"\n[\"\\x00\"]\nD = \"4\"\n[X] junk\nE = \"5\"\n"
         "[Next]\nF = \"6\"\n",
         {{"App", "A", "1\0"s}, {"Next", "F", "6\0"s}}},
        {"a name with a zero byte", "[App]\n\"a\\x00b\" = \"x\"\nKey = \"v\"\n", {{"App", "Key", "v\0"s}}},
        {"repeated sections merge, a repeated key keeps its place and takes the last value",
         "[A]\nk = \"1\"\nj = \"2\"\n[B]\nk = \"3\"\n[A]\nk = \"4\"\n",
         {{"A", "k", "4\0"s}, {"A", "j", "2\0"s}, {"B", "k", "3\0"s}}},
        {"an empty section is no application", "[Empty]\n[Full]\nk = \"v\"\n", {{"Full", "k", "v\0"s}}},
        {"truncated inside a string", "[App]\nKey = \"v\"\nPath = \"/usr/lo", {{"App", "Key", "v\0"s}}},
        {"truncated inside a header", "[App]\nKey = \"v\"\n[Secon", {{"App", "Key", "v\0"s}}},
        {"binary garbage around good lines",
         "\x00\xFF\xFE[\x01\x02\n\x00\x00=\"\"\n[App]\nKey = \"v\"\n\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\n"s,
         {{"App", "Key", "v\0"s}}},
        {"a raw control byte inside a string is taken as it is",
         "[App]\nKey = \"a\x01"
         "b\"\n",
         {{"App", "Key",
           "a\x01"
           "b\0"s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileContents parsed = ParseProfile(c.text);
        // On a failure the parsed contents are printed in their text form, which shows what was
        // read instead.
        EXPECT_TRUE(parsed == Build(c.expected)) << FormatProfile(parsed);
    }
}

// Names are drawn without zeros, because a name with a zero byte does not read back, as the table
// above shows. The distribution works on int since the standard does not allow it on char types.
std::string RandomBytes(std::mt19937& random, size_t length, bool allowZero) {
    std::uniform_int_distribution<int> byte(allowZero ? 0 : 1, 255);
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(byte(random));
    return bytes;
}

TEST(ProfileFormat, RandomContentsRoundTrip) {
    std::mt19937 random(20240601);
    // Names have at least one byte, as an empty section name does not parse; values may be empty.
    std::uniform_int_distribution<size_t> count(1, 6), nameLength(1, 10), valueLength(0, 40);
    for (int round = 0; round < 300; ++round) {
        ProfileContents contents;
        for (size_t a = count(random); a > 0; --a) {
            std::string app = RandomBytes(random, nameLength(random), false);
            for (size_t k = count(random); k > 0; --k) {
                std::string value = RandomBytes(random, valueLength(random), true);
                if (round % 2) {  // half of them strings, the way most values are
                    // Dropping the zeros and adding one at the end gives the shape that is written
                    // as a quoted string. The even rounds keep their raw bytes, which mostly go
                    // out as hex.
                    value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
                    value += '\0';
                }
                contents.Set(app, RandomBytes(random, nameLength(random), false), value);
            }
        }
        std::string text = FormatProfile(contents);
        ASSERT_TRUE(ParseProfile(text) == contents) << "round " << round << "\n" << text;
    }
}

TEST(ProfileFormat, MangledTextReadsStably) {
    // Quoted strings, hex values and names that need quotes are mixed here, so that the edits
    // below can land in each of these forms.
    ProfileContents contents = Build({{"Tunedeck", "ExtMixer", "/usr/bin/mixer\0"s},
                                      {"Tunedeck", "WinPos", std::string(36, '\x01')},
                                      {"Prog1", "Program", "pl\xC3\xA4y\0"s},
                                      {"Prog1", "Params", "-q \"x\"\\\0"s},
                                      {"we[ird]", " k=", AllByteValues()}});
    const std::string original = FormatProfile(contents);
    // The s suffix keeps the zero in the set, so that it can be drawn like the other characters.
    const std::string specials = "\"\\[]=#\n\r\t x\0\xFF"s;
    std::mt19937 random(77);
    std::uniform_int_distribution<size_t> edits(1, 8);
    for (int round = 0; round < 2000; ++round) {
        std::string text = original;
        // Ends early when the text is empty, as a cut at position 0 leaves it, because size() - 1
        // would then wrap around to a huge position.
        for (size_t e = edits(random); e > 0 && !text.empty(); --e) {
            size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(random);
            char special = specials[std::uniform_int_distribution<size_t>(0, specials.size() - 1)(random)];
            // Overwrites, inserts, erases or cuts off the rest. The edits of a round add up, so a
            // later one works on text that is already damaged.
            switch (random() % 4) {
                case 0:
                    text[at] = special;
                    break;
                case 1:
                    text.insert(at, 1, special);
                    break;
                case 2:
                    text.erase(at, 1);
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        // The damaged text need not yield the original contents; it must only read the same again
        // once written out.
        ASSERT_TRUE(tdtest::ReadsStably(text)) << "round " << round << "\n" << text;
    }
}

}  // namespace
