// What the installation gives the shell and the manual: the manual page and
// the completions of bash, zsh and fish each know every option that
// `tunedeck --help` shows; `cmake --install` puts each file where the
// desktop, man and the shells look; and the Debian package's changelog is
// the program's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

const std::string kSource = TD_SOURCE_DIR;
const std::string kCompletions = kSource + "/packaging/completions";

bool Installed(const std::string& program) {
    return tdtest::RunProgram({"sh", "-c", "command -v \"$1\"", "sh", program}).code == 0;
}

// The options of `tunedeck --help`: the first column of its option lines
// ("  -h, --help      show this help and end"), up to two blanks.
std::vector<std::string> HelpOptions() {
    const tdtest::Exit help = tdtest::RunProgram({tdtest::Tunedeck(), "--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    std::vector<std::string> options;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start < 2 || start == std::string::npos || line[start] != '-') continue;
        std::istringstream column(line.substr(start, line.find("  ", start) - start));
        // An option's value follows it after a blank ("--repeat off|all|one").
        for (std::string option; std::getline(column, option, ',');) {
            option = option.substr(option.find_first_not_of(' '));
            options.push_back(option.substr(0, option.find(' ')));
        }
    }
    EXPECT_GE(options.size(), 4u) << "no options found in:\n" << help.out;
    return options;
}

// Whether a line of the rendered page begins with the option, or names it
// after a comma ("-h, --help"), as the head of an item.
bool NamesAsItem(const std::string& page, const std::string& option) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        for (size_t at = line.find(option); at != std::string::npos; at = line.find(option, at + 1)) {
            const bool heads =
                line.find_first_not_of(' ') == at || (at >= 2 && line.compare(at - 2, 2, ", ") == 0);
            const size_t after = at + option.size();
            const bool whole = after == line.size() || line[after] == ' ' || line[after] == ',';
            if (heads && whole) return true;
        }
    }
    return false;
}

bool HasHeading(const std::string& page, const std::string& heading) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.substr(start) == heading) return true;
    }
    return false;
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// The manual page renders without a warning and names each option as an
// item of its own (at the start of a line, or after a comma: "-h, --help").
TEST(ManualPage, RendersWithoutWarningsAndNamesEveryOption) {
    ASSERT_TRUE(Installed("man")) << "man is not installed (man-db)";
    const std::string page = kSource + "/docs/tunedeck.1";
    const tdtest::Exit warned = tdtest::RunProgram(
        {"sh", "-c", "man --warnings -l \"$1\" 2>&1 >/dev/null", "sh", page}, {{"MANWIDTH", "80"}}, 60s);
    EXPECT_EQ(warned.code, 0);
    EXPECT_EQ(warned.out, "");

    const tdtest::Exit rendered = tdtest::RunProgram({"man", "-l", page}, {{"MANWIDTH", "80"}}, 60s);
    ASSERT_EQ(rendered.code, 0) << rendered.err;
    for (const std::string& option : HelpOptions()) {
        EXPECT_TRUE(NamesAsItem(rendered.out, option)) << option << " is no item of the manual page";
    }
    for (const char* section : {"OPTIONS", "Remote control", "EXIT STATUS", "ENVIRONMENT", "FILES"}) {
        EXPECT_TRUE(HasHeading(rendered.out, section)) << "no section " << section;
    }
}

// Runs the bash completion for the words of a command line, the last one
// being completed, in the folder dir; returns what it offers, one a line.
// With bashCompletion, bash-completion's own functions are there too, as in
// an interactive shell.
std::string BashCompletes(const std::vector<std::string>& words, const std::string& dir,
                          bool bashCompletion) {
    const std::string script =
        std::string(bashCompletion ? "source /usr/share/bash-completion/bash_completion\n" : "") +
        "source \"$1\"; shift\n"
        "[ \"$(complete -p tunedeck)\" = 'complete -F _tunedeck tunedeck' ] || exit 3\n"
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
        "_tunedeck tunedeck \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::vector<std::string> command = {"bash", "-c", script, "bash", kCompletions + "/tunedeck.bash"};
    command.insert(command.end(), words.begin(), words.end());
    const tdtest::Exit exit = tdtest::RunProgram(command, {}, 30s, dir);
    EXPECT_EQ(exit.code, 0) << exit.err
                            << (exit.code == 3 ? "complete -p names no completion of tunedeck" : "");
    return exit.out;
}

TEST(ShellCompletions, BashOffersEveryOptionAndThenFiles) {
    const std::string dir = tdtest::ScratchDir();
    tdtest::WriteFile(dir + "/first song.mp3", "");
    tdtest::WriteFile(dir + "/-dash.wav", "");
    tdtest::WriteFile(dir + "/folder/list.m3u", "");
    const std::vector<std::string> options = HelpOptions();
    for (bool bashCompletion : {false, true}) {
        SCOPED_TRACE(bashCompletion ? "with bash-completion" : "bash alone");
        if (bashCompletion && !std::filesystem::exists("/usr/share/bash-completion/bash_completion")) {
            ADD_FAILURE() << "bash-completion is not installed";
            continue;
        }
        const std::set<std::string> offered = Words(BashCompletes({"tunedeck", "-"}, dir, bashCompletion));
        for (const std::string& option : options)
            EXPECT_TRUE(offered.count(option)) << option << " is not offered";
        EXPECT_EQ(offered.size(), options.size()) << "an option that --help does not show is offered";

        EXPECT_EQ(BashCompletes({"tunedeck", "fi"}, dir, bashCompletion), "first song.mp3\n");
        EXPECT_EQ(BashCompletes({"tunedeck", "first song.mp3", "fo"}, dir, bashCompletion), "folder\n");
        EXPECT_EQ(BashCompletes({"tunedeck", "--", "-"}, dir, bashCompletion), "-dash.wav\n")
            << "after --, a word that begins with - names a file";
        // A remote control takes no file and no other option; after a file
        // only -- may follow.
        EXPECT_EQ(BashCompletes({"tunedeck", "--status", ""}, dir, bashCompletion), "\n");
        EXPECT_EQ(BashCompletes({"tunedeck", "first song.mp3", "--"}, dir, bashCompletion), "--\n");
        // A remote control that takes a value is offered its values.
        EXPECT_EQ(BashCompletes({"tunedeck", "--repeat", ""}, dir, bashCompletion), "off\nall\none\n");
        EXPECT_EQ(BashCompletes({"tunedeck", "--shuffle", "t"}, dir, bashCompletion), "toggle\n");
    }
}

// What zsh offers for a command line, the last word being completed, in the
// folder dir (through an interactive zsh on a pseudo-terminal).
std::set<std::string> ZshCompletes(const std::string& line, const std::string& dir) {
    const tdtest::Exit exit = tdtest::RunProgram(
        {"zsh", "-f", kSource + "/tests/resources/zsh_completes.zsh", kCompletions, line}, {}, 30s, dir);
    EXPECT_EQ(exit.code, 0) << exit.err << (exit.hung ? "zsh did not complete" : "");
    std::set<std::string> offered;
    std::istringstream lines(exit.out);
    for (std::string entry; std::getline(lines, entry);) offered.insert(entry);
    return offered;
}

TEST(ShellCompletions, ZshOffersEveryOptionAndThenFiles) {
    ASSERT_TRUE(Installed("zsh")) << "zsh is not installed";
    const std::string file = kCompletions + "/_tunedeck";
    const tdtest::Exit parsed = tdtest::RunProgram({"zsh", "-n", file});
    EXPECT_EQ(parsed.code, 0) << parsed.err;
    EXPECT_EQ(tdtest::ReadFile(file).rfind("#compdef tunedeck\n", 0), 0u);

    const std::string dir = tdtest::ScratchDir();
    tdtest::WriteFile(dir + "/first song.mp3", "");
    const std::set<std::string> offered = ZshCompletes("tunedeck -", dir);
    for (const std::string& option : HelpOptions()) {
        if (option == "--") continue;  // _arguments -S takes it as the end of the options
        EXPECT_TRUE(offered.count(option)) << option << " is not offered";
    }
    const std::set<std::string> files = ZshCompletes("tunedeck fi", dir);
    EXPECT_TRUE(files.count("first song.mp3") || files.count("first\\ song.mp3")) << "no file offered";
    EXPECT_EQ(ZshCompletes("tunedeck --status ", dir), std::set<std::string>{})
        << "a remote control takes no file";
}

TEST(ShellCompletions, FishOffersEveryOptionAndFiles) {
    ASSERT_TRUE(Installed("fish")) << "fish is not installed";
    const std::string file = kCompletions + "/tunedeck.fish";
    const tdtest::Exit parsed = tdtest::RunProgram({"fish", "-n", file});
    EXPECT_EQ(parsed.code, 0) << parsed.err;
    const std::string dir = tdtest::ScratchDir();
    tdtest::WriteFile(dir + "/first song.mp3", "");
    auto completes = [&](const std::string& line) {
        const tdtest::Exit exit = tdtest::RunProgram(
            {"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]", file, line}, {}, 30s, dir);
        EXPECT_EQ(exit.code, 0) << exit.err;
        std::set<std::string> offered;
        std::istringstream lines(exit.out);
        for (std::string entry; std::getline(lines, entry);)
            offered.insert(entry.substr(0, entry.find('\t')));
        return offered;
    };
    const std::set<std::string> offered = completes("tunedeck -");
    for (const std::string& option : HelpOptions()) {
        if (option == "--") continue;  // fish ends the options at -- itself
        EXPECT_TRUE(offered.count(option)) << option << " is not offered";
    }
    EXPECT_TRUE(completes("tunedeck fi").count("first song.mp3"));
}

struct INSTALLED_FILE {
    const char* path;  // under the prefix
    bool executable;
};

// cmake --install into a DESTDIR with the prefix of the README's command
// (the one the build is configured for): each file, and nothing else, where
// it belongs, and what it gives there works.
TEST(Installation, PutsEachFileWhereItBelongs) {
    const std::string cache = tdtest::ReadFile(TD_BUILD_DIR "/CMakeCache.txt");
    if (cache.find("\nCMAKE_INSTALL_PREFIX:PATH=/usr/local\n") == std::string::npos) {
        GTEST_SKIP() << "the build is configured for another prefix than /usr/local";
    }
    const std::string destdir = tdtest::Scratch("destdir");
    const tdtest::Exit install =
        tdtest::RunProgram({TD_CMAKE_COMMAND, "--install", TD_BUILD_DIR}, {{"DESTDIR", destdir}}, 120s);
    ASSERT_EQ(install.code, 0) << install.out << install.err;

    const INSTALLED_FILE expected[] = {
        {"bin/tunedeck", true},
        {"lib/tunedeck/tunedeck", true},
        {"lib/tunedeck/libtdplatform.so", false},
        {"lib/tunedeck/tdplatform_qt.so", false},
        {"lib/tunedeck/tdtags", true},
        {"share/applications/tunedeck.desktop", false},
        {"share/metainfo/io.github.tunedeck.tunedeck.metainfo.xml", false},
        {"share/man/man1/tunedeck.1.gz", false},
        {"share/bash-completion/completions/tunedeck", false},
        {"share/zsh/site-functions/_tunedeck", false},
        {"share/fish/vendor_completions.d/tunedeck.fish", false},
        {"share/icons/hicolor/16x16/apps/tunedeck.png", false},
        {"share/icons/hicolor/22x22/apps/tunedeck.png", false},
        {"share/icons/hicolor/24x24/apps/tunedeck.png", false},
        {"share/icons/hicolor/32x32/apps/tunedeck.png", false},
        {"share/icons/hicolor/48x48/apps/tunedeck.png", false},
        {"share/icons/hicolor/64x64/apps/tunedeck.png", false},
        {"share/icons/hicolor/128x128/apps/tunedeck.png", false},
        {"share/icons/hicolor/256x256/apps/tunedeck.png", false},
        {"share/icons/hicolor/scalable/apps/tunedeck.svg", false},
        {"share/locale/de/LC_MESSAGES/tunedeck.mo", false},
        {"share/locale/fr/LC_MESSAGES/tunedeck.mo", false},
    };
    const std::string prefix = destdir + "/usr/local";
    std::set<std::string> wanted;
    for (const INSTALLED_FILE& file : expected) {
        SCOPED_TRACE(file.path);
        wanted.insert(file.path);
        const std::filesystem::path path = prefix + "/" + file.path;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "not installed";
        const auto perms = std::filesystem::status(path).permissions();
        EXPECT_EQ((perms & std::filesystem::perms::others_exec) != std::filesystem::perms::none,
                  file.executable);
        EXPECT_NE(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destdir)) {
        if (entry.is_directory()) continue;
        const std::string path = entry.path().string();
        EXPECT_TRUE(path.rfind(prefix + "/", 0) == 0 && wanted.count(path.substr(prefix.size() + 1)))
            << path << " is installed too";
    }

    // The installed command answers, and the program finds its libraries.
    const tdtest::Exit version = tdtest::RunProgram({prefix + "/bin/tunedeck", "--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("Tunedeck ", 0), 0u) << version.out;
    const tdtest::Exit libraries = tdtest::RunProgram({"ldd", prefix + "/lib/tunedeck/tunedeck"});
    EXPECT_EQ(libraries.out.find("not found"), std::string::npos) << libraries.out;

    const tdtest::Exit warned = tdtest::RunProgram({"sh", "-c", "man --warnings -l \"$1\" 2>&1 >/dev/null",
                                                    "sh", prefix + "/share/man/man1/tunedeck.1.gz"},
                                                   {{"MANWIDTH", "80"}}, 60s);
    EXPECT_EQ(warned.code, 0);
    EXPECT_EQ(warned.out, "") << "the installed manual page";
    // The metainfo with the desktop entry and the icon it launches.
    if (!Installed("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed (appstream)";
    const tdtest::Exit validated =
        tdtest::RunProgram({"appstreamcli", "validate-tree", "--no-net", prefix}, {}, 60s);
    EXPECT_EQ(validated.code, 0) << validated.out << validated.err;
}

// The Debian package's changelog names the version it packs.
TEST(Installation, ThePackagesChangelogIsTheProgramsVersion) {
    const std::string changelog = tdtest::ReadFile(kSource + "/packaging/debian/changelog");
    const tdtest::Exit version = tdtest::RunProgram({tdtest::Tunedeck(), "--version"});
    ASSERT_EQ(changelog.rfind("tunedeck (", 0), 0u);
    EXPECT_EQ("Tunedeck " + changelog.substr(10, changelog.find(')') - 10) + "\n", version.out)
        << "packaging/debian/changelog has no entry for it";
}

}  // namespace
