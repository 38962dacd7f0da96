// Profiles through their calls: values, removals, lists, where the file
// lives, when and how it is written, and how damaged files are read.
#include "platform/profile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/idle.h"
#include "tests/support/child_process.h"
#include "tests/support/generation_profile.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The folder of profiles opened by a bare name. XDG_CONFIG_HOME must be set when this is called,
// as a std::string cannot be built from a null pointer.
std::string ConfigDir() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/tunedeck"; }

// The value's bytes, or "<absent>".
std::string Value(HINI hini, const char* app, const char* key) {
    // Asks for the size first and then for the bytes. cb goes into the second call as the room in
    // the buffer and comes back as the number of bytes filled in. A null key gives the
    // application's list of keys, and a null app as well gives the list of applications.
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hini, app, key, &cb)) return "<absent>";
    std::string bytes(cb, '\0');
    if (!PrfQueryProfileData(hini, app, key, bytes.data(), &cb)) return "<absent>";
    bytes.resize(cb);
    return bytes;
}

// Passes the length along, so zero bytes inside the value are stored too. The assertion returns
// only from this helper; the calling test goes on.
void Write(HINI hini, const char* app, const char* key, const std::string& value) {
    ASSERT_TRUE(PrfWriteProfileData(hini, app, key, value.data(), static_cast<ULONG>(value.size())));
}

// Sorted because a directory iterator promises no order. The whole list is compared in the tests,
// so a temporary file left behind shows up as an extra name.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a profile, closing it at the end of the scope.
class OpenProfile {
public:
    // A refused open is kept as a null handle and not reported here; tests that depend on the open
    // check get().
    explicit OpenProfile(const std::string& name) : hini_(PrfOpenProfile(NULLHANDLE, name.c_str())) {}
    ~OpenProfile() {
        if (hini_) PrfCloseProfile(hini_);
    }
    // A copy would close the same handle a second time.
    OpenProfile(const OpenProfile&) = delete;
    OpenProfile& operator=(const OpenProfile&) = delete;
    HINI get() const { return hini_; }
    // For tests that need the result of closing, which the destructor drops. Clearing the handle
    // keeps the destructor from closing it again.
    BOOL Close() {
        BOOL ok = PrfCloseProfile(hini_);
        hini_ = NULLHANDLE;
        return ok;
    }

private:
    HINI hini_;
};

std::string AllByteValues() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

TEST(Profile, ValuesRoundTripThroughACommitAndAFreshOpen) {
    const std::string path = tdtest::Scratch("values.ini");
    // The s suffix keeps the zero bytes: "a\0b\0\0c"s is six bytes long, while the plain literal
    // would become the one-character string "a".
    const std::vector<std::pair<std::string, std::string>> data = {
        {"all bytes", AllByteValues()},
        {"embedded zeros", "a\0b\0\0c"s},
        {"not UTF-8", "\xFF\xFE\xC0\x80\xED\xA0\x80 \xE2\x82"s},
        {"empty", ""},
        {"little-endian", "\x01\x00\x00\x00"s},
        {"a megabyte", std::string(1 << 20, '\x5A') + "\xFF"s},
    };
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"plain", "/usr/bin/mpv"},
        {"empty string", ""},
        {"escapes", "quote \" backslash \\ newline \n tab \t bell \x07 \xC3\xA9 \xFF"},
    };
    {
        // This profile is closed before the next one is opened, so the values compared below have
        // been through the file.
        OpenProfile profile(path);
        ASSERT_NE(profile.get(), NULLHANDLE);
        for (const auto& [key, value] : data) Write(profile.get(), "Data", key.c_str(), value);
        for (const auto& [key, value] : strings) {
            ASSERT_TRUE(PrfWriteProfileString(profile.get(), "Strings", key.c_str(), value.c_str()));
        }
        ASSERT_TRUE(PrfCommitProfile(profile.get()));
    }
    OpenProfile profile(path);
    for (const auto& [key, value] : data) EXPECT_EQ(Value(profile.get(), "Data", key.c_str()), value) << key;
    for (const auto& [key, value] : strings) {
        // A value written as a string is stored with its closing zero, so even the empty string
        // reads back as one byte.
        EXPECT_EQ(Value(profile.get(), "Strings", key.c_str()), value + '\0') << key;
        char buffer[256];
        ULONG cb =
            PrfQueryProfileString(profile.get(), "Strings", key.c_str(), "default", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), value);
        // The returned count includes the closing zero: "/usr/bin/mpv" has 12 characters and gives
        // 13.
        EXPECT_EQ(cb, value.size() + 1);
    }
}

TEST(Profile, RemovesKeysAndApplications) {
    // Each remove function is a lambda without captures, which is why it fits a plain function
    // pointer.
    struct Case {
        const char* what;
        bool (*remove)(HINI);
        std::vector<const char*> gone;  // "App/key" or "App"
    };
    // The first case passes a length of 5 with null data: the null pointer alone means removal,
    // whatever the length says.
    const std::vector<Case> cases = {
        {"null data removes a key",
         [](HINI h) { return PrfWriteProfileData(h, "A", "k1", nullptr, 5) == TRUE; },
         {"A/k1"}},
        {"a null string removes a key",
         [](HINI h) { return PrfWriteProfileString(h, "A", "k1", nullptr) == TRUE; },
         {"A/k1"}},
        {"a null key with null data removes the application",
         [](HINI h) { return PrfWriteProfileData(h, "A", nullptr, nullptr, 0) == TRUE; },
         {"A"}},
        {"a string with a null key removes the application",
         [](HINI h) { return PrfWriteProfileString(h, "A", nullptr, nullptr) == TRUE; },
         {"A"}},
        {"removing the last key removes its application",
         [](HINI h) { return PrfWriteProfileData(h, "B", "only", nullptr, 0) == TRUE; },
         {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tdtest::Scratch("removals.ini");
        // The cases share one path, so the file of the case before has to go first.
        fs::remove(path);
        {
            OpenProfile profile(path);
            for (const char* key : {"k1", "k2"}) Write(profile.get(), "A", key, "v");
            Write(profile.get(), "B", "only", "v");
            Write(profile.get(), "C", "k1", "v");
            // Commits before the removal so that the removal has something on disk to take away,
            // not just a pending write to cancel.
            ASSERT_TRUE(PrfCommitProfile(profile.get()));
            ASSERT_TRUE(c.remove(profile.get()));
            ASSERT_TRUE(PrfCommitProfile(profile.get()));
        }
        OpenProfile profile(path);
        // Rebuilds the whole content as names and "App/key" pairs, so that a removal that takes
        // too much is caught as well as one that takes too little.
        std::vector<std::string> present;
        for (const char* name : {"A", "B", "C"}) {
            ULONG cb = 0;
            if (!PrfQueryProfileSize(profile.get(), name, nullptr, &cb)) continue;
            present.push_back(name);
            std::string keys(cb, '\0');
            ASSERT_TRUE(PrfQueryProfileData(profile.get(), name, nullptr, keys.data(), &cb));
            // A list is names with a zero after each and one more zero at the end. For
            // "k1\0k2\0\0" the index goes 0, 3, 6, and the empty name at 6 ends the walk.
            for (size_t at = 0; keys[at]; at += std::strlen(&keys[at]) + 1)
                present.push_back(name + "/"s + &keys[at]);
        }
        std::vector<std::string> expected = {"A", "A/k1", "A/k2", "B", "B/only", "C", "C/k1"};
        for (const char* gone : c.gone) {
            // Drops the entry itself and what lies under it. For "A" that is "A", "A/k1" and
            // "A/k2"; the added slash keeps a longer application name with the same beginning from
            // matching.
            std::erase_if(expected,
                          [&](const std::string& e) { return e == gone || e.rfind(gone + "/"s, 0) == 0; });
        }
        EXPECT_EQ(present, expected);
    }
}

TEST(Profile, NameListsAndTheirSizes) {
    OpenProfile profile(tdtest::Scratch("lists.ini"));
    ULONG cb = 0;
    ASSERT_TRUE(PrfQueryProfileSize(profile.get(), nullptr, nullptr, &cb));
    EXPECT_EQ(cb, 1u);  // the empty list is its closing zero

    Write(profile.get(), "Tunedeck", "AutoPlay", "\x01\x00\x00\x00"s);
    Write(profile.get(), "Prog1", "Program", "mpv");
    Write(profile.get(), "Prog10", "Program", "sox");
    Write(profile.get(), "Prog10", "Path", "/usr/bin");
    ASSERT_TRUE(PrfQueryProfileSize(profile.get(), nullptr, nullptr, &cb));
    // Each name counts with its zero: 8 + 1, 5 + 1 and 6 + 1, and the last 1 is the zero that
    // closes the list.
    EXPECT_EQ(cb, 9u + 6u + 7u + 1u);
    // The names come in the order in which they were first written, not sorted: "Program" stands
    // before "Path" below for the same reason.
    EXPECT_EQ(Value(profile.get(), nullptr, nullptr), "Tunedeck\0Prog1\0Prog10\0\0"s);
    EXPECT_EQ(Value(profile.get(), "Prog10", nullptr), "Program\0Path\0\0"s);
    // A missing application and a missing key in an existing one both fail; "Prog2" must not be
    // taken for one of the names that begin like it.
    EXPECT_FALSE(PrfQueryProfileSize(profile.get(), "Prog2", nullptr, &cb));
    EXPECT_FALSE(PrfQueryProfileSize(profile.get(), "Prog1", "Path", &cb));

    // A short buffer takes what fits.
    char list[10];
    cb = sizeof list;
    ASSERT_TRUE(PrfQueryProfileData(profile.get(), nullptr, nullptr, list, &cb));
    // The first name takes 9 of the 10 bytes with its zero and "P" takes the last. The cut list
    // gets no closing zero, so the caller has to go by cb.
    EXPECT_EQ(std::string(list, cb), "Tunedeck\0P"s);
}

TEST(Profile, QueriesCutToTheBufferAndFallBackToTheDefault) {
    OpenProfile profile(tdtest::Scratch("queries.ini"));
    ASSERT_TRUE(PrfWriteProfileString(profile.get(), "A", "text", "abcdef"));
    Write(profile.get(), "A", "binary", "xy");  // no terminator stored

    char buffer[8];
    // The filler shows which bytes a query has left alone.
    std::memset(buffer, '#', sizeof buffer);
    // Room for four bytes gives three characters and a zero. The fifth byte must still hold the
    // filler.
    EXPECT_EQ(PrfQueryProfileString(profile.get(), "A", "text", "d", buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 5), "abc\0#"s);
    // The string query adds the zero that the stored value lacks, which makes the count 3 for two
    // stored bytes.
    EXPECT_EQ(PrfQueryProfileString(profile.get(), "A", "binary", "d", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "xy");
    EXPECT_EQ(PrfQueryProfileString(profile.get(), "A", "missing", "dflt", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "dflt");
    // With no default given, a missing key yields the empty string, counted as 1 for its zero.
    EXPECT_EQ(PrfQueryProfileString(profile.get(), "A", "missing", nullptr, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
    // A null handle is answered with the default, as a missing key is, and not with a failure.
    EXPECT_EQ(PrfQueryProfileString(NULLHANDLE, "A", "text", "dflt", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "dflt");

    ULONG cb = 3;
    std::memset(buffer, '#', sizeof buffer);
    // Unlike the string query, the data query cuts without adding a zero: all three bytes are text
    // and the fourth keeps its filler.
    ASSERT_TRUE(PrfQueryProfileData(profile.get(), "A", "text", buffer, &cb));
    EXPECT_EQ(cb, 3u);
    EXPECT_EQ(std::string(buffer, 4), "abc#");
    cb = sizeof buffer;
    // The data query has no default to fall back on, so a missing key is a failure here.
    EXPECT_FALSE(PrfQueryProfileData(profile.get(), "A", "missing", buffer, &cb));
}

TEST(Profile, RefusesBadHandlesAndArguments) {
    // Closed at once and used only for its stale value, which must be refused just like the null
    // handle.
    HINI closed = PrfOpenProfile(NULLHANDLE, tdtest::Scratch("closed.ini").c_str());
    ASSERT_NE(closed, NULLHANDLE);
    ASSERT_TRUE(PrfCloseProfile(closed));
    ULONG cb = 4, value = 0;
    for (HINI bad : {HINI(NULLHANDLE), closed}) {
        EXPECT_FALSE(PrfWriteProfileData(bad, "A", "k", &value, 4));
        EXPECT_FALSE(PrfWriteProfileString(bad, "A", "k", "v"));
        EXPECT_FALSE(PrfQueryProfileData(bad, "A", "k", &value, &cb));
        EXPECT_FALSE(PrfQueryProfileSize(bad, nullptr, nullptr, &cb));
        EXPECT_FALSE(PrfCommitProfile(bad));
        EXPECT_FALSE(PrfCloseProfile(bad));
    }
    // None of these ends in the name of a file, so there is nothing that could be opened or
    // created.
    for (const char* unusable : {"", ".", "..", "dir/"})
        EXPECT_EQ(PrfOpenProfile(NULLHANDLE, unusable), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(NULLHANDLE, nullptr), NULLHANDLE);

    OpenProfile profile(tdtest::Scratch("arguments.ini"));
    EXPECT_FALSE(PrfWriteProfileData(profile.get(), nullptr, "k", &value, 4));
    EXPECT_FALSE(PrfWriteProfileData(profile.get(), "", "k", &value, 4));
    EXPECT_FALSE(PrfWriteProfileData(profile.get(), "A", "", &value, 4));
    // A null key means the whole application only when the data is null too; with data it is an
    // error and must not remove anything.
    EXPECT_FALSE(PrfWriteProfileData(profile.get(), "A", nullptr, &value, 4));
    EXPECT_FALSE(PrfQueryProfileData(profile.get(), nullptr, nullptr, nullptr, &cb));
    // None of the refused writes may have left a trace: the list of applications is just its
    // closing zero.
    EXPECT_EQ(Value(profile.get(), nullptr, nullptr), "\0"s);
}

TEST(Profile, ABareNameLivesInTheConfigDirectoryFixedAtOpen) {
    const std::string here = fs::current_path().string();
    const std::string elsewhere = tdtest::Scratch("elsewhere");
    fs::create_directories(elsewhere);

    // Both are opened before the change of directory below, which must not move either of them.
    OpenProfile bare("Bare.INI");
    OpenProfile relative("sub/Relative.INI");
    // Made only after the open, so a folder that is missing at that time does not make the open
    // fail.
    fs::create_directories(here + "/sub");
    ASSERT_NE(bare.get(), NULLHANDLE);
    ASSERT_NE(relative.get(), NULLHANDLE);
    EXPECT_FALSE(fs::exists(ConfigDir())) << "the directory is made on the first write, not at open";

    // The current directory belongs to the whole process. It is set back below, before the checks.
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    Write(bare.get(), "A", "k", "bare");
    Write(relative.get(), "A", "k", "relative");
    EXPECT_TRUE(PrfCommitProfile(bare.get()));
    EXPECT_TRUE(PrfCommitProfile(relative.get()));
    ASSERT_EQ(chdir(here.c_str()), 0);

    struct stat info {};
    ASSERT_EQ(stat(ConfigDir().c_str(), &info), 0);
    // The mask removes the bits for the file type. A folder made for the settings is open to its
    // user alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(DirectoryEntries(ConfigDir()), std::vector<std::string>{"Bare.INI"});
    EXPECT_EQ(DirectoryEntries(here + "/sub"), std::vector<std::string>{"Relative.INI"});
    EXPECT_EQ(DirectoryEntries(elsewhere), std::vector<std::string>{});
    // Opened by its full path, so this reads the very file that the listing above found.
    OpenProfile absolute(ConfigDir() + "/Bare.INI");
    EXPECT_EQ(Value(absolute.get(), "A", "k"), "bare");
}

// Sets an environment variable for the scope, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copies the text, because the pointer from getenv may become invalid once the variable is
        // set again.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Null removes the variable, which is different from setting it to an empty string.
    void Set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set, so that the destructor removes it again and does not
    // leave an empty one behind.
    std::optional<std::string> old_;
};

TEST(Profile, WithoutXdgConfigHomeABareNameLivesUnderHome) {
    const std::string home = tdtest::Scratch("home");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", nullptr);
    // An unset, an empty and a relative value must all lead to the folder under HOME. The cast
    // gives the list one element type, which a bare nullptr beside literals would not.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        // Starts each round without the file, so that the one found at the end was written in this
        // round.
        fs::remove_all(home);
        xdgEnv.Set(xdg);
        OpenProfile profile("Home.INI");
        Write(profile.get(), "A", "k", "v");
        EXPECT_TRUE(profile.Close());
        EXPECT_TRUE(fs::exists(home + "/.config/tunedeck/Home.INI"));
    }
}

TEST(Profile, ChangesReachTheDiskAtCommitIdleAndClose) {
    const std::string dir = tdtest::Scratch("when");
    const std::string path = dir + "/when.ini";
    fs::create_directories(dir);
    // Reads through a second profile opened just for this, so it sees what is in the file and not
    // the pending writes of the first.
    auto onDisk = [&](const char* key) {
        OpenProfile fresh(path);
        return Value(fresh.get(), "A", key);
    };
    OpenProfile profile(path);
    Write(profile.get(), "A", "committed", "1");
    EXPECT_FALSE(fs::exists(path)) << "writes stay in memory until a commit";
    ASSERT_TRUE(PrfCommitProfile(profile.get()));
    EXPECT_EQ(onDisk("committed"), "1");

    Write(profile.get(), "A", "idle", "2");
    EXPECT_EQ(onDisk("idle"), "<absent>");
    // Stands for the message loop running out of work. The pending change is written without any
    // call on the profile itself.
    PlatRunIdleHooks();
    EXPECT_EQ(onDisk("idle"), "2");

    Write(profile.get(), "A", "closed", "3");
    EXPECT_EQ(onDisk("closed"), "<absent>");
    EXPECT_TRUE(profile.Close());
    EXPECT_EQ(onDisk("closed"), "3");
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"when.ini"}) << "no temporary left";
}

TEST(Profile, AFailedCommitKeepsTheChangesPending) {
    const std::string dir = tdtest::Scratch("vanishing");
    fs::create_directories(dir);
    OpenProfile profile(dir + "/p.ini");
    Write(profile.get(), "A", "k", "pending");
    // remove takes away only an empty folder, which this one is, since nothing has been committed
    // into it.
    fs::remove(dir);
    EXPECT_FALSE(PrfCommitProfile(profile.get()));
    PlatRunIdleHooks();  // fails as well, quietly

    fs::create_directories(dir);
    // Nothing is written again before this commit; the value found below can only come from the
    // change that was kept through both failures.
    EXPECT_TRUE(PrfCommitProfile(profile.get()));
    OpenProfile fresh(dir + "/p.ini");
    EXPECT_EQ(Value(fresh.get(), "A", "k"), "pending");
}

// A commit that fails says which folder or file could not be written and
// why, so that the user can be told where the settings are; the next one
// that works says nothing. The kernel's own folders refuse a new file from
// every user, root among them.
TEST(Profile, AFailedCommitSaysWhereAndWhy) {
    struct Case {
        const char* what;
        std::string target;  // where the profile's link leads, or "" for no link
        std::string where;
        std::string reason;
    };
    const std::string gone = tdtest::Scratch("gone");
    // In the first case the folder disappears, so a new file fails with ENOENT. In the second the
    // folder of the profile is fine, but its link leads into one that refuses the file with
    // EACCES, and that folder is the one to be named.
    for (const Case& c : {Case{"a folder that is gone", "", gone, std::strerror(ENOENT)},
                          Case{"a link into a folder that refuses writes", "/sys/kernel/tunedeck-test.ini",
                               "/sys/kernel", std::strerror(EACCES)}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(gone);
        fs::create_directories(gone);
        const std::string path = gone + "/p.ini";
        if (!c.target.empty()) fs::create_symlink(c.target, path);
        OpenProfile profile(path);
        ASSERT_NE(profile.get(), NULLHANDLE);
        PRFWRITEFAILURE failure{};
        EXPECT_FALSE(PrfQueryWriteFailure(profile.get(), &failure)) << "nothing was written yet";
        Write(profile.get(), "A", "k", "pending");
        // Only now, after the open and the write, so that it is the commit that meets the missing
        // folder.
        if (c.target.empty()) fs::remove_all(gone);
        EXPECT_FALSE(PrfCommitProfile(profile.get()));
        ASSERT_TRUE(PrfQueryWriteFailure(profile.get(), &failure));
        // The file is named by the path it was opened with, also when that is a link; szWhere is
        // the folder that caused the failure.
        EXPECT_EQ(std::string(failure.szFile), path);
        EXPECT_EQ(std::string(failure.szWhere), c.where);
        EXPECT_EQ(std::string(failure.szReason), c.reason);

        fs::create_directories(gone);
        // Without the link the same path is an ordinary file in a writable folder, so the next
        // commit can work.
        if (!c.target.empty()) fs::remove(path);
        EXPECT_TRUE(PrfCommitProfile(profile.get()));
        EXPECT_FALSE(PrfQueryWriteFailure(profile.get(), &failure)) << "the failure outlived a commit that worked";
    }
}

// Runs body as another user when this test runs as root, since root writes
// into any directory; returns body's result, or -1 when the switch failed.
int AsUnprivilegedUser(const std::function<int()>& body) {
    // An ordinary user needs no switch, and the body then runs in this process. As root it runs in
    // a forked child, where changes to variables of the test are lost; only the returned number
    // comes back.
    if (geteuid() != 0) return body();
    pid_t child = fork();
    if (child == 0) {
        // The order matters: after setuid the process is no longer root and could not change its
        // groups any more. 255 is kept for this failure, so a body has to return something from 0
        // to 254.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        // _exit leaves at once, so the child does not run the exit handlers and the rest of the
        // tests that it copied from its parent.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed switch as well.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

TEST(Profile, ACommitIntoAnUnwritableDirectoryFailsAndLeavesTheOldFile) {
    const std::string dir = tdtest::Scratch("readonly");
    const std::string path = dir + "/p.ini";
    {
        OpenProfile profile(path);
        // The folder is made after the open and before the commit, which is when it is first
        // needed.
        fs::create_directories(dir);
        Write(profile.get(), "A", "k", "old");
        ASSERT_TRUE(PrfCommitProfile(profile.get()));
    }
    const std::string before = tdtest::ReadFile(path);
    fs::permissions(path, fs::perms(0644));
    // The file itself stays readable, but nothing can be created in its folder, so a commit has no
    // place for its new file.
    fs::permissions(dir, fs::perms(0555));

    int result = AsUnprivilegedUser([&] {
        // The results are told apart by number: 10 means the profile did not open, 11 that the
        // commit worked, 12 that the close worked, and 0 that both failed as they should. Closing
        // is tried only after a failed commit, when the change is still pending.
        HINI hini = PrfOpenProfile(NULLHANDLE, path.c_str());
        if (hini == NULLHANDLE) return 10;
        std::string fresh = "new";
        PrfWriteProfileData(hini, "A", "k", fresh.data(), static_cast<ULONG>(fresh.size()));
        int code = PrfCommitProfile(hini) ? 11 : 0;
        if (code == 0 && PrfCloseProfile(hini)) code = 12;
        return code;
    });
    // Comes before the skips and checks, since any of them may leave the test and the folder would
    // stay unwritable.
    fs::permissions(dir, fs::perms(0755));
    if (result == -1) GTEST_SKIP() << "cannot switch to an unprivileged user here";
    if (result == 10) GTEST_SKIP() << "the scratch directory is out of reach of an unprivileged user";
    EXPECT_EQ(result, 0) << "11: the commit succeeded, 12: the close succeeded";
    EXPECT_EQ(tdtest::ReadFile(path), before);
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"p.ini"}) << "no temporary left";
}

TEST(Profile, DamagedFilesLoadWhatCanBeRead) {
    const std::string good = "[Good]\nkey = \"value\"\n";
    struct Case {
        const char* what;
        std::string content;
        std::string expected;  // the value of Good/key
    };
    std::string binary;
    // The fixed seed makes the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int i = 0; i < 100000; ++i) binary += static_cast<char>(random() & 0xFF);
    // Past the size limit, inside one endless line: the lines before it load.
    std::string oversized = good + "[Good]\nhuge = hex: " + std::string((64u << 20) + 100, '0') + "\n";
    // The expected text ends in a zero because a quoted value is read back as a string with its
    // terminator. In "binary" the newline before the good lines ends whatever line the random
    // bytes left open, so that the header starts a line of its own.
    const std::vector<Case> cases = {
        {"damaged lines", "[Good\nkey = \"lost\nkey = hex: 1\n" + good + "\x01\x02 = = \"\n[\n]\n",
         "value\0"s},
        {"truncated", good + "[Next]\nother = \"cut sh", "value\0"s},
        {"truncated in a header", good + "[Ne", "value\0"s},
        {"binary", binary + "\n" + good + binary, "value\0"s},
        {"only binary", binary, "<absent>"},
        {"empty", "", "<absent>"},
        {"oversized", oversized, "value\0"s},
        {"a megabyte value", "[Good]\nkey = \"" + std::string(1 << 20, 'm') + "\"\n",
         std::string(1 << 20, 'm') + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tdtest::WriteFile(tdtest::Scratch("damaged.ini"), c.content);
        OpenProfile profile(path);
        ASSERT_NE(profile.get(), NULLHANDLE);
        EXPECT_EQ(Value(profile.get(), "Good", "key"), c.expected);
        // Matters for the oversized file: a line that the limit cuts must be dropped whole, not
        // taken as a shorter value.
        EXPECT_EQ(Value(profile.get(), "Good", "huge"), "<absent>");
    }
    fs::remove(tdtest::Scratch("damaged.ini"));
}

// A file larger than what is read is never written over: before anything
// replaces it, it gets a second name that keeps it whole, and the opener
// learns both names.
TEST(Profile, AFileReadInPartIsKeptWholeUnderASecondName) {
    const std::string dir = tdtest::Scratch("cut");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = dir + "/p.ini";
    // Lies behind a comment line longer than 64 MiB, so it is past the part that is read.
    const std::string lost = "[Late]\nkey = \"lost\"\n";
    const std::string original =
        "[Good]\nkey = \"value\"\n# " + std::string((64u << 20) + 100, 'c') + "\n" + lost;
    // The second round finds the first name taken and has to choose the next; the copy kept
    // earlier must not be replaced.
    const std::vector<std::string> keptNames = {path + ".damaged", path + ".damaged-2"};
    for (const std::string& keptName : keptNames) {
        SCOPED_TRACE(keptName);
        tdtest::WriteFile(path, original);
        PRFOPENRESULT opened{};
        const HINI hini = PrfOpenProfileChecked(NULLHANDLE, path.c_str(), &opened);
        ASSERT_NE(hini, NULLHANDLE);
        EXPECT_EQ(opened.ulResult, static_cast<ULONG>(PRF_READ_CUT));
        EXPECT_STREQ(opened.szFile, path.c_str());
        EXPECT_STREQ(opened.szKept, keptName.c_str());
        EXPECT_EQ(Value(hini, "Good", "key"), "value\0"s);
        EXPECT_EQ(Value(hini, "Late", "key"), "<absent>");
        // Gives the close something to write, so that the cut file really gets replaced.
        Write(hini, "New", "key", "x");
        EXPECT_TRUE(PrfCloseProfile(hini));

        EXPECT_EQ(fs::file_size(keptName), original.size());
        const std::string kept = tdtest::ReadFile(keptName);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts of over 64 MiB on a
        // mismatch.
        EXPECT_TRUE(kept == original) << "the kept file is not the original";
        const std::string written = tdtest::ReadFile(path);
        EXPECT_NE(written.find("[New]"), std::string::npos);
        // The new file holds only what was read and added; the late section lives on in the kept
        // file alone.
        EXPECT_EQ(written.find("[Late]"), std::string::npos);
        // What was written is read whole.
        opened = PRFOPENRESULT{};
        const HINI reread = PrfOpenProfileChecked(NULLHANDLE, path.c_str(), &opened);
        ASSERT_NE(reread, NULLHANDLE);
        EXPECT_EQ(opened.ulResult, static_cast<ULONG>(PRF_READ_WHOLE));
        EXPECT_EQ(Value(reread, "Good", "key"), "value\0"s);
        EXPECT_TRUE(PrfCloseProfile(reread));
    }
    EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"p.ini", "p.ini.damaged", "p.ini.damaged-2"}));
    fs::remove_all(dir);
}

// A profile that is a symbolic link stays one: a commit replaces the file it
// names, atomically beside it, readable by the user only.
TEST(Profile, ALinkedProfileIsWrittenThroughToTheFileItNames) {
    struct Case {
        const char* what;
        bool targetExists;
    };
    for (const Case& c : {Case{"a file that is there", true}, Case{"a file not there yet", false}}) {
        SCOPED_TRACE(c.what);
        const std::string links = tdtest::Scratch("links");
        const std::string shared = tdtest::Scratch("shared");
        fs::remove_all(links);
        fs::remove_all(shared);
        fs::create_directories(links);
        fs::create_directories(shared);
        const std::string target = shared + "/target.ini";
        if (c.targetExists) {
            tdtest::WriteFile(target, "[A]\nk = \"v\"\n");
            // Wider than the mode expected after the commit, so the check below shows that the old
            // file's permissions are not carried over.
            fs::permissions(target, fs::perms(0644));
        }
        const std::string link = links + "/p.ini";
        // A relative link counts from the folder it lies in, not from the current directory, so it
        // can be followed properly only from there.
        fs::create_symlink("../shared/target.ini", link);
        {
            OpenProfile profile(link);
            ASSERT_NE(profile.get(), NULLHANDLE);
            EXPECT_EQ(Value(profile.get(), "A", "k"), c.targetExists ? "v\0"s : "<absent>");
            Write(profile.get(), "B", "k", "w");
            EXPECT_TRUE(PrfCommitProfile(profile.get()));
        }
        ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(link), "../shared/target.ini");
        EXPECT_NE(tdtest::ReadFile(target).find("[B]"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Neither folder may keep a temporary, neither the one with the link nor the one with the
        // file it names.
        EXPECT_EQ(DirectoryEntries(links), std::vector<std::string>{"p.ini"});
        EXPECT_EQ(DirectoryEntries(shared), std::vector<std::string>{"target.ini"});
    }
}

// A file that cannot be read is not opened, so that nothing overwrites it.
TEST(Profile, AFileThatCannotBeReadIsNotOpened) {
    const std::string fifo = tdtest::Scratch("fifo.ini");
    // Opening a pipe for reading normally waits until someone opens it for writing, and here
    // nobody does; the test would hang if the open waited.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PrfOpenProfile(NULLHANDLE, fifo.c_str()), NULLHANDLE) << "and it does not block";
    fs::create_directories(tdtest::Scratch("dir.ini"));
    EXPECT_EQ(PrfOpenProfile(NULLHANDLE, tdtest::Scratch("dir.ini").c_str()), NULLHANDLE);
    // The opener learns why, and where the file is.
    for (const std::string& path : {fifo, tdtest::Scratch("dir.ini")}) {
        PRFOPENRESULT opened{};
        EXPECT_EQ(PrfOpenProfileChecked(NULLHANDLE, path.c_str(), &opened), NULLHANDLE);
        EXPECT_EQ(opened.ulResult, static_cast<ULONG>(PRF_UNREADABLE));
        EXPECT_STREQ(opened.szFile, path.c_str());
    }

    const std::string locked = tdtest::WriteFile(tdtest::Scratch("locked.ini"), "[A]\nk = \"v\"\n");
    // Permissions do not stop root from reading, which is why this last check needs the
    // unprivileged user.
    fs::permissions(locked, fs::perms::none);
    int result =
        AsUnprivilegedUser([&] { return PrfOpenProfile(NULLHANDLE, locked.c_str()) == NULLHANDLE ? 0 : 1; });
    if (result == -1) GTEST_SKIP() << "cannot switch to an unprivileged user here";
    EXPECT_EQ(result, 0);
}

TEST(Profile, ThreadsWriteAndCommitAtOnce) {
    const std::string path = tdtest::Scratch("threads.ini");
    constexpr int kThreads = 4, kKeys = 200;
    OpenProfile profile(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; each thread
        // therefore writes into an application of its own.
        threads.emplace_back([&, t] {
            std::string app = "T" + std::to_string(t);
            for (int k = 0; k < kKeys; ++k) {
                std::string key = std::to_string(k);
                PrfWriteProfileString(profile.get(), app.c_str(), key.c_str(), key.c_str());
                // Commits at k = 0, 50, 100 and 150, while other threads may be in the middle of
                // writing to the same profile.
                if (k % 50 == 0) PrfCommitProfile(profile.get());
            }
        });
    }
    // Idle hooks belong to the thread that set them: this one opens a
    // profile of its own, so that its idle commits all of them.
    threads.emplace_back([&] {
        OpenProfile own(tdtest::Scratch("threads-idle.ini"));
        for (int i = 0; i < 20; ++i) PlatRunIdleHooks();
    });
    for (auto& thread : threads) thread.join();
    // Brings in what was written after the last commit of each thread, such as the keys 151 to
    // 199. The results inside the threads are not checked; a lost write shows in the comparison
    // below.
    ASSERT_TRUE(PrfCommitProfile(profile.get()));

    OpenProfile fresh(path);
    for (int t = 0; t < kThreads; ++t) {
        std::string app = "T" + std::to_string(t);
        for (int k = 0; k < kKeys; ++k) {
            std::string key = std::to_string(k);
            ASSERT_EQ(Value(fresh.get(), app.c_str(), key.c_str()), key + '\0') << app << "/" << key;
        }
    }
}

// Starts the writer on path with its stdout on a pipe.
tdtest::Child StartWriter(const std::string& path, const std::vector<std::string>& extra) {
    // The extra arguments follow the path. AWriteStoppedHalfwayLeavesTheOldFile uses them for the
    // generation, the file size limit and how the write is to end.
    std::vector<std::string> args = {PROFILE_WRITER_PATH, "generations", path};
    args.insert(args.end(), extra.begin(), extra.end());
    tdtest::ChildSetup setup;
    // The pipe carries the generation numbers to ReadAcknowledged; errors go straight to the
    // output of the test.
    setup.out = tdtest::Stream::Pipe;
    setup.err = tdtest::Stream::Inherit;
    tdtest::Child writer(args, setup);
    EXPECT_TRUE(writer.started()) << writer.startError();
    return writer;
}

// Reads the generations that the writer printed until it printed `until`
// (or, with until 0, until it ended); returns the last one.
ULONG ReadAcknowledged(tdtest::Child& writer, ULONG until) {
    // 0 means that no generation was printed. The end of the output also ends the loop when
    // `until` was not reached, so callers have to check the result.
    ULONG last = 0;
    while (until == 0 || last < until) {
        const std::optional<std::string> line = writer.ReadLine();
        if (!line) break;
        last = static_cast<ULONG>(std::stoul(*line));
    }
    return last;
}

TEST(Profile, AWriterKilledDuringCommitsLeavesAWholeFile) {
    const std::string dir = tdtest::Scratch("killed");
    const std::string path = dir + "/killed.ini";
    fs::create_directories(dir);
    // A new seed each run tries other moments for the kill; the trace prints it with a failure.
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 8; ++round) {
        tdtest::Child writer = StartWriter(path, {});
        ASSERT_TRUE(writer.started());

        // Let it commit a few times, then kill it at a random moment.
        ULONG wanted = std::uniform_int_distribution<ULONG>(1, 8)(random);
        ULONG before = ReadAcknowledged(writer, wanted);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        kill(writer.pid(), SIGKILL);
        writer.Wait();
        // The pipe still holds lines printed between the first read and the kill. If there are
        // none this gives 0, hence the maximum below.
        ULONG after = ReadAcknowledged(writer, 0);
        ULONG acknowledged = std::max(before, after);
        ASSERT_GE(acknowledged, wanted) << "the writer failed to commit";

        OpenProfile profile(path);
        ULONG held = tdtest::ReadGeneration(profile.get());
        EXPECT_NE(held, 0u) << "round " << round << ": the file holds no whole generation";
        // If 5 was the last number printed, the file may hold 5, or 6 when the kill came after the
        // new file was in place but before its number was printed. A lower number would be a lost
        // commit.
        EXPECT_GE(held, acknowledged) << "a commit that returned is on disk";
        EXPECT_LE(held, acknowledged + 1) << "only the commit under way can have landed besides";
    }

    // The next commit clears away the temporaries that the kills left.
    OpenProfile profile(path);
    tdtest::WriteGeneration(profile.get(), 1);
    ASSERT_TRUE(PrfCommitProfile(profile.get()));
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"killed.ini"});
}

TEST(Profile, AWriteStoppedHalfwayLeavesTheOldFile) {
    struct Case {
        const char* what;
        const char* mode;
        bool killed;  // else the commit fails and the writer exits with 1
    };
    const std::vector<Case> cases = {
        {"the writer is killed", "kill", true},
        {"the write fails", "fail", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = tdtest::Scratch(std::string("stopped-") + c.mode);
        const std::string path = dir + "/p.ini";
        fs::create_directories(dir);
        {
            OpenProfile profile(path);
            tdtest::WriteGeneration(profile.get(), 7);  // the smallest generation: one payload key
            ASSERT_TRUE(PrfCommitProfile(profile.get()));
        }
        const std::string before = tdtest::ReadFile(path);

        // Generation 13 is several times larger; the file size limit stops
        // its write halfway.
        tdtest::Child writer = StartWriter(path, {"13", std::to_string(before.size() * 2), c.mode});
        ASSERT_TRUE(writer.started());
        const std::optional<int> code = writer.Wait();
        ASSERT_TRUE(code);
        // Read after the writer has ended, as the pipe keeps what was printed; 0 means that it
        // printed nothing.
        EXPECT_EQ(ReadAcknowledged(writer, 0), 0u) << "no commit succeeded";
        if (c.killed) {
            // Going past the file size limit raises SIGXFSZ, and a child ended by a signal is
            // reported as 128 plus the signal's number.
            EXPECT_EQ(*code, 128 + SIGXFSZ);
        } else {
            EXPECT_EQ(*code, 1);
            // Checked only for the failing write, since a killed process gets no chance to remove
            // its temporary file.
            EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"p.ini"}) << "no temporary left";
        }
        EXPECT_EQ(tdtest::ReadFile(path), before);
        OpenProfile profile(path);
        EXPECT_EQ(tdtest::ReadGeneration(profile.get()), 7u);
    }
}

}  // namespace
