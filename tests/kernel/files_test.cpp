/*
 * Exercises the file calls of the kernel layer against real files: deleting, moving to a trash,
 * searching a path list and changing the current directory. The fixture gives a test its own
 * folder and makes it the current directory, so relative names and searches of the current
 * directory land there. The tests build a small tree, make the calls and then check both the
 * returned code and what is left on disk. Environment variables and the current directory belong
 * to the whole process, so they are set for a test and put back after it.
 */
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
    // The old directory is read before the change, since TearDown needs it to go back. The folder
    // takes the running test's name, so two tests of the same name would ask Scratch for the same
    // one.
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = Scratch(name);
        fs::create_directories(dir_);
        before_ = fs::current_path();
        fs::current_path(dir_);
    }
    // Without this, the next test in the same process would start inside this test's folder.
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
    // The order matters: "/below" needs the song to be still there as a plain file, so that the
    // path runs through something that is not a folder. Once the song's own row has deleted it,
    // the same path would merely be missing. The link is given by its bare name and so is found
    // through the current directory.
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
    // A started session need not have opened its song yet. The first text in the log is the sign
    // that the player is running, and the delete is tried only after it.
    ASSERT_TRUE(tdtest::WaitUntil([&] { return !tdtest::ReadFakePlayerLog(log).empty(); }));

    // This process holding a file is no reason to refuse it; only a player.
    const int ours = open(other.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(DosDelete(song.c_str()), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fs::exists(song));
    EXPECT_EQ(DosDelete(other.c_str()), NO_ERROR);
    close(ours);

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    // The stop request alone does not show that the player has gone, so the second delete waits
    // for the queue's entry.
    ASSERT_TRUE(queue.Next());
    EXPECT_EQ(DosDelete(song.c_str()), NO_ERROR);
    EXPECT_FALSE(fs::exists(song));
}

// ---- The Trash

using TrashTest = InDirectory;

// What the info file of a trashed file says, up to the date, and the date's
// form.
void ExpectInfo(const std::string& info, const std::string& path) {
    const std::string head = "[Trash Info]\nPath=" + path + "\nDeletionDate=";
    // ASSERT_EQ leaves only this helper, not the calling test. It also guards the next step: with
    // an info text shorter than the head, substr would throw.
    ASSERT_EQ(info.substr(0, head.size()), head);
    // MatchesRegex must match the whole rest, so the newline after the seconds has to be the last
    // character.
    EXPECT_THAT(info.substr(head.size()),
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
}

// Each file goes into the home trash under a name of its own, with an info
// file that gives its escaped path; the trash is private to the user.
TEST_F(TrashTest, TakesFilesIntoTheHomeTrashWithWhereTheyCameFrom) {
    ktest::ScopedEnv env({{"XDG_DATA_HOME", dir_ + "/data"}});
    const std::string trash = dir_ + "/data/Trash";
    struct Case {
        std::string file;
        std::string content;
        std::string nameInTrash;
        std::string pathInInfo;
    };
    // Rows build on earlier ones: the second "song.mp3" finds its name taken and becomes
    // "song.2.mp3", with the number before the extension. In ".hidden" the leading dot starts no
    // extension, so the number goes last. In the info path a blank becomes %20, a percent sign %25
    // and é its two UTF-8 bytes, %C3%A9, while slashes stay. The folder's own path is expected
    // unescaped, so it must hold no character that needs escaping.
    const std::vector<Case> cases = {
        {dir_ + "/Blue Monday (12\" Version).flac", "a", "Blue Monday (12\" Version).flac",
         dir_ + "/Blue%20Monday%20%2812%22%20Version%29.flac"},
        {dir_ + "/100% é.mp3", "b", "100% é.mp3", dir_ + "/100%25%20%C3%A9.mp3"},
        {dir_ + "/song.mp3", "first", "song.mp3", dir_ + "/song.mp3"},
        {dir_ + "/song.mp3", "second", "song.2.mp3", dir_ + "/song.mp3"},
        {dir_ + "/.hidden", "c", ".hidden", dir_ + "/.hidden"},
        {dir_ + "/.hidden", "d", ".hidden.2", dir_ + "/.hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " as " + c.nameInTrash);
        // Written inside the loop because two rows share a path: the second file can only be made
        // once the first has been moved away.
        WriteFile(c.file, c.content);
        EXPECT_EQ(PlatMoveToTrash(c.file.c_str()), NO_ERROR);
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_EQ(tdtest::ReadFile(trash + "/files/" + c.nameInTrash), c.content);
        ExpectInfo(tdtest::ReadFile(trash + "/info/" + c.nameInTrash + ".trashinfo"), c.pathInInfo);
    }
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
}

// Without a trash that can take it, the file stays and the caller hears so;
// nothing is made in the current folder.
TEST_F(TrashTest, AFileNoTrashTakesStaysWhereItIs) {
    // A plain file stands where a parent folder would be needed, so the trash below it cannot be
    // created.
    const std::string blocker = WriteFile(dir_ + "/not-a-folder", "");
    ktest::ScopedEnv env({{"XDG_DATA_HOME", blocker + "/data"}});
    const std::string song = WriteFile(dir_ + "/song.mp3", "tune");
    // On the home's filesystem, only the home trash would do.
    EXPECT_EQ(PlatMoveToTrash(song.c_str()), ERROR_NO_TRASH);
    EXPECT_EQ(tdtest::ReadFile(song), "tune");
    // A missing file is reported as missing even though no trash could have taken it either.
    EXPECT_EQ(PlatMoveToTrash((dir_ + "/missing.mp3").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir_ + "/files"));
    EXPECT_FALSE(fs::exists(dir_ + "/.Trash-" + std::to_string(getuid())));
}

// A file on another filesystem goes to that filesystem's own trash, with
// its path from the top of that filesystem: a trash takes files only by
// renaming them.
TEST_F(TrashTest, AFileOnAnotherFilesystemGoesToThatFilesystemsTrash) {
    const std::string other = "/dev/shm";
    struct stat here {}, there {};
    // The device numbers are compared only after both stat calls have succeeded. Where the two
    // folders share a filesystem the case cannot arise, and the test is skipped, not failed.
    if (stat(dir_.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev ||
        access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no writable folder on another filesystem";
    }
    ktest::ScopedEnv env({{"XDG_DATA_HOME", dir_ + "/data"}});
    const std::string trash = other + "/.Trash-" + std::to_string(getuid());
    // The process id keeps runs side by side from using the same name, which would add a number to
    // the trashed file. The name needs no escaping, so the info file must hold it exactly as it
    // is.
    const std::string name = "tunedeck-trash-test-" + std::to_string(getpid()) + ".mp3";
    const std::string song = WriteFile(other + "/" + name, "tune");

    EXPECT_EQ(PlatMoveToTrash(song.c_str()), NO_ERROR);
    EXPECT_FALSE(fs::exists(song));
    EXPECT_EQ(tdtest::ReadFile(trash + "/files/" + name), "tune");
    ExpectInfo(tdtest::ReadFile(trash + "/info/" + name + ".trashinfo"), name);
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir_ + "/data/Trash/files/" + name));

    // The trash folder stays: another run beside this one may be using it.
    fs::remove(trash + "/files/" + name);
    fs::remove(trash + "/info/" + name + ".trashinfo");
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
    // The first entry ends in a slash, yet the expected result has just one slash before the file
    // name.
    const std::string list = one + "/;" + two;
    setenv("KTEST_SONG_PATH", two.c_str(), 1);
    struct Case {
        ULONG flag;
        std::string list;
        const char* file;
        APIRET expected;
        std::string found;
    };
    // "both.mp3" lies in the current directory and in the first folder, so the flag decides which
    // is found. Empty entries, as in ";;", do not stop the search, and a folder with a matching
    // name does not count as a file. With SEARCH_ENVIRONMENT the list argument is the name of the
    // variable that holds the list.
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
    // Room for the path and its closing zero: a path of 20 characters needs 21 bytes. The 8 bytes
    // beyond are filled with '#' to show any write past the stated size.
    const ULONG fits = static_cast<ULONG>(song.size() + 1);
    std::vector<BYTE> buffer(fits + 8, '#');
    // One byte short: the characters would fit, but not the closing zero.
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
    // The system reports the directory with symbolic links resolved, so this holds only while the
    // scratch path contains none.
    EXPECT_EQ(fs::current_path(), sub);
    EXPECT_EQ(DosSetCurrentDir((dir_ + "/gone").c_str()), ERROR_PATH_NOT_FOUND);
    // A plain file gives the same code as a missing folder, and neither failure moves the process
    // out of the folder set before.
    EXPECT_EQ(DosSetCurrentDir(file.c_str()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::current_path(), sub);
    // There are no drives: nothing happens.
    EXPECT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(fs::current_path(), sub);
}

}  // namespace
