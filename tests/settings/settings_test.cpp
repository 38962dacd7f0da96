// The settings store: what LoadINI makes of a profile and what SaveINI
// leaves in it, across simulated restarts.
#include "settings/known_players.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The variable is read afresh at each call, so ProfilePath follows a test that points
// XDG_CONFIG_HOME elsewhere. It must be set, because a std::string cannot be built from a null
// pointer.
std::string ConfigHome() { return std::getenv("XDG_CONFIG_HOME"); }
std::string ProfilePath() { return ConfigHome() + "/tunedeck/Tunedeck.INI"; }

// Shifting takes the low byte first whatever the machine's own byte order: 500 is 0x1F4 and gives
// F4 01 00 00.
std::string LittleEndian(ULONG ul) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(ul >> (8 * i));
    return bytes;
}

// Stores exactly the given bytes, with no terminator added, unlike PrfWriteProfileString, whose
// values read back with their final null. A failed assertion here ends this helper, not the test
// that called it.
void WriteBytes(HINI hini, const char* app, const char* key, const std::string& bytes) {
    ASSERT_TRUE(PrfWriteProfileData(hini, app, key, bytes.data(), static_cast<ULONG>(bytes.size())));
}

// Asks for the size first and then reads into a buffer of that size. A text value comes back with
// its terminating null, so a stored empty text is one null byte and can be told from a missing
// key, which gives "<absent>".
std::string Value(HINI hini, const char* app, const char* key) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hini, app, key, &cb)) return "<absent>";
    std::string bytes(cb, '\0');
    PrfQueryProfileData(hini, app, key, bytes.data(), &cb);
    return bytes;
}

// Null for both names asks for the list of applications. If that query fails, the result holds the
// single name "<absent>", which makes a comparison fail visibly.
std::vector<std::string> Applications(HINI hini) {
    std::string list = Value(hini, nullptr, nullptr);
    std::vector<std::string> names;
    // Each name ends with a null and an empty name ends the list. With "Tunedeck", "Prog1" and the
    // end mark, at goes 0, 9, 15 and stops on the null there.
    for (size_t at = 0; at < list.size() && list[at]; at += std::strlen(&list[at]) + 1)
        names.push_back(&list[at]);
    return names;
}

// Both ends are included: 1 to 3 gives Prog1, Prog2 and Prog3.
std::vector<std::string> ProgramNames(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back("Prog" + std::to_string(i));
    return names;
}

// Writes a complete player under any number, so a test can leave gaps in the numbering or go past
// the limit.
void WritePlayerApplication(HINI hini, int number, const std::string& program) {
    std::string app = "Prog" + std::to_string(number);
    ASSERT_TRUE(PrfWriteProfileString(hini, app.c_str(), "Program", program.c_str()));
    ASSERT_TRUE(PrfWriteProfileString(hini, app.c_str(), "Path", "/usr/bin"));
    ASSERT_TRUE(PrfWriteProfileString(hini, app.c_str(), "Params", "-q"));
    WriteBytes(hini, app.c_str(), "Options", LittleEndian(0));
    ASSERT_TRUE(PrfWriteProfileString(hini, app.c_str(), "Extentions", "*.MP3;"));
}

// A record as the Players page makes it, appended to the list.
void AddPlayer(const std::string& program, ULONG options = 0) {
    PROG_DATA* player = NewPlayer(program.c_str(), "/opt/players", "--no-video", "*.MP3;*.WAV;");
    ASSERT_NE(player, nullptr);
    // NewPlayer takes no options, so they are set here, before the append, and the list receives a
    // finished record.
    player->ulfOptions = options;
    AppendPlayer(player);
}

// Keeps the first `keep` players, as removals on the Players page do.
void KeepPlayers(int keep) {
    // Steps past the players that stay, then deletes the rest. With three players and keep 1, the
    // second and third go; keep 0 empties the list, and a keep beyond its length deletes nothing.
    PROG_DATA* player = PlayersInfo;
    for (int i = 0; i < keep && player; ++i) player = player->next;
    while (player) {
        // The link has to be read before the deletion, since the record is not to be used after
        // it.
        PROG_DATA* next = player->next;
        DeletePlayer(player);
        player = next;
    }
}

// The names are copied in list order, so the result stays valid after the records are released by
// a restart.
std::vector<std::string> LoadedPrograms() {
    std::vector<std::string> programs;
    for (const PROG_DATA* player = PlayersInfo; player; player = player->next)
        programs.push_back(player->pszPlayer);
    return programs;
}

// The settings live in globals (hINIFile, GenOptions, swpWinPos, PlayersInfo), so a run is
// simulated by releasing them and loading again. EndRun does not reset swpWinPos: tests that need
// it empty rely on LoadINI or clear it themselves.
class SettingsStore : public ::testing::Test {
protected:
    // Each test starts without a profile; removing a file that does not exist is no error for
    // fs::remove.
    void SetUp() override { fs::remove(ProfilePath()); }
    // Runs after a failed assertion too, so an open profile or leftover players do not reach the
    // next test.
    void TearDown() override { EndRun(); }

    // What the end of a run leaves: the profile closed, the settings released.
    static void EndRun() {
        // Closes the profile directly and not through CloseINI, which also writes the last folder.
        // What a test has changed only in memory is therefore not saved on its behalf by a
        // restart.
        if (hINIFile != NULLHANDLE) PrfCloseProfile(hINIFile);
        // Handle and pointer are cleared after release because EndRun often runs twice, once in
        // Restart and again in TearDown; the second run then finds nothing to release.
        hINIFile = NULLHANDLE;
        ClearPlayers();
        // The mixer's text is released with free, so whoever sets pszMixerExe must allocate it as
        // strdup does; a literal must not be put there.
        std::free(GenOptions.pszMixerExe);
        GenOptions.pszMixerExe = nullptr;
    }
    // Leaves the profile open again, so a test can look into it through hINIFile right after the
    // restart.
    static void Restart() {
        EndRun();
        LoadINI();
    }
    // Changes the profile on disk while no run has it open.
    static void EditProfile(const std::function<void(HINI)>& edit) {
        // The bare file name leads to the same profile that LoadINI opens. A fatal assertion
        // inside edit returns from edit alone, so the profile is still closed below.
        HINI hini = PrfOpenProfile(NULLHANDLE, "Tunedeck.INI");
        ASSERT_NE(hini, NULLHANDLE);
        edit(hini);
        ASSERT_TRUE(PrfCloseProfile(hini));
    }
};

TEST_F(SettingsStore, AFreshProfileGivesTheDefaults) {
    // Every global gets a value that differs from its default first, so the checks show that
    // LoadINI sets the defaults itself and does not merely find zeroed memory. The mixer is a
    // strdup copy because it will be freed.
    GenOptions = GEN_OPTIONS{7, 7, 7, 7, strdup("/left/over"), 0, 7, 7, 7, 7};
    swpWinPos.x = 99;
    AddPlayer("left-over");
    LoadINI();
    EXPECT_NE(hINIFile, NULLHANDLE);
    EXPECT_EQ(GenOptions.fNewAction, 0u);
    EXPECT_EQ(GenOptions.fAutoPlay, 1u);
    EXPECT_EQ(GenOptions.fConfirmDel, 1u);
    EXPECT_EQ(GenOptions.fBMP_BG, 1u);
    EXPECT_EQ(GenOptions.fKeepQueue, 1u);
    EXPECT_EQ(GenOptions.fShuffle, 0u);
    EXPECT_EQ(GenOptions.ulRepeat, static_cast<ULONG>(REPEAT_OFF));
    EXPECT_EQ(GenOptions.fKeepPlayed, 0u);
    EXPECT_EQ(GenOptions.fNotify, 0u);
    EXPECT_FALSE(NotifyOn());
    EXPECT_EQ(GenOptions.pszMixerExe, nullptr);
    // Loading alone gives a fresh profile no players; adding the known ones is a separate step,
    // AddKnownPlayers.
    EXPECT_EQ(PlayersInfo, nullptr);
    const SWP zero{};
    EXPECT_EQ(std::memcmp(&swpWinPos, &zero, sizeof zero), 0);
}

TEST_F(SettingsStore, LoadsWhatIsStoredLittleEndian) {
    std::string winPos;
    // The order is that of the record: fl, cy, cx, y, x, hwndInsertBehind, hwnd and the two
    // reserved fields, nine times 4 bytes, 36 in all. The -20 is stored as EC FF FF FF and must
    // come back negative.
    for (ULONG field : {0x0Fu, 110u, 326u, static_cast<ULONG>(-20), 640u, 3u, 0x12345678u, 8u, 9u}) {
        winPos += LittleEndian(field);
    }
    EditProfile([&](HINI h) {
        WriteBytes(h, "Tunedeck", "WinPos", winPos);
        ASSERT_TRUE(PrfWriteProfileString(h, "Tunedeck", "ExtMixer", "/usr/bin/alsamixer"));
        WriteBytes(h, "Tunedeck", "NewAction", LittleEndian(2));
        WriteBytes(h, "Tunedeck", "AutoPlay", LittleEndian(0));
        // A 2 must load as 2: the stored number is kept and not reduced to 0 or 1.
        WriteBytes(h, "Tunedeck", "ConfirmDel", LittleEndian(2));
        // Stored as 00 00 00 01: a read in the wrong byte order would give 1, and a read of the
        // first byte alone would give 0.
        WriteBytes(h, "Tunedeck", "BMP_BackGround", LittleEndian(0x01000000));
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog1", "Program", "mpv"));
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog1", "Path", "/usr/bin"));
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog1", "Params", "--no-video"));
        WriteBytes(h, "Prog1", "Options", LittleEndian(0xA1B2C3D4));
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog1", "Extentions", "*.MP3;*.OGG;"));
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog2", "Program", "play"));  // every other key missing
    });
    LoadINI();
    EXPECT_EQ(swpWinPos.fl, 0x0Fu);
    EXPECT_EQ(swpWinPos.cy, 110);
    EXPECT_EQ(swpWinPos.cx, 326);
    EXPECT_EQ(swpWinPos.y, -20);
    EXPECT_EQ(swpWinPos.x, 640);
    EXPECT_EQ(swpWinPos.hwndInsertBehind, 3u);
    EXPECT_EQ(swpWinPos.hwnd, 0x12345678u);
    EXPECT_EQ(swpWinPos.ulReserved1, 8u);
    EXPECT_EQ(swpWinPos.ulReserved2, 9u);
    ASSERT_NE(GenOptions.pszMixerExe, nullptr);
    EXPECT_STREQ(GenOptions.pszMixerExe, "/usr/bin/alsamixer");
    EXPECT_EQ(GenOptions.fNewAction, 2u);
    EXPECT_EQ(GenOptions.fAutoPlay, 0u);
    EXPECT_EQ(GenOptions.fConfirmDel, 2u);
    EXPECT_EQ(GenOptions.fBMP_BG, 0x01000000u);

    // Fatal on a mismatch, because the lines below follow first and first->next without checking
    // them. The second player shows that Program alone makes a record; missing texts load as empty
    // and missing options as 0.
    ASSERT_EQ(LoadedPrograms(), (std::vector<std::string>{"mpv", "play"}));
    const PROG_DATA* first = PlayersInfo;
    EXPECT_STREQ(first->pszPath, "/usr/bin");
    EXPECT_STREQ(first->szParams, "--no-video");
    EXPECT_EQ(first->ulfOptions, 0xA1B2C3D4u);
    EXPECT_STREQ(first->pszExtentions, "*.MP3;*.OGG;");
    const PROG_DATA* second = first->next;
    EXPECT_STREQ(second->pszPath, "");
    EXPECT_STREQ(second->szParams, "");
    EXPECT_EQ(second->ulfOptions, 0u);
    EXPECT_STREQ(second->pszExtentions, "");
    EXPECT_EQ(second->next, nullptr);
}

TEST_F(SettingsStore, AShortWindowPositionFillsOnlyItsBytes) {
    // Five fields, 20 of the 36 bytes. The fifth is x, so 500 arrives there, and the fields after
    // it must read 0.
    std::string winPos =
        LittleEndian(1) + LittleEndian(2) + LittleEndian(3) + LittleEndian(4) + LittleEndian(500);
    EditProfile([&](HINI h) { WriteBytes(h, "Tunedeck", "WinPos", winPos); });
    LoadINI();
    EXPECT_EQ(swpWinPos.x, 500);
    EXPECT_EQ(swpWinPos.y, 4);
    EXPECT_EQ(swpWinPos.hwndInsertBehind, 0u);
    EXPECT_EQ(swpWinPos.ulReserved2, 0u);
}

// The window position is written as it is read: each field as 4 bytes
// little-endian, in the record's order, whatever the machine's byte order.
TEST_F(SettingsStore, TheWindowPositionIsWrittenAsItIsRead) {
    LoadINI();
    // The bytes within x and hwnd all differ, so a swapped order would show: x must be stored as
    // 04 03 02 01.
    swpWinPos = SWP{0x0B, 110, 326, -20, 0x01020304, 3, 0x12345678, 8, 0xFFFFFFFF};
    SaveWinPos();
    std::string expected;
    for (ULONG field :
         {0x0Bu, 110u, 326u, static_cast<ULONG>(-20), 0x01020304u, 3u, 0x12345678u, 8u, 0xFFFFFFFFu}) {
        expected += LittleEndian(field);
    }
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "WinPos"), expected);
    CloseINI();
    EXPECT_EQ(hINIFile, NULLHANDLE);

    // The record is emptied so that the values checked below can come only from the profile.
    swpWinPos = SWP{};
    LoadINI();
    EXPECT_EQ(swpWinPos.fl, 0x0Bu);
    EXPECT_EQ(swpWinPos.cy, 110);
    EXPECT_EQ(swpWinPos.cx, 326);
    EXPECT_EQ(swpWinPos.y, -20);
    EXPECT_EQ(swpWinPos.x, 0x01020304);
    EXPECT_EQ(swpWinPos.hwndInsertBehind, 3u);
    EXPECT_EQ(swpWinPos.hwnd, 0x12345678u);
    EXPECT_EQ(swpWinPos.ulReserved1, 8u);
    EXPECT_EQ(swpWinPos.ulReserved2, 0xFFFFFFFFu);
}

// The folder songs last came from is kept, and the profile changes only
// when another one comes.
TEST_F(SettingsStore, TheLastSongFolderIsWrittenWithTheSettings) {
    LoadINI();
    // The folder is held in memory at first; SaveINI or CloseINI brings it into the profile.
    KeepLastFolder("/music/a b");
    EXPECT_EQ(QueryLastFolder(), "/music/a b");
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "LastFolder"), "<absent>") << "a song's folder alone writes nothing";
    ASSERT_TRUE(SaveINI());
    // The s suffix makes the written null part of the expected string, as the stored text includes
    // its terminator.
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "LastFolder"), "/music/a b\0"s);
    KeepLastFolder("/music/c");
    CloseINI();
    LoadINI();
    EXPECT_EQ(QueryLastFolder(), "/music/c") << "closing writes it too";
    const std::string tooLong(CCHMAXPATH, 'x');
    // With the slash this is CCHMAXPATH + 1 characters. It is refused as a whole and the folder
    // kept before stays.
    KeepLastFolder("/" + tooLong);
    EXPECT_EQ(QueryLastFolder(), "/music/c") << "a folder too long for a path is never kept cut";
}

TEST_F(SettingsStore, GeneralOptionsSurviveASaveAndARestart) {
    LoadINI();
    // Each value is the opposite of its default, so a load that fell back to the defaults would
    // fail the checks after the restart.
    GenOptions.fNewAction = 1;
    GenOptions.fAutoPlay = 0;
    GenOptions.fConfirmDel = 0;
    GenOptions.fBMP_BG = 0;
    GenOptions.pszMixerExe = strdup("/usr/bin/pavucontrol");
    ASSERT_TRUE(SaveINI());
    Restart();
    EXPECT_EQ(GenOptions.fNewAction, 1u);
    EXPECT_EQ(GenOptions.fAutoPlay, 0u);
    EXPECT_EQ(GenOptions.fConfirmDel, 0u);
    EXPECT_EQ(GenOptions.fBMP_BG, 0u);
    ASSERT_NE(GenOptions.pszMixerExe, nullptr);
    EXPECT_STREQ(GenOptions.pszMixerExe, "/usr/bin/pavucontrol");
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "NewAction"), LittleEndian(1));
}

TEST_F(SettingsStore, AnEmptiedMixerLoadsAsNoMixer) {
    LoadINI();
    GenOptions.pszMixerExe = strdup("");
    ASSERT_TRUE(SaveINI());
    // An empty text leaves the key in place with a lone null byte, yet it loads as a null pointer.
    // The next save, with that null pointer, is what removes the key.
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "ExtMixer"), "\0"s);
    Restart();
    EXPECT_EQ(GenOptions.pszMixerExe, nullptr);

    // With no mixer at all the key goes.
    ASSERT_TRUE(SaveINI());
    EXPECT_EQ(Value(hINIFile, "Tunedeck", "ExtMixer"), "<absent>");
}

TEST_F(SettingsStore, PlayersOneAndThreeWithoutTwoLoadOne) {
    EditProfile([](HINI h) {
        WritePlayerApplication(h, 1, "one");
        WritePlayerApplication(h, 3, "three");
    });
    LoadINI();
    // Loading counts up from Prog1 and ends at the first number without a player, so numbers in
    // the profile must have no gaps: Prog3 is not reached.
    EXPECT_EQ(LoadedPrograms(), std::vector<std::string>{"one"});
}

TEST_F(SettingsStore, RemovedPlayersAreRemovedFromTheProfile) {
    LoadINI();
    for (const char* program : {"one", "two", "three"}) AddPlayer(program);
    ASSERT_TRUE(SaveINI());
    Restart();
    ASSERT_EQ(LoadedPrograms(), (std::vector<std::string>{"one", "two", "three"}));

    KeepPlayers(1);
    // Changes the player that stays, so the check on Options can tell a rewritten application from
    // one left alone.
    PlayersInfo->ulfOptions = 5;
    ASSERT_TRUE(SaveINI());
    // Saving must also delete Prog2 and Prog3; if they stayed, the next load would bring the
    // removed players back.
    EXPECT_EQ(Applications(hINIFile), (std::vector<std::string>{"Tunedeck", "Prog1"}));
    EXPECT_EQ(Value(hINIFile, "Prog1", "Options"), LittleEndian(5)) << "application 1 is rewritten";
    Restart();
    EXPECT_EQ(LoadedPrograms(), std::vector<std::string>{"one"});
}

TEST_F(SettingsStore, OptionsAndOtherKeysSurviveALoadAndASave) {
    EditProfile([](HINI h) {
        WritePlayerApplication(h, 1, "mpv");
        WriteBytes(h, "Prog1", "Options", LittleEndian(0xDEADBEEF));
        // A key the program does not know. It survives only if saving writes its own keys one by
        // one and does not delete the application first.
        ASSERT_TRUE(PrfWriteProfileString(h, "Prog1", "Extra", "kept"));
    });
    LoadINI();
    EXPECT_EQ(PlayersInfo->ulfOptions, 0xDEADBEEFu);
    ASSERT_TRUE(SaveINI());
    EXPECT_EQ(Value(hINIFile, "Prog1", "Options"), LittleEndian(0xDEADBEEF));
    EXPECT_EQ(Value(hINIFile, "Prog1", "Extra"), "kept\0"s);
    Restart();
    EXPECT_EQ(PlayersInfo->ulfOptions, 0xDEADBEEFu);
}

TEST_F(SettingsStore, FifteenPlayersSavedTwiceLoadFifteen) {
    LoadINI();
    for (int i = 1; i <= 15; ++i) AddPlayer("player" + std::to_string(i));
    ASSERT_TRUE(SaveINI());
    Restart();
    ASSERT_TRUE(SaveINI());  // the estimate reaches application 16, which is not there
    std::vector<std::string> expected = {"Tunedeck"};
    for (const std::string& name : ProgramNames(1, 15)) expected.push_back(name);
    EXPECT_EQ(Applications(hINIFile), expected);
    Restart();
    EXPECT_EQ(LoadedPrograms().size(), 15u);
    EXPECT_EQ(LoadedPrograms().back(), "player15");
}

TEST_F(SettingsStore, AtMostNinetyNinePlayersLoad) {
    EditProfile([](HINI h) {
        for (int i = 1; i <= 150; ++i) WritePlayerApplication(h, i, "p" + std::to_string(i));
    });
    LoadINI();
    std::vector<std::string> programs = LoadedPrograms();
    ASSERT_EQ(programs.size(), static_cast<size_t>(MAX_PLAYERS));
    EXPECT_EQ(programs.back(), "p99");

    // Saving writes the 99 and removes the applications the estimate reaches.
    ASSERT_TRUE(SaveINI());
    std::vector<std::string> expected = {"Tunedeck"};
    for (const std::string& name : ProgramNames(1, 99)) expected.push_back(name);
    std::vector<std::string> apps = Applications(hINIFile);
    // Here the players were written before any Tunedeck application, so the order in the profile
    // is not the expected one. Sorting as text puts Prog10 before Prog2, but does so in both
    // lists.
    std::sort(apps.begin(), apps.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(apps, expected);
}

TEST_F(SettingsStore, LongValuesAreKeptWholeOrSkippedAsAbsent) {
    // A path buffer of CCHMAXPATH bytes includes the terminator, so the longest text that fits is
    // one shorter.
    const std::string longest(CCHMAXPATH - 1, 'p'), tooLong(CCHMAXPATH, 'p');
    struct Case {
        const char* what;
        const char* app;
        const char* key;
        std::string stored;
        std::function<void()> check;
    };
    // A value over its limit counts as missing, and what follows depends on the key: without
    // Params or Path the player still loads, but without Program the list ends there.
    const std::vector<Case> cases = {
        {"Params of 255 bytes are kept whole", "Prog1", "Params", std::string(PLAYER_PARAMS_MAX, 'x'),
         [] { EXPECT_EQ(std::string(PlayersInfo->szParams), std::string(PLAYER_PARAMS_MAX, 'x')); }},
        {"Params of 256 bytes are not used, and not cut", "Prog1", "Params",
         std::string(PLAYER_PARAMS_MAX + 1, 'x'),
         [] {
             ASSERT_NE(PlayersInfo, nullptr);
             EXPECT_STREQ(PlayersInfo->pszPlayer, "mpv");
             EXPECT_STREQ(PlayersInfo->szParams, "");
         }},
        {"a long extension list is kept whole", "Prog1", "Extentions", std::string(5000, 'E'),
         [] { EXPECT_EQ(std::string(PlayersInfo->pszExtentions), std::string(5000, 'E')); }},
        {"the longest Path is kept whole", "Prog1", "Path", longest,
         [&] { EXPECT_EQ(std::string(PlayersInfo->pszPath), longest); }},
        {"a Path too long for a path buffer reads as absent", "Prog1", "Path", tooLong,
         [] { EXPECT_STREQ(PlayersInfo->pszPath, ""); }},
        {"a Program too long for a path buffer ends the list", "Prog1", "Program", tooLong,
         [] { EXPECT_EQ(PlayersInfo, nullptr); }},
        {"the longest mixer is kept whole", "Tunedeck", "ExtMixer", longest,
         [&] {
             // The substitute text turns a missing mixer into a failed comparison, as a
             // std::string cannot be built from null.
             EXPECT_EQ(std::string(GenOptions.pszMixerExe ? GenOptions.pszMixerExe : "<null>"), longest);
         }},
        {"a mixer too long for a path buffer reads as none", "Tunedeck", "ExtMixer", tooLong,
         [] { EXPECT_EQ(GenOptions.pszMixerExe, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its profile open and its settings loaded; both go before the file
        // is removed, so no long value carries over.
        EndRun();
        fs::remove(ProfilePath());
        EditProfile([&](HINI h) {
            // A complete, ordinary player is written first and then one key is replaced, so a
            // failed check points to that key.
            WritePlayerApplication(h, 1, "mpv");
            ASSERT_TRUE(PrfWriteProfileString(h, c.app, c.key, c.stored.c_str()));
        });
        LoadINI();
        c.check();
    }
}

TEST_F(SettingsStore, SaveReportsAProfileThatCannotBeWritten) {
    EXPECT_FALSE(SaveINI()) << "no profile open";

    // A configuration directory that can never be made: a file stands in its way.
    const std::string saved = ConfigHome();
    // A directory cannot be made beneath a regular file whatever the user's rights, so this also
    // works when the tests run as root, where permission bits would not stop the write.
    const std::string blocker = std::string(std::getenv("TD_TEST_TMP")) + "/blocker";
    {
        std::FILE* f = std::fopen(blocker.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    // Loading still gives a handle and the defaults; the blocked directory shows only when saving.
    // The checks up to the restore are non-fatal, so the line that puts XDG_CONFIG_HOME back is
    // reached even when one fails.
    LoadINI();
    EXPECT_NE(hINIFile, NULLHANDLE);
    EXPECT_EQ(GenOptions.fAutoPlay, 1u);
    AddPlayer("mpv");
    EXPECT_FALSE(SaveINI());
    EXPECT_EQ(LoadedPrograms(), std::vector<std::string>{"mpv"}) << "the settings in memory stay";
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// ---- Players ready on the first start

// A folder of stand-in programs of these names (executable or not).
std::string ProgramFolder(const std::string& name, const std::vector<std::string>& programs, bool executable = true) {
    const std::string dir = std::string(std::getenv("TD_TEST_TMP")) + "/" + name;
    fs::create_directories(dir);
    for (const std::string& program : programs) {
        const std::string path = dir + "/" + program;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its permissions are set.
        std::ofstream(path) << "#!/bin/sh\n";
        // Replaces the permissions outright: 0700 for a program that can be run, 0600 for one that
        // cannot.
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    return dir;
}

// PATH belongs to the whole process, so it is saved before each test and put back after it. An
// unset PATH is put back as an empty one.
class KnownPlayers : public SettingsStore {
protected:
    void SetUp() override {
        SettingsStore::SetUp();
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        SettingsStore::TearDown();
    }

private:
    std::string savedPath_;
};

TEST_F(KnownPlayers, AFreshProfileGetsThePlayersOnThePathMostSpecificFirst) {
    const std::string first = ProgramFolder("first", {"mpv", "timidity"});
    const std::string second = ProgramFolder("second", {"mpv", "mpg123"});
    const std::string notRunnable = ProgramFolder("plain", {"ffplay"}, false);
    // The entries cover the cases of the search: one that is not absolute, a folder whose ffplay
    // cannot be run, one with a trailing slash, and a second mpv further on.
    setenv("PATH", ("relative:" + notRunnable + ":" + first + "/:" + second).c_str(), 1);
    LoadINI();
    AddKnownPlayers();

    struct Expected {
        const char* program;
        std::string path;
        const char* params;
        const char* extensionPart;
    };
    // ffplay is absent because it is not executable. mpv comes from the first folder that has it,
    // and its path is expected without the trailing slash. The order is not that of PATH: mpg123
    // stands before mpv although its folder comes later.
    const std::vector<Expected> expected = {
        {"timidity", first, "-id", "*.MID;"},
        {"mpg123", second, "-q", "*.MP3;"},
        {"mpv", first, "--no-video --really-quiet --load-scripts=no", "*.OPUS;"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after a restart");
        // Fatal on a mismatch, so the walk below has a record for each of the three expected
        // entries.
        ASSERT_EQ(LoadedPrograms(), (std::vector<std::string>{"timidity", "mpg123", "mpv"}));
        const PROG_DATA* player = PlayersInfo;
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.program);
            EXPECT_EQ(player->pszPath, e.path);
            EXPECT_STREQ(player->szParams, e.params);
            EXPECT_NE(std::strstr(player->pszExtentions, e.extensionPart), nullptr) << player->pszExtentions;
            player = player->next;
        }
        // After the first pass this reloads and offers the known players again; the second pass
        // must still find three, not doubled entries.
        Restart();
        AddKnownPlayers();
    }
}

TEST_F(KnownPlayers, AreNotAddedAgainOnceTheUserHasRemovedThemAll) {
    setenv("PATH", ProgramFolder("bin", {"mpv"}).c_str(), 1);
    LoadINI();
    AddKnownPlayers();
    ASSERT_EQ(LoadedPrograms(), std::vector<std::string>{"mpv"});
    // Emptied and saved, the profile has no players, just like a fresh one, and mpv is still on
    // PATH. An empty list alone must therefore not cause the known players to be added.
    KeepPlayers(0);
    ASSERT_TRUE(SaveINI());
    Restart();
    AddKnownPlayers();
    EXPECT_TRUE(LoadedPrograms().empty());
}

TEST_F(KnownPlayers, AProfileWithPlayersKeepsThemAndLaterNeverGetsOthers) {
    setenv("PATH", ProgramFolder("bin", {"mpv", "mpg123"}).c_str(), 1);
    EditProfile([](HINI hini) {
        PrfWriteProfileString(hini, "Prog1", "Program", "play");
        PrfWriteProfileString(hini, "Prog1", "Path", "/usr/bin");
        PrfWriteProfileString(hini, "Prog1", "Extentions", "*.AU;");
    });
    LoadINI();
    // mpv and mpg123 are both on PATH, but one player of the user's own is enough for neither to
    // be added.
    AddKnownPlayers();
    EXPECT_EQ(LoadedPrograms(), std::vector<std::string>{"play"});
    // Removing that player later must not make the profile count as fresh: the same PATH still
    // offers two programs, and the list has to stay empty.
    KeepPlayers(0);
    ASSERT_TRUE(SaveINI());
    Restart();
    AddKnownPlayers();
    EXPECT_TRUE(LoadedPrograms().empty());
}

}  // namespace

