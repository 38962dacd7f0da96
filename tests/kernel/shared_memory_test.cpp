/*
 * Tests the kernel layer's shared memory calls and the private runtime directory by their results
 * and by traces outside the API: /proc/self/maps, open descriptors and directory contents. Where a
 * second process matters (a killed holder, racing creators, another XDG_RUNTIME_DIR), a helper
 * program is started; it waits for a byte or a closed input and answers with a line of text. Given
 * blocks are tested within this process by duplicating the descriptor that a receiver would get.
 * Tests reuse block names such as KTEST, so a test has to free its holds before it ends.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/runtime_dir.h"
#include "platform/kernel/shared_memory_internal.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Committed and writable, without PAG_READ; a mapping made with it is still expected to be
// readable ("rw-s").
constexpr ULONG kWrite = PAG_COMMIT | PAG_WRITE;

// The permissions of the mapping that holds p, as /proc/self/maps shows
// them ("rw-s").
std::string MappingOf(const void* p) {
    // Opened anew on each call, so a mapping made or removed just before is seen as it is now.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto address = reinterpret_cast<uintptr_t>(p);
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &from, &to, perms) == 3 && address >= from && address < to) {
            return perms;
        }
    }
    // An address in no mapping gives an empty string, which equals none of the expected
    // permissions.
    return "";
}

// The caller must pass a size that is readable from p; with size 0 the answer is true.
bool AllZero(const void* p, size_t size) {
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < size; ++i) {
        if (c[i]) return false;
    }
    return true;
}

TEST(RuntimeDir, IsAPrivateDirectoryInTheUsersRuntimeDirectory) {
    // XDG_RUNTIME_DIR must be set here, as a std::string cannot be made from a null pointer.
    const std::string expected = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tunedeck";
    EXPECT_EQ(plat::RuntimeDir(), expected);
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a proper directory would fail the S_ISDIR
    // check below.
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits: a private directory has mode 040700, and 040700 & 0777 is
    // 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeDir, ADirectoryThatIsNotPrivatelyOursIsRefused) {
    // prepare is a plain function pointer, so the lambdas below cannot capture; they get the
    // runtime folder as their argument.
    struct Case {
        const char* name;
        void (*prepare)(const std::string& runtime);
        bool accepted;
    };
    const Case cases[] = {
        {"fresh", [](const std::string&) {}, true},
        {"open to others",
         [](const std::string& runtime) {
             mkdir((runtime + "/tunedeck").c_str(), 0700);
             // mkdir's mode is cut by the umask, chmod's is not, so this makes sure of 0755.
             chmod((runtime + "/tunedeck").c_str(), 0755);
         },
         false},
        {"a link",
         [](const std::string& runtime) {
             mkdir((runtime + "/elsewhere").c_str(), 0700);
             // The link's target is itself a directory made with 0700, so it is the link that must
             // cause the refusal.
             symlink((runtime + "/elsewhere").c_str(), (runtime + "/tunedeck").c_str());
         },
         false},
        {"a file", [](const std::string& runtime) { tdtest::WriteFile(runtime + "/tunedeck", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string runtime = tdtest::Scratch(std::string("runtime ") + c.name);
        std::filesystem::create_directories(runtime);
        c.prepare(runtime);
        // The helper gets the prepared folder through its own environment, and this process keeps
        // its XDG_RUNTIME_DIR for the other tests.
        tdtest::Child child =
            ktest::SpawnChild({ktest::HelperPath(), "runtime-dir"}, {{"XDG_RUNTIME_DIR", runtime}});
        ASSERT_TRUE(child.started()) << child.startError();
        auto line = child.ReadLine();
        child.CloseInput();
        // The helper exits with 0 in the refused cases too; a refusal shows as an empty line.
        EXPECT_EQ(child.Wait(), 0);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.accepted ? runtime + "/tunedeck" : "");
    }
}

TEST(NamedSharedMemory, CreateOpenReadOnlyAndFree) {
    PVOID created = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&created, "\\SHAREMEM\\KTEST", 1024, kWrite), NO_ERROR);
    EXPECT_TRUE(AllZero(created, 1024));
    EXPECT_EQ(MappingOf(created), "rw-s");
    std::strcpy(static_cast<char*>(created), "instance");

    // Block names ignore case, so this asks for the block that already exists.
    PVOID again = nullptr;
    EXPECT_EQ(DosAllocSharedMem(&again, "\\sharemem\\ktest", 1024, kWrite), ERROR_ALREADY_EXISTS);

    PVOID opened = nullptr;
    ASSERT_EQ(DosGetNamedSharedMem(&opened, "\\sharemem\\KTest", PAG_READ), NO_ERROR);
    // Opening a block that this process already holds gives a second mapping with its own address
    // and rights: the creator's is writable, this one is not.
    EXPECT_NE(opened, created);
    EXPECT_STREQ(static_cast<const char*>(opened), "instance");
    EXPECT_EQ(MappingOf(opened), "r--s");

    // It exists while any holder holds it.
    EXPECT_EQ(DosFreeMem(created), NO_ERROR);
    // A second free of the same address must fail and must not use up the hold behind opened,
    // which the next open relies on.
    EXPECT_NE(DosFreeMem(created), NO_ERROR);
    PVOID third = nullptr;
    ASSERT_EQ(DosGetNamedSharedMem(&third, "\\SHAREMEM\\KTEST", PAG_READ | PAG_WRITE), NO_ERROR);
    EXPECT_STREQ(static_cast<const char*>(third), "instance");
    EXPECT_EQ(DosFreeMem(third), NO_ERROR);
    EXPECT_EQ(DosFreeMem(opened), NO_ERROR);

    // With the last hold gone the name is free again, and a new block under it starts zeroed,
    // without the earlier "instance".
    EXPECT_EQ(DosGetNamedSharedMem(&opened, "\\SHAREMEM\\KTEST", PAG_READ), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(DosAllocSharedMem(&created, "\\SHAREMEM\\KTEST", 1024, kWrite), NO_ERROR);
    EXPECT_TRUE(AllZero(created, 1024));
    EXPECT_EQ(DosFreeMem(created), NO_ERROR);
}

TEST(NamedSharedMemory, NamesThatLeaveTheBlockDirectoryAreRefused) {
    struct Case {
        std::string name;
        APIRET expected;
    };
    // The last name has 300 characters after the prefix, more than the 255 bytes Linux allows for
    // a file name, and gets an error code of its own.
    const std::vector<Case> cases = {
        {"KTEST", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\.", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\..", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\../escaped", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\a/b", ERROR_INVALID_PARAMETER},
        {"\\SHAREMEM\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE},
    };
    // Entries are counted before and after, so whatever else lies in the directory does not
    // disturb the comparison.
    const auto before = std::distance(std::filesystem::directory_iterator(plat::RuntimeDir()), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PVOID block = nullptr;
        EXPECT_EQ(DosAllocSharedMem(&block, c.name.c_str(), 64, kWrite), c.expected);
        // Opening must refuse the name with the same code as creating, not with "file not found".
        EXPECT_EQ(DosGetNamedSharedMem(&block, c.name.c_str(), PAG_READ), c.expected);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(plat::RuntimeDir()), {}), before);
    EXPECT_FALSE(std::filesystem::exists(plat::RuntimeDir() + "/escaped"));

    PVOID block = nullptr;
    // The name is valid in these three calls, so it is the size, the flag that does not go with a
    // name, or the absent block that is refused.
    EXPECT_EQ(DosAllocSharedMem(&block, "\\SHAREMEM\\KTEST", 0, kWrite), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocSharedMem(&block, "\\SHAREMEM\\KTEST", 64, kWrite | OBJ_GIVEABLE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetNamedSharedMem(&block, "\\SHAREMEM\\NEVER", PAG_READ), ERROR_FILE_NOT_FOUND);
}

// A helper process that has created a named block and holds it.
tdtest::Child StartHolder(const std::string& name, ULONG size) {
    tdtest::Child holder = ktest::SpawnChild({ktest::HelperPath(), "shm-create", name, std::to_string(size)});
    // These are EXPECT checks because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(holder.started()) << holder.startError();
    // The helper creates the block only after this byte, and its line is the result code, so the
    // block exists once the line has been read.
    EXPECT_EQ(write(holder.input(), "g", 1), 1);
    EXPECT_EQ(holder.ReadLine(), std::to_string(NO_ERROR));
    return holder;
}

// SIGKILL cannot be caught, so the child gets no chance to free anything. Wait returns once it is
// gone, with 128 + 9 = 137.
void Kill(tdtest::Child& child) {
    kill(child.pid(), SIGKILL);
    EXPECT_EQ(child.Wait(), 128 + SIGKILL);
}

TEST(NamedSharedMemory, AKilledHolderHoldsNothing) {
    const char* name = "\\SHAREMEM\\KTEST.KILLED";
    tdtest::Child holder = StartHolder(name, 64);
    PVOID block = nullptr;
    ASSERT_EQ(DosGetNamedSharedMem(&block, name, PAG_READ), NO_ERROR);
    EXPECT_EQ(static_cast<const char*>(block), "held by " + std::to_string(holder.pid()));
    // This process must give up its own hold before the kill, or the block would rightly live on.
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    Kill(holder);
    EXPECT_EQ(DosGetNamedSharedMem(&block, name, PAG_READ), ERROR_FILE_NOT_FOUND);

    // A create after a killed holder gets a fresh block of its own size,
    // nothing of the holder's left in it, whether the sizes differ or not.
    for (const ULONG size : {64UL, 8192UL}) {
        SCOPED_TRACE(size);
        // The holder's block has 64 bytes in both rounds, so the create after it asks once for the
        // same size and once for a larger one. The child being replaced has already been waited
        // for.
        holder = StartHolder(name, 64);
        Kill(holder);
        ASSERT_EQ(DosAllocSharedMem(&block, name, size, kWrite), NO_ERROR);
        EXPECT_TRUE(AllZero(block, size));
        EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    }
}

TEST(NamedSharedMemory, OfRacingCreatorsExactlyOneWins) {
    const char* name = "\\SHAREMEM\\KTEST.RACE";
    constexpr int kRacers = 8;
    std::vector<tdtest::Child> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.push_back(ktest::SpawnChild({ktest::HelperPath(), "shm-create", name, "64"}));
        ASSERT_TRUE(racers.back().started()) << racers.back().startError();
    }
    // Every racer is waiting for its byte; let them all go at once.
    for (auto& racer : racers) ASSERT_EQ(write(racer.input(), "g", 1), 1);
    std::multiset<std::string> results;
    long winner = 0;
    // The inputs stay open in this loop, so the winner goes on holding the block while the others
    // report.
    for (auto& racer : racers) {
        auto line = racer.ReadLine();
        ASSERT_TRUE(line);
        results.insert(*line);
        if (*line == std::to_string(NO_ERROR)) winner = racer.pid();
    }
    EXPECT_EQ(results.count(std::to_string(NO_ERROR)), 1u);
    EXPECT_EQ(results.count(std::to_string(ERROR_ALREADY_EXISTS)), static_cast<size_t>(kRacers - 1));

    PVOID block = nullptr;
    EXPECT_EQ(DosAllocSharedMem(&block, name, 64, kWrite), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(DosGetNamedSharedMem(&block, name, PAG_READ), NO_ERROR);
    // The text carries the winner's process id, so a loser that had written into the block would
    // show here.
    EXPECT_EQ(static_cast<const char*>(block), "held by " + std::to_string(winner));
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    for (auto& racer : racers) {
        // A racer ends when its input closes; once they have ended, the name must be gone.
        racer.CloseInput();
        EXPECT_EQ(racer.Wait(), 0);
    }
    EXPECT_EQ(DosGetNamedSharedMem(&block, name, PAG_READ), ERROR_FILE_NOT_FOUND);
}

TEST(GivenSharedMemory, FindAndAdoptRoundTripThroughADescriptor) {
    PVOID given = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&given, nullptr, 100, OBJ_GIVEABLE | kWrite), NO_ERROR);
    EXPECT_TRUE(AllZero(given, 100));
    char* base = static_cast<char*>(given);
    // No process with this id takes part; the number only has to match between the give and the
    // lookup.
    const PID receiver = 4242;
    plat::GivenBlockRef ref;
    EXPECT_FALSE(plat::FindGivenBlock(base, receiver, ref)) << "not given yet";
    ASSERT_EQ(DosGiveSharedMem(given, receiver, PAG_WRITE), NO_ERROR);

    // An address inside the block is enough, and the distance from its start is reported as the
    // offset.
    ASSERT_TRUE(plat::FindGivenBlock(base + 10, receiver, ref));
    EXPECT_GE(ref.fd, 0);
    EXPECT_EQ(ref.size, 100u);
    EXPECT_EQ(ref.offset, 10u);
    plat::GivenBlockRef other;
    EXPECT_FALSE(plat::FindGivenBlock(base + 10, receiver + 1, other));
    // One past the end is outside the block, although the mapping reaches to the end of its page.
    EXPECT_FALSE(plat::FindGivenBlock(base + 100, receiver, other));
    EXPECT_FALSE(plat::FindGivenBlock(base - 1, receiver, other));

    std::strcpy(base + 10, "\"/music/a song.mp3");
    // AdoptReceivedBlock takes over the descriptor it gets, so it is handed a duplicate and ref.fd
    // is left alone.
    char* view = static_cast<char*>(plat::AdoptReceivedBlock(dup(ref.fd), ref.offset));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, base + 10);
    EXPECT_STREQ(view, "\"/music/a song.mp3");
    // The view starts at offset 10, so its byte 1 is byte 11 of the block: two mappings, one
    // memory.
    view[1] = '!';
    EXPECT_EQ(base[11], '!');
    // The view is freed by the address that was returned, though that lies 10 bytes into the
    // block.
    EXPECT_EQ(DosFreeMem(view), NO_ERROR);
    EXPECT_NE(DosFreeMem(view), NO_ERROR);

    EXPECT_EQ(DosFreeMem(given), NO_ERROR);
    EXPECT_FALSE(plat::FindGivenBlock(base + 10, receiver, other));
}

TEST(GivenSharedMemory, OnlyGiveableBlocksCanBeGiven) {
    PVOID plain = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&plain, nullptr, 64, kWrite), NO_ERROR);
    // A shared block without OBJ_GIVEABLE is known but denied; the address of a local variable is
    // no block at all and gets the other code.
    EXPECT_EQ(DosGiveSharedMem(plain, 4242, PAG_WRITE), ERROR_ACCESS_DENIED);
    int local = 0;
    EXPECT_EQ(DosGiveSharedMem(&local, 4242, PAG_WRITE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeMem(plain), NO_ERROR);
}

TEST(GivenSharedMemory, AdoptRefusesWhatIsNotASoundBlock) {
    PVOID given = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&given, nullptr, 100, OBJ_GIVEABLE | kWrite), NO_ERROR);
    ASSERT_EQ(DosGiveSharedMem(given, 4242, PAG_WRITE), NO_ERROR);
    plat::GivenBlockRef ref;
    ASSERT_TRUE(plat::FindGivenBlock(given, 4242, ref));

    // Made without MFD_ALLOW_SEALING, this descriptor cannot be sealed against shrinking. Touching
    // a mapping beyond the end of a file that has shrunk raises SIGBUS.
    int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
    ASSERT_EQ(ftruncate(unsealed, 100), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    close(pipeFds[1]);
    const std::string file = tdtest::WriteFile(tdtest::Scratch("plain file"), std::string(100, 'x'));
    struct Case {
        const char* what;
        int fd;
        size_t offset;
    };
    // Each case has a descriptor of its own, since the call closes the one it gets. The unsealed
    // block and the plain file have 100 bytes, so their size is no reason to refuse them.
    const Case cases[] = {
        {"offset at the end", dup(ref.fd), 100},
        {"offset far outside", dup(ref.fd), size_t(1) << 40},
        {"a block that could shrink", unsealed, 0},
        {"a pipe", pipeFds[0], 0},
        {"a plain file", open(file.c_str(), O_RDWR | O_CLOEXEC), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.fd, 0);
        EXPECT_EQ(plat::AdoptReceivedBlock(c.fd, c.offset), nullptr);
        // This must follow the call directly: a descriptor opened in between could get the same
        // number and look like the old one.
        EXPECT_EQ(fcntl(c.fd, F_GETFD), -1) << "the descriptor is taken over, so it is closed";
    }
    EXPECT_EQ(DosFreeMem(given), NO_ERROR);
}

}  // namespace
