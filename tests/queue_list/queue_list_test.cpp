// The play queue: links in both directions, ownership of the entry
// strings, and the file-name part of a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queue/song_list.h"

namespace {

// The queue's strings from the head along Next, checking on the way that
// every Previous points back and that the head has none.
std::vector<std::string> Walk() {
    std::vector<std::string> songs;
    const LIST_DATA* previous = nullptr;
    for (const LIST_DATA* node = rootSong; node; node = node->Next) {
        EXPECT_EQ(node->Previous, previous) << "at " << node->pszFile;
        songs.push_back(node->pszFile);
        previous = node;
    }
    return songs;
}

LIST_DATA* Node(size_t index) {
    LIST_DATA* node = rootSong;
    while (node && index--) node = node->Next;
    return node;
}

class QueueList : public ::testing::Test {
protected:
    void TearDown() override { SLDeleteAll(); }
};

TEST_F(QueueList, AppendsLinkBothWays) {
    SLAppend("\"/m/a.mp3");
    ASSERT_NE(rootSong, nullptr);
    EXPECT_EQ(rootSong->Next, nullptr);
    EXPECT_EQ(rootSong->Previous, nullptr);
    SLAppend("\"/m/b.mp3");
    SLAppend("\"/m/c.mp3");
    EXPECT_EQ(Walk(), (std::vector<std::string>{"\"/m/a.mp3", "\"/m/b.mp3", "\"/m/c.mp3"}));
}

TEST_F(QueueList, InsertsAfterTheGivenNode) {
    struct Case {
        const char* what;
        int after;  // index of CurSong in the three-song queue a b c; -1 for none
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"after the head", 0, {"a", "new", "b", "c"}},
        {"in the middle", 1, {"a", "b", "new", "c"}},
        {"after the tail", 2, {"a", "b", "c", "new"}},
        {"without a node, at the tail so nothing is lost", -1, {"a", "b", "c", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* song : {"a", "b", "c"}) SLAppend(song);
        LIST_DATA* head = rootSong;
        SLInsert("new", c.after < 0 ? nullptr : Node(c.after), c.after + 1);
        EXPECT_EQ(rootSong, head);
        EXPECT_EQ(Walk(), c.expected);
        SLDeleteAll();
    }
}

TEST_F(QueueList, InsertIntoAnEmptyQueueMakesTheOnlyNode) {
    LIST_DATA stray{};  // whatever the node argument is, it is not looked at
    for (LIST_DATA* cur : {static_cast<LIST_DATA*>(nullptr), &stray}) {
        SLInsert("\"/m/only.wav", cur, 0);
        ASSERT_NE(rootSong, nullptr);
        EXPECT_EQ(Walk(), std::vector<std::string>{"\"/m/only.wav"});
        EXPECT_EQ(stray.Next, nullptr);
        SLDeleteAll();
    }
}

TEST_F(QueueList, NodesOwnTheirCopies) {
    std::string song = "\"/m/same.mp3";
    SLAppend(song.c_str());
    SLAppend(song.c_str());
    SLInsert(song.c_str(), rootSong, 1);
    song[1] = 'X';
    EXPECT_EQ(Walk(), std::vector<std::string>(3, "\"/m/same.mp3"));
    EXPECT_NE(rootSong->pszFile, rootSong->Next->pszFile);
    EXPECT_NE(rootSong->pszFile, song.c_str());
}

TEST_F(QueueList, DeleteAllEmptiesTheQueue) {
    SLDeleteAll();
    EXPECT_EQ(rootSong, nullptr);
    // Every node and string is released; the leak check of the sanitizer
    // build catches one that is not.
    for (int i = 0; i < 100; ++i) SLAppend(("\"/m/" + std::to_string(i) + ".mp3").c_str());
    SLInsert("\"/m/inserted.mp3", Node(50), 51);
    SLDeleteAll();
    EXPECT_EQ(rootSong, nullptr);
    SLAppend("\"/m/after.mp3");
    EXPECT_EQ(Walk(), std::vector<std::string>{"\"/m/after.mp3"});
}

TEST(QueueEntry, APathGoesInAndComesOutAsItWas) {
    for (const std::string path :
         {"/m/a.mp3", "\"/m/a leading quote.mp3", "/m/Blue Monday (12\" Version).flac", "relative.ogg", ""}) {
        const std::string entry = EntryOfPath(path);
        EXPECT_EQ(entry, "\"" + path);
        EXPECT_EQ(PathOfEntry(entry.c_str()), path);
    }
    EXPECT_STREQ(PathOfEntry("/m/no quote.mp3"), "/m/no quote.mp3") << "a string without its quote is a path";
}

TEST(FNOnly, PointsJustAfterTheLastSlash) {
    struct Case {
        const char* path;
        size_t offset;  // where the result must point
    };
    const std::vector<Case> cases = {
        {"\"/home/me/Music/song.mp3", 16},
        {"/home/me/Music/", 15},
        {"song.mp3", 0},
        {"\"song.mp3", 0},
        {"", 0},
        {"/", 1},
        {"/usr/bin/mpv", 9},
        {"dir\\name.mp3", 0},  // a backslash is an ordinary character here
        {"a//b", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = c.path;
        EXPECT_EQ(FNOnly(text.data()), text.data() + c.offset);
        EXPECT_EQ(FNOnly(static_cast<const char*>(text.c_str())), text.c_str() + c.offset);
    }
}

TEST(FNOnly, CutsAPathBackToItsDirectory) {
    char path[] = "/usr/local/bin/player";
    *FNOnly(path) = '\0';
    EXPECT_STREQ(path, "/usr/local/bin/");
}

}  // namespace
