// What PlatQuerySongTags reads of each kind of song file, fixtures made at
// test time, and its cache: a file is read once while its size and time stay
// as they were, and again once either changes.
#include "platform/song_tags.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_support.h"

namespace {

using tdtest::Scratch;

struct Read {
    std::string title;
    std::string artist;
    std::string album;
    ULONG ms = 0;
    ULONG tunes = 0;
};

Read Query(const std::string& path) {
    SONGTAGS tags;
    EXPECT_EQ(PlatQuerySongTags(path.c_str(), &tags), NO_ERROR) << path;
    return {tags.szTitle, tags.szArtist, tags.szAlbum, tags.ulMilliseconds, tags.cTunes};
}

struct Case {
    const char* name;
    std::function<std::string()> make;
    Read expected;
    ULONG msSlack;  // how far the length may lie from the expected one
};

// Each kind of file, with and without what it could say.
TEST(SongTags, EachKindOfFileSaysWhatItHolds) {
    const std::string dir = tdtest::ScratchDir();
    const std::string hvsc = Scratch("C64Music");
    mkdir(hvsc.c_str(), 0700);
    mkdir((hvsc + "/DOCUMENTS").c_str(), 0700);
    mkdir((hvsc + "/MUSICIANS").c_str(), 0700);
    mkdir((hvsc + "/MUSICIANS/T").c_str(), 0700);
    const std::string known =
        tdtest::PsidTune(hvsc + "/MUSICIANS/T/known.sid", "Known tune", "Hand \xE9", 3, 2);
    const std::string unknown = tdtest::PsidTune(hvsc + "/MUSICIANS/T/unknown.sid", "<?>", "Nobody", 1, 1);
    tdtest::WriteFile(hvsc + "/DOCUMENTS/Songlengths.md5",
                      "[Database]\n; /MUSICIANS/T/known.sid\n" + tdtest::Md5Hex(known) +
                          "=0:10 3:25.500(G) 0:07\n; a line that is no entry\nzz=1:00\n");
    const std::string plain = tdtest::PsidTune(dir + "/loose.sid", "Loose", "Someone", 4, 0);

    const Case cases[] = {
        {"wav with ID3v2",
         [&] {
             return tdtest::TaggedWav(dir + "/a.wav", {"Título", "Ärtist", "Album"}, 1500);
         },
         {"Título", "Ärtist", "Album", 1500, 0},
         20},
        {"wav without a tag",
         [&] { return tdtest::TaggedWav(dir + "/bare.wav", {}, 2000); },
         {"", "", "", 2000, 0},
         20},
        {"mp3 with ID3v2",
         [&] {
             return tdtest::TaggedMp3(dir + "/b.mp3", {"Song", "Band", "Record"}, 100);
         },
         {"Song", "Band", "Record", 2612, 0},
         60},
        {"flac with comments",
         [&] {
             return tdtest::TaggedFlac(dir + "/c.flac", {"Flac song", "Singer", ""}, 441000);
         },
         {"Flac song", "Singer", "", 10000, 0},
         20},
        {"tracker module",
         [&] { return tdtest::TinyMod(dir + "/d.mod", "Tiny tune"); },
         {"Tiny tune", "", "", 7680, 0},
         100},
        {"SID with its length", [&] { return known; }, {"Known tune", "Hand \xC3\xA9", "", 205500, 3}, 0},
        {"SID not in the database", [&] { return unknown; }, {"", "Nobody", "", 0, 1}, 0},
        {"SID without a database", [&] { return plain; }, {"Loose", "Someone", "", 0, 4}, 0},
        {"text named like a song",
         [&] { return tdtest::WriteFile(dir + "/e.mp3", "no song at all\n"); },
         {"", "", "", 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read got = Query(c.make());
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.artist, c.expected.artist);
        EXPECT_EQ(got.album, c.expected.album);
        EXPECT_NEAR(static_cast<double>(got.ms), static_cast<double>(c.expected.ms), c.msSlack);
        EXPECT_EQ(got.tunes, c.expected.tunes);
    }
}

TEST(SongTags, AFileThatIsNotThereIsSaidSo) {
    SONGTAGS tags;
    EXPECT_EQ(PlatQuerySongTags(Scratch("gone.mp3").c_str(), &tags), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(PlatQuerySongTags(tdtest::ScratchDir().c_str(), &tags), ERROR_FILE_NOT_FOUND);
}

TEST(SongTags, ALongTitleIsCutAtACharacterBoundary) {
    std::string title;
    while (title.size() < CCH_SONGTAG + 10) title += "\xC3\xA9";  // é, two bytes each
    const Read got = Query(tdtest::TaggedWav(Scratch("long.wav"), {title, "", ""}, 100));
    ASSERT_FALSE(got.title.empty());
    EXPECT_LT(got.title.size(), CCH_SONGTAG);
    EXPECT_EQ(got.title.size() % 2, 0u) << "cut inside a character";
    EXPECT_EQ(title.compare(0, got.title.size(), got.title), 0);
}

void SetTime(const std::string& path, time_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// A file whose size and time are as when it was read is not read again: a
// tag changed behind the cache's back (same size, same time) still shows
// the old title. A changed time, or a changed size, reads it again.
TEST(SongTags, AFileIsReadOnceUntilItsSizeOrTimeChanges) {
    const std::string path = Scratch("cached.wav");
    tdtest::TaggedWav(path, {"First", "A", ""}, 500);
    SetTime(path, 1000000000);
    EXPECT_EQ(Query(path).title, "First");

    tdtest::TaggedWav(path, {"Other", "A", ""}, 500);  // as long as "First"
    SetTime(path, 1000000000);
    EXPECT_EQ(Query(path).title, "First") << "read again though nothing the cache keys on changed";

    SetTime(path, 1000000100);
    EXPECT_EQ(Query(path).title, "Other") << "a new time was not read again";

    tdtest::TaggedWav(path, {"Longer title", "A", ""}, 500);
    SetTime(path, 1000000100);
    EXPECT_EQ(Query(path).title, "Longer title") << "a new size was not read again";

    const std::string folder = std::string(getenv("HOME")) + "/.cache/tunedeck";
    struct stat st {};
    EXPECT_EQ(stat((folder + "/tags.sqlite").c_str(), &st), 0) << "no cache in the user's cache folder";
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the cache folder is not private";
}

// Losing the cache loses nothing, and one that is no database is made
// anew and then works as a cache.
TEST(SongTags, ADamagedCacheIsMadeAnew) {
    const std::string folder = std::string(getenv("HOME")) + "/.cache/tunedeck";
    std::filesystem::create_directories(folder);
    tdtest::WriteFile(folder + "/tags.sqlite", std::string(4096, 'x'));
    const std::string path = Scratch("again.wav");
    tdtest::TaggedWav(path, {"Again", "B", ""}, 500);
    SetTime(path, 1000000000);
    EXPECT_EQ(Query(path).title, "Again");
    tdtest::TaggedWav(path, {"Other", "B", ""}, 500);
    SetTime(path, 1000000000);
    EXPECT_EQ(Query(path).title, "Again") << "the new cache did not keep what was read";
}

// The libraries that read songs are the reader's: the asking process loads
// none of them. Ending the reader loses nothing: the next question starts
// it again, with the cache as it was, and every kind of file is read as
// before.
TEST(SongTags, QuestionsAfterTheReaderEndedAreAnsweredAsBefore) {
    const std::string wav = Scratch("kept.wav");
    tdtest::TaggedWav(wav, {"Kept", "A", ""}, 500);
    SetTime(wav, 1000000000);
    EXPECT_EQ(Query(wav).title, "Kept");
    const Read first = Query(tdtest::TinyMod(Scratch("first.mod"), "First tune"));
    EXPECT_EQ(first.title, "First tune");
    EXPECT_EQ(tdtest::ChildrenNamed("tdtags"), 1);
    // (TagLib itself is the fixtures' here.)
    for (const char* library : {"libopenmpt.so.0", "libsqlite3.so.0"}) {
        void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_EQ(loaded, nullptr) << library << " is loaded by the asking process";
        if (loaded) dlclose(loaded);
    }

    PlatReleaseSongTags();
    EXPECT_EQ(tdtest::ChildrenNamed("tdtags"), 0) << "the reader outlived the asking";
    tdtest::TaggedWav(wav, {"Other", "A", ""}, 500);  // as long as "Kept"
    SetTime(wav, 1000000000);
    EXPECT_EQ(Query(wav).title, "Kept") << "the cache was lost with the reader";
    const Read second = Query(tdtest::TinyMod(Scratch("second.mod"), "Second tune"));
    EXPECT_EQ(second.title, "Second tune");
    EXPECT_NEAR(static_cast<double>(second.ms), 7680, 100);
    PlatReleaseSongTags();
    PlatReleaseSongTags();
    EXPECT_EQ(Query(wav).title, "Kept");
}

// Many songs asked at once are answered each as alone, in their order,
// past the questions that go to the reader together; a reader that ended
// costs the first of them only.
TEST(SongTags, ManySongsAskedAtOnceAreEachAnsweredAsAlone) {
    std::vector<std::string> paths;
    std::vector<std::string> titles;
    for (int i = 0; i < 70; ++i) {
        if (i % 10 == 3) {
            paths.push_back(Scratch("missing" + std::to_string(i) + ".wav"));
            titles.push_back("");
        } else if (i == 5) {
            paths.push_back("");
            titles.push_back("");
        } else {
            titles.push_back("Song " + std::to_string(i));
            paths.push_back(tdtest::TaggedWav(Scratch("many" + std::to_string(i) + ".wav"), {titles.back(), "", ""}, 100));
        }
    }
    std::vector<PCSZ> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    std::vector<SONGTAGS> tags(paths.size());
    std::vector<APIRET> codes(paths.size());
    PlatQuerySongTagsMany(pointers.data(), static_cast<ULONG>(paths.size()), tags.data(), codes.data());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(codes[i], titles[i].empty() ? APIRET(ERROR_FILE_NOT_FOUND) : APIRET(NO_ERROR));
        EXPECT_EQ(std::string(tags[i].szTitle), titles[i]);
    }

    const std::vector<long> readers = tdtest::ChildPids("tdtags");
    ASSERT_EQ(readers.size(), 1u);
    ASSERT_EQ(kill(static_cast<pid_t>(readers[0]), SIGKILL), 0);
    ASSERT_TRUE(tdtest::WaitUntil([] { return tdtest::ChildrenNamed("tdtags") == 0; }));
    const PCSZ three[] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str()};
    SONGTAGS threeTags[3];
    APIRET threeCodes[3];
    PlatQuerySongTagsMany(three, 3, threeTags, threeCodes);
    EXPECT_EQ(threeCodes[0], APIRET(ERROR_MOD_NOT_FOUND)) << "answered by a reader that ended";
    EXPECT_EQ(threeCodes[1], APIRET(NO_ERROR));
    EXPECT_EQ(std::string(threeTags[1].szTitle), "Song 1");
    EXPECT_EQ(threeCodes[2], APIRET(NO_ERROR));
    EXPECT_EQ(std::string(threeTags[2].szTitle), "Song 2");
}

// A reader that ends while it reads (a library failing on a file) costs
// that file only: the next question starts another reader.
TEST(SongTags, AReaderThatEndsIsStartedAgain) {
    const std::string wav = tdtest::TaggedWav(Scratch("again.wav"), {"Again", "", ""}, 500);
    EXPECT_EQ(Query(wav).title, "Again");
    const std::vector<long> readers = tdtest::ChildPids("tdtags");
    ASSERT_EQ(readers.size(), 1u);
    ASSERT_EQ(kill(static_cast<pid_t>(readers[0]), SIGKILL), 0);
    ASSERT_TRUE(tdtest::WaitUntil([] { return tdtest::ChildrenNamed("tdtags") == 0; }));

    SONGTAGS tags;
    EXPECT_EQ(PlatQuerySongTags(wav.c_str(), &tags), ERROR_MOD_NOT_FOUND) << "answered by a reader that ended";
    EXPECT_EQ(Query(wav).title, "Again") << "no new reader after one ended";
    EXPECT_EQ(tdtest::ChildrenNamed("tdtags"), 1);
}

}  // namespace
