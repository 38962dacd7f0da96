// What a path the user gives stands for in the queue: a folder's songs in
// natural order, a song list's entries, and what was left out; and the list
// file format the kept queue is written in.
#include "queue/song_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "queue/song_list_file.h"
#include "settings/settings.h"
#include "tests/support/test_support.h"

namespace {

// The fixture keeps the process-wide player table known: the players' patterns decide which files
// a folder yields, so a test that leaves extra players behind would change what later tests see.
// Tests write files under a scratch folder, run a path through AddSongSource by way of Entries,
// and compare the result with paths passed through Quoted.
class SongSources : public ::testing::Test {
protected:
    // Clearing comes first so that players left from elsewhere cannot add patterns. The patterns
    // are upper case while most test files have lower-case extensions, so the folder tests also
    // depend on matching without regard to case.
    void SetUp() override {
        ClearPlayers();
        AppendPlayer(NewPlayer("mpv", "/usr/bin", "", "*.MP3;*.OGG;*.FLAC;"));
        AppendPlayer(NewPlayer("timidity", "/usr/bin", "", "*.MID;"));
    }
    void TearDown() override { ClearPlayers(); }

    // Every call starts with an empty vector, so a comparison sees one source's entries, while the
    // skip counts go into the caller's object for later checks.
    static std::vector<std::string> Entries(const std::string& path, SOURCE_SKIPS& skips) {
        std::vector<std::string> entries;
        AddSongSource(path.c_str(), entries, skips);
        return entries;
    }
    // For tests that compare entries alone; the skip counts are dropped with the local object.
    static std::vector<std::string> Entries(const std::string& path) {
        SOURCE_SKIPS skips;
        return Entries(path, skips);
    }
    // Entry strings for paths.
    static std::vector<std::string> Quoted(const std::vector<std::string>& paths) {
        std::vector<std::string> entries;
        // An entry is the path behind one leading quote, with no closing quote. Building it by
        // hand keeps the expected values independent of the code that makes entries.
        for (const std::string& path : paths) entries.push_back("\"" + path);
        return entries;
    }
};

TEST_F(SongSources, NaturalOrderTakesNumbersByValueAndLettersWithoutCase) {
    // In every pair the first name must sort before the second. Plain byte order would put "Track
    // 10.mp3" before "Track 2.mp3" because '1' is below '2', and "B.mp3" before "a.mp3" because
    // 0x42 is below 0x61. Leading zeros do not count: "x 007" has the value 7 and precedes "x 8".
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"Track 2.mp3", "Track 10.mp3"},
        {"track 9", "Track 10"},
        {"a.mp3", "B.mp3"},
        {"01 Intro", "2 Song"},
        {"disc1/x", "disc2/a"},
        {"Song", "Song 1"},
        {"x 007", "x 8"},
        {"A", "a"},  // equal but for case: by their bytes
    };
    // Both directions are checked, because a comparison that answered true both ways would pass
    // the first check and still be useless for sorting.
    for (const auto& c : cases) {
        EXPECT_TRUE(NaturalLess(c.first, c.second)) << c.first << " before " << c.second;
        EXPECT_FALSE(NaturalLess(c.second, c.first)) << c.second << " after " << c.first;
    }
    // A sort's comparison must be false for equal items; std::sort has undefined behaviour
    // otherwise.
    EXPECT_FALSE(NaturalLess("same", "same"));
}

// Only what a player plays, hidden names left out, subfolders where their
// names fall, a link back up walked once.
TEST_F(SongSources, AFolderQueuesWhatPlayersPlayInNaturalOrder) {
    const std::string root = tdtest::Scratch("album");
    // Six of these twelve names are expected back. The others have an extension that no player
    // lists, no extension, an empty one ("Track 3."), or a leading dot on the file or its folder.
    // The subfolders are not created beforehand, so the test relies on WriteFile to make them.
    for (const char* name :
         {"Track 10.mp3", "Track 2.MP3", "Track 1.ogg", "cover.jpg", "notes.txt", ".hidden.mp3",
          "b/03 three.flac", "b/1 one.mid", "a/only.ogg", ".git/x.mp3", "noextension", "Track 3."})
        tdtest::WriteFile(root + "/" + name, "x");
    // The link in b leads back to the root, so a walk that followed it without remembering visited
    // folders would queue the same songs again. symlink fails if the name exists, so the scratch
    // folder must start without it.
    ASSERT_EQ(symlink(root.c_str(), (root + "/b/loop").c_str()), 0);

    SOURCE_SKIPS skips;
    // The trailing slash given here must not double up in the results. Folders a and b come before
    // the Track files because of their letters, and inside b the value 1 precedes 03.
    EXPECT_EQ(Entries(root + "/", skips),
              Quoted({root + "/a/only.ogg", root + "/b/1 one.mid", root + "/b/03 three.flac",
                      root + "/Track 1.ogg", root + "/Track 2.MP3", root + "/Track 10.mp3"}));
    // Files passed over because no player takes them, or because they are hidden, are no cause for
    // a message.
    EXPECT_EQ(SourceSkipsText(skips), "");
}

TEST_F(SongSources, AFolderQueuesTwentyThousandSongsInOrder) {
    const std::string root = tdtest::Scratch("many");
    std::filesystem::create_directories(root);
    // The files are empty, since a song is chosen by its name and not by its contents.
    for (int i = 1; i <= 20000; ++i) tdtest::WriteFile(root + "/Song " + std::to_string(i) + ".mp3", "");
    const std::vector<std::string> entries = Entries(root);
    ASSERT_EQ(entries.size(), 20000u);
    // Samples 21 positions, 1, 998, 1995 and so on up to 19941. Song i must stand at index i - 1,
    // which holds only if numbers are ordered by value.
    for (int i = 1; i <= 20000; i += 997)
        EXPECT_EQ(entries[i - 1], "\"" + root + "/Song " + std::to_string(i) + ".mp3");
}

TEST_F(SongSources, AListQueuesItsEntriesInOrder) {
    const std::string dir = tdtest::Scratch("lists");
    // The text mixes a byte order mark, CRLF and LF endings, blank lines and comments, none of
    // which may become entries. Relative names start from the list's folder, and percent codes in
    // a file address are decoded, so "%20" gives a space and "%25" a percent sign. The .txt entry
    // is still expected: unlike a folder's files, a list's entries are not filtered by the
    // players' patterns.
    const std::string m3u = tdtest::WriteFile(dir + "/mix.M3U",
                                              "\xEF\xBB\xBF#EXTM3U\r\n"
                                              "#EXTINF:123,Artist - Title\r\n"
                                              "sub/one.mp3\r\n"
                                              "\r\n"
                                              "   \n"
                                              "/abs/two.ogg\n"
                                              "http://radio.example/stream.mp3\n"
                                              "https://example.org/x.ogg\n"
                                              "file:///abs/three%20and%25.flac\n"
                                              "file://localhost/abs/four.mp3\n"
                                              "../up/five.mid\n"
                                              "# a comment\n"
                                              "six no player.txt\n");
    SOURCE_SKIPS skips;
    EXPECT_EQ(Entries(m3u, skips),
              Quoted({dir + "/sub/one.mp3", "/abs/two.ogg", "/abs/three and%.flac", "/abs/four.mp3",
                      tdtest::Scratch("up/five.mid"), dir + "/six no player.txt"}));
    // The two web addresses are counted here even though their names end in extensions that a
    // player takes.
    EXPECT_EQ(skips.cNotLocal, 2u);
    EXPECT_EQ(
        SourceSkipsText(skips),
        "2 entries of the song lists were left out: they are web addresses, not files on this computer. "
        "Tunedeck queues only files.");
}

// A list's paths are queued plain, worked out from their text: links are not
// followed.
TEST_F(SongSources, AListsPathsAreQueuedPlain) {
    const std::string dir = tdtest::Scratch("plain/lists");
    const struct {
        const char* entry;
        std::string queued;
    } cases[] = {
        {"./a.mp3", dir + "/a.mp3"},
        {"sub/../b.mp3", dir + "/b.mp3"},
        {"../../c.mp3", tdtest::Scratch("c.mp3")},
        {"sub//./d.mp3", dir + "/sub/d.mp3"},
        {"//abs//e.mp3", "/abs/e.mp3"},
        {"/abs/x/../f.mp3", "/abs/f.mp3"},
        {"/abs/folder/", "/abs/folder"},
        {"/abs/folder/..", "/abs"},
        {"//", "/"},
        {"/../../g.mp3", "/g.mp3"},
        {"file:///abs/./x/../h.mp3", "/abs/h.mp3"},
        {"file:////abs/i.mp3", "/abs/i.mp3"},
        {"sub/ ../j.mp3", dir + "/sub/ ../j.mp3"},
        {"sub/..k.mp3", dir + "/sub/..k.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string list = tdtest::WriteFile(dir + "/list.m3u", std::string(c.entry) + "\n");
        EXPECT_EQ(Entries(list), Quoted({c.queued}));
    }
    // Through a link the list's folder stays as the list was named.
    std::filesystem::create_directories(tdtest::Scratch("plain/elsewhere/deep"));
    // Resolving the link would put "../l.mp3" in plain/elsewhere; working from the text puts it in
    // plain. The two results differ, so the check below tells the approaches apart.
    std::filesystem::create_symlink(tdtest::Scratch("plain/elsewhere/deep"), tdtest::Scratch("plain/link"));
    tdtest::WriteFile(tdtest::Scratch("plain/link/up.m3u"), "../l.mp3\n");
    EXPECT_EQ(Entries(tdtest::Scratch("plain/link/up.m3u")), Quoted({tdtest::Scratch("plain/l.mp3")}));
}

TEST_F(SongSources, APlsListQueuesItsFilesByNumber) {
    const std::string dir = tdtest::Scratch("pls");
    // The keys are out of order on purpose: 1, 2, 10 by value is neither the order of the lines
    // nor that of the text, where 10 would come before 2. "file1 = a.mp3" shows that the key's
    // case and the spaces around the equals sign do not matter. File10 is queued although
    // NumberOfEntries is 4, so that value does not cap the numbers.
    const std::string pls = tdtest::WriteFile(dir + "/radio.pls",
                                              "[playlist]\n"
                                              "File2=b.ogg\n"
                                              "Title2=Bee\n"
                                              "File10=/abs/j.mp3\n"
                                              "file1 = a.mp3\n"
                                              "File3=http://stream.example/live\n"
                                              "Length1=-1\n"
                                              "FileX=ignored.mp3\n"
                                              "garbage line\n"
                                              "NumberOfEntries=4\n"
                                              "Version=2\n");
    SOURCE_SKIPS skips;
    EXPECT_EQ(Entries(pls, skips), Quoted({dir + "/a.mp3", dir + "/b.ogg", "/abs/j.mp3"}));
    // File3 is a web address and is counted; FileX and the garbage line are not counted as such.
    EXPECT_EQ(skips.cNotLocal, 1u);
}

TEST_F(SongSources, WhatCannotBeQueuedIsCountedForOneMessage) {
    SOURCE_SKIPS skips;
    const std::string locked = tdtest::Scratch("locked");
    std::filesystem::create_directories(locked + "/inner");
    chmod(locked.c_str(), 0);
    // Mode 0 does not stop root, who can still reach the inner folder. In that case nothing is
    // unreadable and the checks below would fail, so they are skipped.
    const bool fRoot = access((locked + "/inner").c_str(), F_OK) == 0;
    std::vector<std::string> entries;
    AddSongSource(locked.c_str(), entries, skips);
    // The mode is restored before the checks so that the folder can be entered and removed again
    // whatever they find.
    chmod(locked.c_str(), 0700);
    if (!fRoot) {
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(skips.cUnreadable, 1u);
        EXPECT_NE(SourceSkipsText(skips).find("could not be read, so nothing in it was queued:\n" + locked),
                  std::string::npos);
    }

    // With the slash and the extension the path is CCHMAXPATH + 5 characters long, past the limit
    // whatever that constant's value.
    const std::string tooLong = "/" + std::string(CCHMAXPATH, 'n') + ".mp3";
    SOURCE_SKIPS longSkips;
    EXPECT_TRUE(Entries(tooLong, longSkips).empty());
    EXPECT_EQ(longSkips.cTooLong, 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the path
    // follows in the message.
    EXPECT_EQ(SourceSkipsText(longSkips).rfind("The file name is too long to be queued:\n", 0), 0u);

    // A file that is neither a folder nor a list is itself, even one that is
    // not there: the player's launcher says so when it comes to it.
    EXPECT_EQ(Entries("/nowhere/song.mp3"), Quoted({"/nowhere/song.mp3"}));
}

// The open dialog's filters are named, each pattern in them once: a second
// player of the same types (ffplay after mpv) repeats none.
TEST_F(SongSources, TheOpenDialogOffersNamedFiltersWithoutRepeats) {
    EXPECT_EQ(SongFilePatterns(), "*.MP3;*.OGG;*.FLAC;*.MID");
    // Of these six patterns only *.WAV is new, and it is given twice. "*.ogg" counts as a repeat
    // of "*.OGG", and the spelling met first is kept.
    AppendPlayer(NewPlayer("ffplay", "/usr/bin", "", "*.MP3;*.ogg;*.FLAC;*.WAV;*.MID;*.WAV;"));
    EXPECT_EQ(SongFilePatterns(), "*.MP3;*.OGG;*.FLAC;*.MID;*.WAV");
    FILE_FILTERS filters;
    SongFileFilters(filters);
    EXPECT_EQ(filters.names,
              (std::vector<std::string>{"Songs (*.MP3;*.OGG;*.FLAC;*.MID;*.WAV;*.M3U;*.M3U8;*.PLS)",
                                        "Song lists (*.M3U;*.M3U8;*.PLS)", "All files (*)"}));
    // Three names and a closing null pointer, so a reader of the list can stop without a count.
    ASSERT_EQ(filters.list.size(), 4u);
    EXPECT_STREQ(filters.list[1], "Song lists (*.M3U;*.M3U8;*.PLS)");
    EXPECT_EQ(filters.list[3], nullptr);
    ClearPlayers();
    // The same object is filled again, so the call must replace the earlier filters: had it
    // appended, the front name would still be the old one.
    SongFileFilters(filters);
    EXPECT_EQ(filters.names.front(), "Songs (*.M3U;*.M3U8;*.PLS)") << "no player: the lists still open";
}

// The written list reads back the same, names that a line cannot hold
// included, with the current song marked.
TEST(SongListFile, WritesM3U8ThatReadsBackWithItsCurrentSong) {
    // The names test different hazards for a line format: a line break, a '#', a space at the end,
    // a percent sign that must not be decoded in a plain path, and bytes beyond ASCII.
    const std::vector<std::string> paths = {"/music/a b.mp3",   "/music/line\nbreak.ogg",
                                            "/music/#hash.mp3", "/music/trailing space ",
                                            "/music/100%.flac", "/m/\xC3\xA9t\xC3\xA9.mp3"};
    const std::string file = tdtest::Scratch("state/queue.m3u8");
    std::filesystem::create_directories(tdtest::Scratch("state"));
    // The index counts from 0, so 3 marks the path with the trailing space.
    ASSERT_TRUE(WriteSongList(file.c_str(), paths, 3));
    const std::string text = tdtest::ReadFile(file);
    // Only the name with the line break turns into an address, its newline written as %0A; its
    // neighbour stays a plain path.
    EXPECT_EQ(text.rfind("#EXTM3U\n/music/a b.mp3\nfile:///music/line%0Abreak.ogg\n", 0), 0u) << text;
    SONG_LIST list;
    ASSERT_TRUE(ReadSongList(file.c_str(), list));
    EXPECT_EQ(list.paths, paths);
    EXPECT_EQ(list.iCurrent, 3);
}

// A list the user saves is a document of theirs: a new one gets its mode
// from the umask, one written over keeps its own; its paths are plain. The
// kept queue stays the user's only.
TEST(SongListFile, ASavedListFollowsTheUmask) {
    std::filesystem::create_directories(tdtest::Scratch("modes"));
    const auto modeOf = [](const std::string& file) {
        // Zeroed first, because a failed EXPECT does not return and the mode is still read
        // afterwards.
        struct stat st {};
        EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        return st.st_mode & 07777;
    };
    // The umask belongs to the whole process, so the former value is kept and put back at the end.
    // A new file's 0666 becomes 0644 under 022 and 0640 under 027.
    const mode_t before = umask(022);
    const std::string saved = tdtest::Scratch("modes/saved.m3u8");
    ASSERT_TRUE(SaveSongList(saved.c_str(), {"/music/x/../a.mp3", "/music/./b.mp3"}));
    EXPECT_EQ(modeOf(saved), 0644u);
    EXPECT_EQ(tdtest::ReadFile(saved), "#EXTM3U\n/music/a.mp3\n/music/b.mp3\n");
    umask(027);
    const std::string other = tdtest::Scratch("modes/other.m3u8");
    ASSERT_TRUE(SaveSongList(other.c_str(), {"/music/a.mp3"}));
    EXPECT_EQ(modeOf(other), 0640u);
    // Neither umask used here would produce 0604, so finding it after the save proves that the old
    // mode was carried over.
    ASSERT_EQ(chmod(saved.c_str(), 0604), 0);
    ASSERT_TRUE(SaveSongList(saved.c_str(), {"/music/c.mp3"}));
    EXPECT_EQ(modeOf(saved), 0604u) << "a list written over keeps its mode";
    const std::string kept = tdtest::Scratch("modes/queue.m3u8");
    ASSERT_TRUE(WriteSongList(kept.c_str(), {"/music/a.mp3"}, 0));
    // The umask is still 027 and would leave 0640, so 0600 has to come from WriteSongList itself.
    EXPECT_EQ(modeOf(kept), 0600u);
    umask(before);
}

// A list's text is UTF-8 whatever the names: a name that is not UTF-8 is
// written as a "file://" address, every byte past ASCII percent-encoded,
// and reads back byte for byte; a UTF-8 name stays as it is.
TEST(SongListFile, NamesThatAreNotUtf8AreWrittenAsAddresses) {
    struct Case {
        const char* what;
        std::string path;
        std::string line;
    };
    // The bytes C0 AF would decode to 0x2F, a slash, in a longer form than UTF-8 allows, and ED A0
    // 80 to the surrogate U+D800. One bad byte turns the whole name into an address, so in "UTF-8
    // among the rest" the valid C3 A9 is encoded too. The literal after \x80 is split because a
    // hex escape would otherwise take in the following 'b'.
    const std::vector<Case> cases = {
        {"Latin-1", "/m/\xE9t\xE9.mp3", "file:///m/%E9t%E9.mp3"},
        {"a stray continuation byte",
         "/m/a\x80"
         "b.ogg",
         "file:///m/a%80b.ogg"},
        {"UTF-8 cut short", "/m/\xC3.mp3", "file:///m/%C3.mp3"},
        {"an overlong form", "/m/\xC0\xAF.mp3", "file:///m/%C0%AF.mp3"},
        {"a surrogate", "/m/\xED\xA0\x80.mp3", "file:///m/%ED%A0%80.mp3"},
        {"UTF-8 among the rest", "/m/\xC3\xA9\xFF.mp3", "file:///m/%C3%A9%FF.mp3"},
        {"UTF-8 only", "/m/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5.mp3",
         "/m/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With -1 no song is current, so the text is just the header and the one entry.
        const std::string text = FormatSongList({c.path}, -1);
        EXPECT_EQ(text, "#EXTM3U\n" + c.line + "\n");
        SONG_LIST list;
        ParseSongList(text, "/state/queue.m3u8", list);
        EXPECT_EQ(list.paths, std::vector<std::string>{c.path});
    }
}

// A damaged or hand-edited list loads what can be read.
TEST(SongListFile, ADamagedListLoadsWhatCanBeRead) {
    std::string damaged = "#EXTM3U\n/music/one.mp3\n#TUNEDECK-CURRENT\n";
    // The explicit length of 20 carries the zero byte into the string: 10 characters before it,
    // the zero itself, 8 after it and the newline. Without the length the text would end at the
    // zero.
    damaged += std::string("/music/bad\0byte.mp3\n", 20);
    // The run of x is longer than a path may be, and the last entry has no newline, yet it must
    // still be read.
    damaged += "/music/two.mp3\n" + std::string(CCHMAXPATH + 10, 'x') + "\n/music/three.mp3";
    const std::string file = tdtest::WriteFile(tdtest::Scratch("damaged.m3u8"), damaged);
    SONG_LIST list;
    ASSERT_TRUE(ReadSongList(file.c_str(), list));
    EXPECT_EQ(list.paths, (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3", "/music/three.mp3"}));
    EXPECT_EQ(list.iCurrent, -1) << "the mark belonged to the entry that was left out";
    // The entry with the zero byte is counted here together with the overlong line.
    EXPECT_EQ(list.cTooLong, 2u);
    // A file that cannot be opened is a failure, unlike a damaged one, which still returns true.
    EXPECT_FALSE(ReadSongList(tdtest::Scratch("missing.m3u").c_str(), list));
}

}  // namespace
