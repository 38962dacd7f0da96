// Faults caused from outside the program, with the real program on an X
// server and the fake player as the player of *.WAV: another user, players
// that leave their session, peers of the same user on the socket, and
// profiles that are cut, unreadable or a symbolic link.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"
#include "tests/startup/process_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace proctest;
using namespace faulttest;

class Outside : public ProgramTest {};

// ---- Sockets left by killed instances

// A pid that no process has any more.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(Outside, SocketsOfKilledInstancesAreRemovedAtStart) {
    const auto sockets = [] {
        std::vector<std::string> names = DirectoryNames(RuntimeDirectory());
        std::erase_if(names, [](const std::string& name) { return name.rfind("win-", 0) != 0; });
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto socketOf = [](pid_t pid) { return "win-" + std::to_string(pid) + ".sock"; };
    Instance killed;
    ASSERT_TRUE(killed.shown());
    const pid_t killedPid = killed.pid();
    killed.Kill();
    // Left by instances killed earlier, and one of a process that lives.
    for (const pid_t pid : {DeadPid(), DeadPid()}) tdtest::WriteFile(RuntimeDirectory() + "/" + socketOf(pid), "");
    const std::string living = socketOf(getpid());
    tdtest::WriteFile(RuntimeDirectory() + "/" + living, "");
    const std::vector<std::string> left = sockets();
    ASSERT_EQ(left.size(), 4u);
    ASSERT_NE(std::find(left.begin(), left.end(), socketOf(killedPid)), left.end());

    Instance instance;
    ASSERT_TRUE(instance.shown());
    std::vector<std::string> expected = {socketOf(instance.pid()), living};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sockets(), expected);
    EXPECT_EQ(instance.Close(), 0);
}

}  // namespace
