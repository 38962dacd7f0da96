#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/sessions_internal.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using tdtest::Scratch;
using tdtest::WriteFile;

// Runs in a directory of its own and goes back afterwards.
class InDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = Scratch(name);
        fs::create_directories(dir_);
        before_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(before_); }

    std::string dir_;
    fs::path before_;
};

using DeleteTest = InDirectory;

TEST_F(DeleteTest, MapsTheSystemsAnswer) {
    const std::string file = WriteFile(dir_ + "/song.mp3", "x");
    fs::create_directories(dir_ + "/folder");
    const std::string target = WriteFile(dir_ + "/target.mp3", "x");
    fs::create_symlink(target, dir_ + "/link.mp3");
    struct Case {
        std::string path;
        APIRET expected;
    };
    const std::vector<Case> cases = {
        {dir_ + "/missing.mp3", ERROR_FILE_NOT_FOUND},
        {dir_ + "/missing dir/song.mp3", ERROR_FILE_NOT_FOUND},
        {file + "/below", ERROR_PATH_NOT_FOUND},
        {dir_ + "/folder", ERROR_ACCESS_DENIED},
        {file, NO_ERROR},
        {"link.mp3", NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DosDelete(c.path.c_str()), c.expected);
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_directory(dir_ + "/folder"));
    EXPECT_FALSE(fs::is_symlink(dir_ + "/link.mp3"));
    EXPECT_TRUE(fs::exists(target)) << "deleting a link leaves its target";
}

TEST_F(DeleteTest, AFileThatARunningPlayerHoldsIsASharingViolation) {
    const std::string song = WriteFile(dir_ + "/held song.mp3", "tune");
    const std::string other = WriteFile(dir_ + "/other.mp3", "tune");
    const std::string log = dir_ + "/player.log";
    ktest::TermQueue queue;
    ktest::ScopedEnv env({{"FAKE_PLAYER_LOG", log}, {"FAKE_PLAYER_OPEN", "1"}});
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {song});
    ASSERT_EQ(started.rc, NO_ERROR);
    ASSERT_TRUE(tdtest::WaitUntil([&] { return !tdtest::ReadFakePlayerLog(log).empty(); }));

    // This process holding a file is no reason to refuse it; only a player.
    const int ours = open(other.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(DosDelete(song.c_str()), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fs::exists(song));
    EXPECT_EQ(DosDelete(other.c_str()), NO_ERROR);
    close(ours);

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    ASSERT_TRUE(queue.Next());
    EXPECT_EQ(DosDelete(song.c_str()), NO_ERROR);
    EXPECT_FALSE(fs::exists(song));
}

using SearchPathTest = InDirectory;

TEST_F(SearchPathTest, LooksInTheCurrentDirectoryWhenAskedThenInTheList) {
    WriteFile(dir_ + "/both.mp3", "");
    WriteFile(dir_ + "/here.mp3", "");
    const std::string one = dir_ + "/one";
    const std::string two = dir_ + "/two";
    WriteFile(one + "/both.mp3", "");
    WriteFile(two + "/only two.mp3", "");
    fs::create_directories(two + "/folder.mp3");
    const std::string list = one + "/;" + two;
    setenv("KTEST_SONG_PATH", two.c_str(), 1);
    struct Case {
        ULONG flag;
        std::string list;
        const char* file;
        APIRET expected;
        std::string found;
    };
    const std::vector<Case> cases = {
        {SEARCH_CUR_DIRECTORY, list, "both.mp3", NO_ERROR, dir_ + "/both.mp3"},
        {SEARCH_PATH, list, "both.mp3", NO_ERROR, one + "/both.mp3"},
        {SEARCH_CUR_DIRECTORY, list, "only two.mp3", NO_ERROR, two + "/only two.mp3"},
        {SEARCH_PATH, ";;" + two + ";", "only two.mp3", NO_ERROR, two + "/only two.mp3"},
        {SEARCH_PATH, list, "here.mp3", ERROR_FILE_NOT_FOUND, ""},
        {SEARCH_CUR_DIRECTORY, "", "here.mp3", NO_ERROR, dir_ + "/here.mp3"},
        {SEARCH_CUR_DIRECTORY, list, "missing.mp3", ERROR_FILE_NOT_FOUND, ""},
        {SEARCH_CUR_DIRECTORY, list, "folder.mp3", ERROR_FILE_NOT_FOUND, ""},
        {SEARCH_ENVIRONMENT, "KTEST_SONG_PATH", "only two.mp3", NO_ERROR, two + "/only two.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " | " + c.file);
        BYTE found[CCHMAXPATH] = {};
        EXPECT_EQ(DosSearchPath(c.flag, c.list.c_str(), c.file, found, sizeof found), c.expected);
        if (c.expected == NO_ERROR) {
            EXPECT_EQ(reinterpret_cast<const char*>(found), c.found);
        }
    }
    unsetenv("KTEST_SONG_PATH");
}

TEST_F(SearchPathTest, AResultThatDoesNotFitIsRefusedWhole) {
    const std::string song = WriteFile(dir_ + "/song.mp3", "");
    const ULONG fits = static_cast<ULONG>(song.size() + 1);
    std::vector<BYTE> buffer(fits + 8, '#');
    EXPECT_EQ(DosSearchPath(SEARCH_PATH, dir_.c_str(), "song.mp3", buffer.data(), fits - 1), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '#'), static_cast<long>(buffer.size())) << "nothing written";
    EXPECT_EQ(DosSearchPath(SEARCH_PATH, dir_.c_str(), "song.mp3", buffer.data(), fits), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<const char*>(buffer.data()), song);
    EXPECT_EQ(buffer[fits], '#');
}

using CurrentDirTest = InDirectory;

TEST_F(CurrentDirTest, ChangesTheProcessDirectoryOrSaysWhyNot) {
    const std::string sub = dir_ + "/player dir";
    fs::create_directories(sub);
    const std::string file = WriteFile(dir_ + "/file", "");
    EXPECT_EQ(DosSetCurrentDir(sub.c_str()), NO_ERROR);
    EXPECT_EQ(fs::current_path(), sub);
    EXPECT_EQ(DosSetCurrentDir((dir_ + "/gone").c_str()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir(file.c_str()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::current_path(), sub);
    // There are no drives: nothing happens.
    EXPECT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(fs::current_path(), sub);
}

}  // namespace
