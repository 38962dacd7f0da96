// What the installation gives the desktop: the desktop entry, valid and
// naming only MIME types the desktop's database knows, the icon in the icon
// theme's sizes, and the AppStream metainfo of software centres.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/resources/png_image.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

// Checks the desktop files as they lie in the source tree, since the paths are built on kSource,
// which the build sets through TD_SOURCE_DIR. The tests share only that root and the helpers, so
// they can run in any order. Metainfo is not parsed as XML: Between cuts values out of the raw
// text, which are then compared with the entry's name, the output of --version and the pictures on
// disk. The outside validators run as child processes, and only the AppStream one may be absent.
const std::string kSource = TD_SOURCE_DIR;

// Reads one type per line. If the file can't be opened the loop body never runs and the set comes
// back empty, so the caller has to test for that.
std::set<std::string> KnownMimeTypes() {
    std::ifstream in("/usr/share/mime/types");
    std::set<std::string> types;
    for (std::string line; std::getline(in, line);) types.insert(line);
    return types;
}

TEST(DesktopFiles, TheEntryIsValidAndNamesKnownMimeTypes) {
    const std::string entry = kSource + "/app/tunedeck.desktop";
    const tdtest::Exit validated = tdtest::Run({"desktop-file-validate", entry});
    // Both streams are joined because the validator may print warnings or hints and still exit
    // with 0; the entry has to pass without a word on either.
    const std::string said = validated.out + validated.err;
    EXPECT_EQ(validated.code, 0) << said;
    EXPECT_EQ(said, "");

    const std::set<std::string> known = KnownMimeTypes();
    // Stops here on an empty database, or the loop below would report all listed types as unknown.
    ASSERT_FALSE(known.empty()) << "no MIME database in /usr/share/mime";
    std::istringstream text(tdtest::ReadFile(entry));
    std::string mimeTypes;
    for (std::string line; std::getline(text, line);) {
        // rfind from position 0 is a prefix test, and 9 is the length of "MimeType=". Without such
        // a line the list stays empty and the required types below fail.
        if (line.rfind("MimeType=", 0) == 0) mimeTypes = line.substr(9);
    }
    std::istringstream list(mimeTypes);
    std::set<std::string> listed;
    for (std::string type; std::getline(list, type, ';');) {
        // A doubled semicolon gives an empty piece. The one that closes the list does not, as
        // getline then finds nothing left and ends the loop.
        if (type.empty()) continue;
        EXPECT_TRUE(known.count(type)) << type << " is no MIME type the desktop knows (an alias, or unknown)";
        listed.insert(type);
    }
    // The least the entry must offer; it may list more, as long as the database knows them.
    for (const char* type :
         {"audio/mpeg", "audio/x-opus+ogg", "audio/x-vorbis+ogg", "audio/flac", "audio/x-wav",
          "audio/x-wavpack", "audio/x-ape", "audio/x-musepack", "audio/x-matroska", "audio/webm",
          "audio/midi", "audio/x-mod", "audio/x-it", "audio/x-s3m", "audio/x-xm", "audio/x-mpegurl",
          "audio/x-scpls", "application/vnd.apple.mpegurl"}) {
        EXPECT_TRUE(listed.count(type)) << type << " is missing";
    }
}

TEST(DesktopFiles, TheIconComesInTheThemeSizes) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::string data = tdtest::ReadFile(kSource + "/resources/icons/" + name + "/tunedeck.png");
        tdtest::PngImage image;
        std::string error;
        // An assertion, because the checks below read pixels that exist only after a successful
        // decode.
        ASSERT_TRUE(tdtest::ReadPng(reinterpret_cast<const uint8_t*>(data.data()), data.size(), image, error)) << error;
        EXPECT_EQ(image.width, static_cast<uint32_t>(size));
        EXPECT_EQ(image.height, static_cast<uint32_t>(size));
        EXPECT_EQ(image.at(0, 0).a, 0) << "the corners are transparent";
        // The middle pixel, (11, 11) for size 22, must be opaque, so a fully transparent picture
        // fails.
        EXPECT_EQ(image.at(static_cast<uint32_t>(size / 2), static_cast<uint32_t>(size / 2)).a, 255);
    }
    // The drawing must open with its svg tag at the first byte, so an XML declaration before it
    // would fail.
    const std::string svg = tdtest::ReadFile(kSource + "/resources/icons/scalable/tunedeck.svg");
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// The text after the first open up to the next close, or "".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return {};
    // The search starts behind open, which may itself contain close's text. In "<id>x</id>" with
    // "<id>" and "<", start is 0 and end is 5, leaving 5 - 0 - 4 = 1 character.
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(start + open.size(), end - start - open.size());
}

// The metainfo's id names its file; it launches the desktop entry, whose
// name the running program gives as its own; its newest release is the
// program's version; and its screenshots are pictures in docs/.
TEST(DesktopFiles, TheMetainfoIsValidAndMatchesTheEntryAndTheProgram) {
    const std::string id = "io.github.tunedeck.tunedeck";
    const std::string path = kSource + "/docs/" + id + ".metainfo.xml";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string text = tdtest::ReadFile(path);
    EXPECT_EQ(Between(text, "<id>", "<"), id);
    EXPECT_EQ(Between(text, "<launchable type=\"desktop-id\">", "<"), "tunedeck.desktop")
        << "the desktop entry is app/tunedeck.desktop, the name the program gives";

    const tdtest::Exit version = tdtest::RunProgram({tdtest::Tunedeck(), "--version"});
    // Between takes the first release in the text, so a new release must go on top of the list,
    // with version as the tag's first attribute.
    EXPECT_EQ("Tunedeck " + Between(text, "<release version=\"", "\"") + "\n", version.out)
        << "the newest release is not the program's version";

    int cImages = 0;
    for (size_t at = text.find("<image>"); at != std::string::npos; at = text.find("<image>", at + 1)) {
        ++cImages;
        const std::string url = Between(text.substr(at), "<image>", "<");
        const size_t docs = url.rfind("/docs/");
        // Also catches an empty url. Without the assertion, substr(npos) below would throw; with
        // it, ".../docs/a.png" becomes kSource + "/docs/a.png".
        ASSERT_NE(docs, std::string::npos) << url << " is no picture from docs/";
        EXPECT_TRUE(std::filesystem::exists(kSource + url.substr(docs)))
            << url << ": no such picture in docs/";
    }
    EXPECT_GE(cImages, 1) << "no screenshot";

    // The skip stands after the text checks, so those still run, and their failures still count,
    // where the tool is absent.
    if (!std::filesystem::exists("/usr/bin/appstreamcli"))
        GTEST_SKIP() << "appstreamcli is not installed (appstream)";
    const tdtest::Exit validated =
        tdtest::RunProgram({"appstreamcli", "validate", "--no-net", path}, {}, std::chrono::seconds(60));
    EXPECT_EQ(validated.code, 0) << validated.out << validated.err;
}

}  // namespace
