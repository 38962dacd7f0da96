// The translations: every text the sources mark for translation is in the
// German and the French catalogue, translated, with the same printf
// placeholders and line breaks; and the real program speaks the language
// of its locale, and under English, C and POSIX locales shows its texts as
// they are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;
using namespace std::chrono_literals;

struct Entry {
    std::string translation;  // as written in the catalogue, escapes and all
    bool fuzzy = false;
};

// A catalogue's entries by message id (as written, escapes and all); the
// header (the empty id) is left out.
std::map<std::string, Entry> ReadCatalogue(const std::string& path) {
    std::map<std::string, Entry> entries;
    std::ifstream in(path);
    std::string line, id, text;
    std::string* reading = nullptr;
    bool fuzzy = false, haveId = false;
    auto finish = [&] {
        if (haveId && !id.empty()) entries[id] = {text, fuzzy};
        id.clear();
        text.clear();
        fuzzy = haveId = false;
        reading = nullptr;
    };
    auto quoted = [](const std::string& from) {
        const size_t first = from.find('"'), last = from.rfind('"');
        return first == last ? std::string() : from.substr(first + 1, last - first - 1);
    };
    while (std::getline(in, line)) {
        if (line.rfind("#,", 0) == 0) {
            if (haveId) finish();
            fuzzy = line.find("fuzzy") != std::string::npos;
        } else if (line.rfind("msgid ", 0) == 0) {
            if (haveId) finish();
            haveId = true;
            id = quoted(line);
            reading = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            text = quoted(line);
            reading = &text;
        } else if (!line.empty() && line[0] == '"' && reading) {
            *reading += quoted(line);
        }
    }
    finish();
    return entries;
}

// The source files whose texts a user reads: every folder of the program,
// not the tests or the benchmarks.
std::vector<std::string> ProgramSources() {
    std::vector<std::string> files;
    for (const char* folder : {"app", "platform", "player", "queue", "resources", "settings", "ui"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(TD_SOURCE_DIR) + "/" + folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(entry.path().string());
        }
    }
    return files;
}

// The message ids the sources mark, as xgettext finds them.
std::vector<std::string> MarkedTexts() {
    const std::string pot = tdtest::Scratch("tunedeck.pot");
    std::vector<std::string> command = {"xgettext",
                                        "--from-code=UTF-8",
                                        "--language=C++",
                                        "--keyword=TR",
                                        "--keyword=TR_NOOP",
                                        "--no-location",
                                        "-o",
                                        pot};
    const std::vector<std::string> sources = ProgramSources();
    command.insert(command.end(), sources.begin(), sources.end());
    const Exit extracted = RunProgram(command, {}, 60s);
    EXPECT_EQ(extracted.code, 0) << extracted.err;
    std::vector<std::string> ids;
    for (const auto& [id, entry] : ReadCatalogue(pot)) ids.push_back(id);
    return ids;
}

// The printf directives of a text, in order ("%s", "%u", "%02ld"), and its
// line breaks.
std::vector<std::string> Placeholders(const std::string& text) {
    static const std::string flags = "-+ #0123456789.", lengths = "hlLqjzt", conversions = "diouxXeEfgGcsp%";
    std::vector<std::string> found;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        size_t end = at + 1;
        while (end < text.size() && flags.find(text[end]) != std::string::npos) ++end;
        while (end < text.size() && lengths.find(text[end]) != std::string::npos) ++end;
        if (end < text.size() && conversions.find(text[end]) != std::string::npos) ++end;
        found.push_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}
size_t LineBreaks(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2)) ++count;
    return count;
}

// A catalogue text as the program shows it.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

std::string Catalogue(const std::string& language) {
    return std::string(TD_SOURCE_DIR) + "/po/" + language + ".po";
}

TEST(Catalogues, EveryMarkedTextIsTranslatedInEachLanguage) {
    const std::vector<std::string> ids = MarkedTexts();
    ASSERT_GT(ids.size(), 100u) << "xgettext found almost no marked texts";
    for (const char* language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        const std::map<std::string, Entry> catalogue = ReadCatalogue(Catalogue(language));
        for (const std::string& id : ids) {
            SCOPED_TRACE(id);
            const auto found = catalogue.find(id);
            ASSERT_NE(found, catalogue.end())
                << "not in po/" << language << ".po: add it with its translation";
            EXPECT_FALSE(found->second.translation.empty()) << "not translated";
            EXPECT_FALSE(found->second.fuzzy) << "marked fuzzy";
            EXPECT_EQ(Placeholders(found->second.translation), Placeholders(id)) << "the placeholders differ";
            EXPECT_EQ(LineBreaks(found->second.translation), LineBreaks(id)) << "the line breaks differ";
        }
        for (const auto& [id, entry] : catalogue) {
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end())
                << "po/" << language << ".po holds a text the sources no longer have: " << id;
        }
    }
}

// Locales of the test's own, made from the C library's locale sources, so
// that the test does not depend on those the machine has generated.
class Languages : public ProgramTest {
protected:
    static void SetUpTestSuite() {
        const std::string folder = tdtest::Scratch("locales");
        std::filesystem::create_directories(folder);
        for (const char* locale : {"de_DE", "fr_FR", "en_US"}) {
            const Exit made = RunProgram(
                {"localedef", "-i", locale, "-f", "UTF-8", folder + "/" + locale + ".UTF-8"}, {}, 120s);
            ASSERT_TRUE(std::filesystem::exists(folder + "/" + locale + ".UTF-8")) << made.out << made.err;
        }
    }
    // The environment of a user whose locale is `locale`, through `how`
    // (LANG, LC_MESSAGES or LC_ALL).
    static Env Locale(const std::string& locale, const std::string& how = "LANG") {
        Env env = {{"LOCPATH", tdtest::Scratch("locales")},
                   {"LANG", std::nullopt},
                   {"LC_ALL", std::nullopt},
                   {"LC_MESSAGES", std::nullopt},
                   {"LANGUAGE", std::nullopt}};
        env[how] = locale;
        return env;
    }
    static std::string Translation(const std::string& language, const std::string& id) {
        return Unescaped(ReadCatalogue(Catalogue(language)).at(id).translation);
    }
    // The help's message id, as the catalogue writes it.
    static std::string HelpId() {
        for (const auto& [id, entry] : ReadCatalogue(Catalogue("de")))
            if (id.rfind("Usage: tunedeck", 0) == 0) return id;
        return "";
    }
};

// `--help` and the one-line messages come from the command itself, which
// is linked statically: it reads the catalogue with the C library alone.
TEST_F(Languages, TheCommandSpeaksTheLanguageOfItsLocale) {
    const std::string helpId = HelpId();
    ASSERT_FALSE(helpId.empty());
    const struct {
        std::string locale, how, language;
    } cases[] = {
        {"de_DE.UTF-8", "LANG", "de"},   {"fr_FR.UTF-8", "LANG", "fr"}, {"de_DE.UTF-8", "LC_MESSAGES", "de"},
        {"fr_FR.UTF-8", "LC_ALL", "fr"}, {"en_US.UTF-8", "LANG", ""},   {"C", "LANG", ""},
        {"POSIX", "LC_ALL", ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.how + "=" + each.locale);
        const Exit help = RunProgram({Tunedeck(), "--help"}, Locale(each.locale, each.how));
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out, each.language.empty() ? Unescaped(helpId) : Translation(each.language, helpId));
        const Exit unknown = RunProgram({Tunedeck(), "--bogus"}, Locale(each.locale, each.how));
        const std::string said = "tunedeck: unknown option '%s' (try --help)\n";
        const std::string format =
            each.language.empty()
                ? said
                : Translation(each.language, "tunedeck: unknown option '%s' (try --help)\\n");
        EXPECT_EQ(unknown.err,
                  format.substr(0, format.find("%s")) + "--bogus" + format.substr(format.find("%s") + 2));
        const Exit remote = RunProgram({Tunedeck(), "--status"}, Locale(each.locale, each.how));
        EXPECT_EQ(remote.err, each.language.empty()
                                  ? "tunedeck: Tunedeck is not running.\n"
                                  : Translation(each.language, "tunedeck: Tunedeck is not running.\\n"));
    }
}

// Translated, the statically linked command still loads no library: the
// catalogue is read by the C library itself, without a character set
// conversion of its own.
TEST_F(Languages, TheTranslatedCommandLoadsNoLibrary) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's runtime is a shared library the command loads";
#else
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(locale);
        const std::string trace = tdtest::Scratch("opened.txt");
        const Exit help = RunProgram(
            {"strace", "-f", "-e", "trace=openat,open", "-o", trace, Tunedeck(), "--help"}, Locale(locale));
        ASSERT_EQ(help.code, 0) << help.err;
        const std::string opened = tdtest::ReadFile(trace);
        EXPECT_NE(opened.find("LC_MESSAGES/tunedeck.mo"), std::string::npos)
            << "the catalogue was not read:\n"
            << opened;
        EXPECT_TRUE(opened.find(".so\"") == std::string::npos && opened.find(".so.") == std::string::npos)
            << "a library was opened:\n"
            << opened;
    }
#endif
}

// A box of the program itself: a song of a type no player plays.
TEST_F(Languages, TheProgramsBoxesSpeakTheLanguageOfItsLocale) {
    const std::string song = tdtest::WriteFile(tdtest::Scratch("songs/tune.xyz"), "song");
    const struct {
        std::string locale, title;
    } cases[] = {
        {"de_DE.UTF-8", "Tunedeck: Warnung!"},
        {"fr_FR.UTF-8", "Tunedeck : avertissement !"},
        {"en_US.UTF-8", "Tunedeck: Warning!"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.locale);
        EXPECT_EQ(each.title, each.locale == "en_US.UTF-8"
                                  ? "Tunedeck: Warning!"
                                  : Translation(each.locale.substr(0, 2), "Tunedeck: Warning!"));
        Instance instance({song}, Locale(each.locale));
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(AnswerBox("^" + each.title + "$", instance.pid()))
            << "no box titled " << each.title << "; the screen showed:\n"
            << Screen();
        EXPECT_EQ(instance.Close(), 0);
    }
}

}  // namespace
