// The player list's own functions: what a copy, a removal and a change in
// place leave, and that a reader on another thread always finds whole
// records while the main thread changes the list.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The list is global and outlives a test, so each test ends by emptying it.
class PlayerList : public ::testing::Test {
protected:
    void TearDown() override { ClearPlayers(); }

    // The list owns the record once it is appended; the returned pointer is good only until
    // DeletePlayer or ClearPlayers takes the record away. A failure is noted with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static PROG_DATA* Add(const char* pszName, const char* pszExtentions, const char* pszParams = "-q") {
        PROG_DATA* pPlayer = NewPlayer(pszName, "/opt/players", pszParams, pszExtentions);
        EXPECT_NE(pPlayer, nullptr);
        if (pPlayer) AppendPlayer(pPlayer);
        return pPlayer;
    }

    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const PROG_DATA* p = PlayersInfo; p; p = p->next) names.emplace_back(p->pszPlayer);
        return names;
    }
};

TEST_F(PlayerList, ThePlayerForAFileIsTheFirstHolderAndOwnsItsStrings) {
    Add("first", "*.MP3;");
    PROG_DATA* pSecond = Add("second", "*.OGG;*.MP3;", "--gain 3");
    pSecond->ulfOptions = 7;

    PROG_DATA* pCopy = PlayerFor("/music/song.ogg");
    ASSERT_NE(pCopy, nullptr);
    // The original changes and goes; the copy keeps what it was given.
    ASSERT_TRUE(SetPlayerProgram(pSecond, "renamed", "/elsewhere"));
    ASSERT_TRUE(SetPlayerExtentions(pSecond, "*.WAV;"));
    SetPlayerParams(pSecond, "");
    DeletePlayer(pSecond);

    EXPECT_STREQ(pCopy->pszPlayer, "second");
    EXPECT_STREQ(pCopy->pszPath, "/opt/players");
    EXPECT_STREQ(pCopy->szParams, "--gain 3");
    EXPECT_STREQ(pCopy->pszExtentions, "*.OGG;*.MP3;");
    EXPECT_EQ(pCopy->ulfOptions, 7u);
    EXPECT_EQ(pCopy->next, nullptr);
    FreePlayers(pCopy);

    pCopy = PlayerFor("/music/song.mp3");
    ASSERT_NE(pCopy, nullptr);
    EXPECT_STREQ(pCopy->pszPlayer, "first");
    FreePlayers(pCopy);
    EXPECT_EQ(PlayerFor("/music/song.ogg"), nullptr) << "the player that held it is gone";
}

// The one rule for which player plays a file, as the launcher and a
// folder's walk both take it: the extension of the file name, from its last
// dot, upper case, within a player's list.
TEST_F(PlayerList, TheRuleForWhichPlayerPlaysAFile) {
    Add("mp3", "*.MP3;");
    Add("tracker", "*.MOD;*.XM;");
    struct Case {
        const char* path;
        const char* player;  // null: none plays it
    };
    const Case cases[] = {
        {"/music/song.mp3", "mp3"},
        {"/music/SONG.Mp3", "mp3"},
        {"song.mp3", "mp3"},
        {"/music/archive.tar.xm", "tracker"},
        {"/music/song.mp3.wav", nullptr},
        {"/music.mp3/song", nullptr},      // the folder's dot is not the file's
        {"/music/mp3", nullptr},           // no dot
        {"/music/.mp3", nullptr},          // a dot only at the start
        {"/music/song.", nullptr},         // a dot only at the end
        {"/music/song.ogg", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        PROG_DATA* pCopy = PlayerFor(c.path);
        EXPECT_EQ(pCopy ? std::string(pCopy->pszPlayer) : "(none)", c.player ? c.player : "(none)");
        FreePlayers(pCopy);
        EXPECT_EQ(HasPlayer(c.path), c.player != nullptr);
    }
}

// Removes the head, the middle and the tail in turn, since each relinks the list differently: only
// the first case has to move PlayersInfo itself.
TEST_F(PlayerList, DeleteKeepsTheOthersInOrder) {
    struct Case {
        int iGone;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {0, {"b", "c"}},
        {1, {"a", "c"}},
        {2, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iGone);
        ClearPlayers();
        // A braced list is evaluated from left to right, so the players are appended as a, b, c
        // and iGone is also the position in the list.
        std::vector<PROG_DATA*> players = {Add("a", "*.A;"), Add("b", "*.B;"), Add("c", "*.C;")};
        DeletePlayer(players[c.iGone]);
        EXPECT_EQ(Names(), c.left);
    }
}

TEST_F(PlayerList, DeleteOfARecordOutsideTheListChangesNothing) {
    Add("a", "*.A;");
    PROG_DATA* pLoose = NewPlayer("loose", "/opt", "", "*.L;");
    ASSERT_NE(pLoose, nullptr);
    DeletePlayer(pLoose);
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_STREQ(pLoose->pszPlayer, "loose") << "a record outside the list is not freed";
    FreePlayers(pLoose);
}

TEST_F(PlayerList, ParamsUpToTheLimitAreKeptWholeAndLongerOnesRefused) {
    const std::string longest(PLAYER_PARAMS_MAX, 'p'), longer(PLAYER_PARAMS_MAX + 1, 'q');
    PROG_DATA* pPlayer = Add("a", "*.A;", longest.c_str());
    EXPECT_EQ(std::string(pPlayer->szParams), longest);
    EXPECT_FALSE(SetPlayerParams(pPlayer, longer.c_str()));
    EXPECT_EQ(std::string(pPlayer->szParams), longest) << "a refused text leaves the record as it was";
    EXPECT_TRUE(SetPlayerParams(pPlayer, "-q"));
    EXPECT_STREQ(pPlayer->szParams, "-q");
    EXPECT_EQ(NewPlayer("b", "/opt", longer.c_str(), "*.B;"), nullptr);
}

// iItem is a character offset, not an item number: each item here takes 6 characters with its
// semicolon, so the second starts at 6 and the third at 12.
TEST_F(PlayerList, CutTakesOneWholeItemWithItsSemicolon) {
    struct Case {
        const char* pszList;
        size_t iItem;
        const char* pszLeft;
    };
    const Case cases[] = {
        {"*.MP3;*.WAV;*.OGG;", 0, "*.WAV;*.OGG;"},
        {"*.MP3;*.WAV;*.OGG;", 6, "*.MP3;*.OGG;"},
        {"*.MP3;*.WAV;*.OGG;", 12, "*.MP3;*.WAV;"},
        {"*.MP3;*.WAV", 6, "*.MP3;"},  // a last item without its ';'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszList) + " at " + std::to_string(c.iItem));
        ClearPlayers();
        PROG_DATA* pPlayer = Add("a", c.pszList);
        CutPlayerExtention(pPlayer, c.iItem);
        EXPECT_STREQ(pPlayer->pszExtentions, c.pszLeft);
    }
}

// A launcher copies its player on its own thread while the Players page
// changes the list: every copy is a whole record as the page left it.
TEST_F(PlayerList, ReaderOnAnotherThreadSeesOnlyWholeRecords) {
    std::atomic<bool> fReading{false};
    std::atomic<bool> fDone{false};
    std::atomic<int> cBroken{0};
    std::atomic<long> cCopies{0};
    std::thread reader([&] {
        while (!fDone) {
            fReading = true;
            if (PROG_DATA* pCopy = PlayerFor("song.mp3")) {
                const std::string name = pCopy->pszPlayer;
                const std::string path = pCopy->pszPath;
                if ((name != "mp3" && name != "renamed") || (path != "/opt/players" && path != "/elsewhere") ||
                    !std::strstr(pCopy->pszExtentions, "*.MP3;") || std::strlen(pCopy->szParams) > PLAYER_PARAMS_MAX)
                    ++cBroken;
                ++cCopies;
                FreePlayers(pCopy);
            }
        }
    });
    while (!fReading) std::this_thread::yield();
    for (int round = 0; round < 500 || cCopies == 0; ++round) {
        Add("other", "*.OGG;");
        PROG_DATA* pMp3 = Add("mp3", "*.WAV;*.MP3;");
        EXPECT_TRUE(SetPlayerProgram(pMp3, "renamed", "/elsewhere"));
        EXPECT_TRUE(SetPlayerParams(pMp3, "--a-rather-long-parameter-text-here"));
        EXPECT_TRUE(SetPlayerExtentions(pMp3, "*.MP3;*.FLAC;*.WAV;"));
        CutPlayerExtention(pMp3, 6);
        DeletePlayer(PlayersInfo);
        if (round % 2) ClearPlayers();
    }
    fDone = true;
    reader.join();
    EXPECT_EQ(cBroken, 0);
    EXPECT_GT(cCopies, 0);
}

}  // namespace
