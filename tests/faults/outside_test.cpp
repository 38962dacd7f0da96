// Faults caused from outside the program, with the real program on an X
// server and the fake player as the player of *.WAV: another user, players
// that leave their session, peers of the same user on the socket, and
// profiles that are cut, unreadable or a symbolic link.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/launcher.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "tests/faults/fault_support.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"
#include "ui/main/main_window.h"

namespace {

using namespace tdtest;
using namespace faulttest;

class Outside : public ProgramTest {};

// ---- Sockets left by killed instances

// ---- The folder of the shared names

// An unprivileged user of this machine, made for these tests; nullopt when
// the tests do not run as root and cannot make one.
std::optional<uid_t> OtherUser() {
    if (geteuid() != 0) return std::nullopt;
    constexpr const char* kName = "tdoutsider";
    if (!getpwnam(kName)) {
        RunProgram({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kName});
    }
    const passwd* pw = getpwnam(kName);
    if (!pw) return std::nullopt;
    return pw->pw_uid;
}

std::string HostName() {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    return host;
}

TEST_F(Outside, WithoutXdgRuntimeDirTheSharedNamesLiveInAPrivateFolderOfTheUser) {
    const std::string cache = tdtest::Scratch("cache");
    const Env env = {{"XDG_RUNTIME_DIR", std::nullopt}, {"XDG_CACHE_HOME", cache}};
    const std::string folder = cache + "/tunedeck/runtime-" + HostName();
    Instance instance({}, env);
    ASSERT_TRUE(instance.shown()) << instance.Errors();
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder << " was not made";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_TRUE(std::filesystem::exists(folder + "/win-" + std::to_string(instance.pid()) + ".sock"));

    const std::string song = Song("handed.wav");
    const Exit exit = RunProgram({Tunedeck(), song}, env);
    EXPECT_EQ(exit.code, 0) << exit.err;
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs().back(), song);
    EXPECT_EQ(instance.Close(), 0);
}

TEST_F(Outside, AFolderForTheSharedNamesThatCannotBeUsedIsNamedAndTheStartFails) {
    struct Case {
        std::string what;
        std::string runtime;  // XDG_RUNTIME_DIR
        std::string folder;   // the folder the message names
    };
    std::vector<Case> cases;
    const auto scratch = [](const std::string& name) {
        const std::string dir = tdtest::Scratch(name);
        std::filesystem::create_directories(dir);
        chmod(dir.c_str(), 0700);
        return dir;
    };
    {
        const std::string runtime = scratch("open");
        mkdir((runtime + "/tunedeck").c_str(), 0700);
        chmod((runtime + "/tunedeck").c_str(), 0777);
        cases.push_back({"a folder that everyone may use", runtime, runtime + "/tunedeck"});
    }
    {
        const std::string runtime = scratch("link");
        const std::string target = scratch("link-target");
        chmod(target.c_str(), 0700);
        std::filesystem::create_directory_symlink(target, runtime + "/tunedeck");
        cases.push_back({"a symbolic link", runtime, runtime + "/tunedeck"});
    }
    {
        const std::string file = tdtest::WriteFile(tdtest::Scratch("a-file"), "");
        cases.push_back({"XDG_RUNTIME_DIR is a file", file, file + "/tunedeck"});
    }
    if (const std::optional<uid_t> other = OtherUser()) {
        const std::string runtime = scratch("taken");
        mkdir((runtime + "/tunedeck").c_str(), 0700);
        ASSERT_EQ(chown((runtime + "/tunedeck").c_str(), *other, *other), 0);
        cases.push_back({"a folder another user made first", runtime, runtime + "/tunedeck"});
    } else {
        std::cout << "[ NOTE     ] not root: the case of another user's folder is left out\n";
    }
    if (geteuid() != 0) {
        const std::string runtime = scratch("read-only");
        chmod(runtime.c_str(), 0500);
        cases.push_back({"XDG_RUNTIME_DIR the user may not write", runtime, runtime + "/tunedeck"});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string errPath = tdtest::Scratch("start-" + std::to_string(i) + ".err");
        const pid_t pid = Start({Tunedeck(), Song("a.wav")}, {{"XDG_RUNTIME_DIR", c.runtime}}, "", errPath);
        const std::optional<std::string> box = WaitForWindow("^Tunedeck: Error!$", pid);
        EXPECT_TRUE(box) << "no error box was shown";
        if (box) PressEnter(*box);
        const std::optional<int> code = WaitExit(pid, 15s);
        if (!code) KillAndReap(pid);
        EXPECT_EQ(code, 2);
        const std::string err = tdtest::ReadFile(errPath);
        // One line of ours; the toolkit may add its own about the same folder.
        std::istringstream lines(err);
        std::vector<std::string> ours;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("tunedeck: ", 0) == 0) ours.push_back(line);
        }
        ASSERT_EQ(ours.size(), 1u) << err;
        EXPECT_NE(ours[0].find(c.folder + " "), std::string::npos) << ours[0];
        EXPECT_TRUE(PlayedSongs().empty());
    }
}

// ---- Players that leave their session

// A program the player started that made a session of its own and lost its
// parent is ended with the player on Next and on Stop, and reaped: no two
// songs sound at once, and no zombie is left.
TEST_F(Outside, NextAndStopEndWhatAPlayerLeftRunningInASessionOfItsOwn) {
    const Env env = {{"FAKE_PLAYER_DETACH", "1"}, {"FAKE_PLAYER_MS", "600000"}};
    Instance instance({Song("first.wav")}, env);
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    ASSERT_EQ(RunProgram({Tunedeck(), Song("second.wav")}).code, 0);
    const auto detachedOf = [](size_t run) {
        return static_cast<pid_t>(tdtest::ReadFakePlayerLog(PlayerLog()).at(run).childPid);
    };
    const auto gone = [](pid_t pid) { return kill(pid, 0) != 0; };
    const pid_t first = detachedOf(0);
    ASSERT_GT(first, 0);
    ASSERT_NE(getsid(first), getsid(instance.pid()));

    ClickButton(instance.window(), PB_NEXT);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(tdtest::WaitUntil([&] { return gone(first); }, 30s)) << "the first song's program still runs";
    const pid_t second = detachedOf(1);
    ASSERT_GT(second, 0);
    EXPECT_FALSE(gone(second));

    ClickButton(instance.window(), PB_STOP);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return gone(second); }, 30s))
        << "the second song's program still runs";
    int zombies = 0;
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ChildrenOf(instance.pid(), &zombies).empty(); }, 30s))
        << ChildrenOf(instance.pid(), &zombies).size() << " children left, " << zombies << " of them zombies";
    EXPECT_EQ(instance.Close(), 0);
}

// The state letter /proc gives a process ('T' while held), or 0 once gone.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return 0;
    return line.size() > line.rfind(')') + 2 ? line[line.rfind(')') + 2] : 0;
}

// Pause holds the program that the player left running in a session of
// its own as well as the player, and resume lets both go on; a Stop while
// held ends both.
TEST_F(Outside, PauseHoldsWhatAPlayerLeftRunningInASessionOfItsOwn) {
    Instance instance({Song("first.wav")}, {{"FAKE_PLAYER_DETACH", "1"}, {"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    const tdtest::FakePlayerRun run = tdtest::ReadFakePlayerLog(PlayerLog()).at(0);
    const pid_t player = static_cast<pid_t>(run.pid), detached = static_cast<pid_t>(run.childPid);
    ASSERT_GT(detached, 0);
    ASSERT_NE(getsid(detached), getsid(player));
    const auto held = [](pid_t pid) { return ProcessState(pid) == 'T'; };

    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return held(player); }, 20s));
    EXPECT_TRUE(tdtest::WaitUntil([&] { return held(detached); }, 20s))
        << "the detached program still sounds";
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return !held(player) && !held(detached); }, 20s));

    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return held(player) && held(detached); }, 20s));
    ClickButton(instance.window(), PB_STOP);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return kill(detached, 0) != 0 && kill(player, 0) != 0; }, 30s));
    EXPECT_EQ(instance.Close(), 0);
}

// ---- Profiles that are cut, unreadable or a symbolic link

// A profile larger than what is read, its first player past the limit: the
// user is told, the whole file is kept under a second name, and the profile
// written at close holds what was read. The next start has nothing to say.
TEST_F(Outside, AProfileTooLargeToReadWholeIsKeptAndTheUserTold) {
    std::string text = tdtest::ReadFile(ProfilePath());
    text.insert(text.find("[Prog1]"), "# " + std::string(100u << 20, 'p') + "\n");
    tdtest::WriteFile(ProfilePath(), text);
    const std::string kept = ProfilePath() + ".damaged";
    {
        Instance instance;
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(AnswerBox("^Tunedeck: Warning!$", instance.pid())) << Screen();
        EXPECT_EQ(instance.Close(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(std::filesystem::file_size(kept), text.size());
    EXPECT_TRUE(tdtest::ReadFile(kept) == text) << "the kept file is not the original";
    const std::string written = tdtest::ReadFile(ProfilePath());
    EXPECT_LT(written.size(), 4096u);
    EXPECT_NE(written.find("WinPos"), std::string::npos);

    Instance again;
    ASSERT_TRUE(again.shown());
    EXPECT_TRUE(FindWindows("^Tunedeck: (Warning|Error)!$", again.pid()).empty());
    EXPECT_EQ(again.Close(), 0);
    std::filesystem::remove(kept);
}

// A profile that is a folder or cannot be read: the user is told where it
// is, the defaults are used, and what is there stays as it was.
TEST_F(Outside, AProfileThatCannotBeReadIsNamedAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const std::string inside = ProfilePath() + "/inside";
    const std::vector<Case> cases = {
        {"a folder",
         [&] {
             std::filesystem::create_directories(ProfilePath());
             tdtest::WriteFile(inside, "kept");
         },
         [&] { return std::filesystem::is_directory(ProfilePath()) && tdtest::ReadFile(inside) == "kept"; }},
        {"a pipe", [] { ASSERT_EQ(mkfifo(ProfilePath().c_str(), 0600), 0); },
         [] { return std::filesystem::is_fifo(ProfilePath()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(ProfilePath());
        c.make();
        Instance instance;
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(AnswerBox("^Tunedeck: Error!$", instance.pid())) << Screen();
        EXPECT_EQ(instance.Close(), 0);
        EXPECT_TRUE(c.unchanged());
    }
    std::filesystem::remove_all(ProfilePath());
}

// A profile that is a symbolic link is read through it and written to the
// file it names, which becomes readable by the user only; the link stays.
TEST_F(Outside, ALinkedProfileStaysLinked) {
    const std::string target = tdtest::Scratch("shared/Tunedeck.INI");
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::rename(ProfilePath(), target);
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    std::filesystem::create_symlink(target, ProfilePath());
    {
        Instance instance({Song("linked.wav")});
        ASSERT_TRUE(instance.shown());
        ASSERT_TRUE(WaitPlayed(1)) << "the player was not read through the link";
        EXPECT_EQ(instance.Close(), 0);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(ProfilePath()));
    EXPECT_EQ(std::filesystem::read_symlink(ProfilePath()), target);
    EXPECT_NE(tdtest::ReadFile(target).find("WinPos"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0600));
    std::filesystem::remove(ProfilePath());
}

// ---- Peers of the same user on the instance's socket

// Other processes may hand files over and use the remote controls, nothing
// else: a song's end, a command the command line never sends, or a request
// without the block it needs is refused, and what plays goes on.
TEST_F(Outside, OnlyWhatTheCommandAsksIsTakenFromAnotherProcess) {
    Instance instance({Song("playing.wav")}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    const Exit queued = RunProgram({Tunedeck(), Song("queued.wav")});
    ASSERT_EQ(queued.code, 0) << queued.err;

    struct Case {
        const char* what;
        ULONG msg;
        ULONG mp2;
    };
    const std::vector<Case> cases = {
        {"a song's end", WM_SONGDONE, 0},
        {"a launcher's song and player", WM_SONGPLAYER, 0},
        {"an Add without a file", WM_QUEUECMD, QCMD_ADD},
        {"a song's end as a command", WM_QUEUECMD, QCMD_ENDED},
        {"a question for the current song", WM_QUEUECMD, QCMD_CURRENT},
        {"a command no sender uses", WM_QUEUECMD, 99},
        {"files without their block", WM_QUEUEFILES, 0},
        {"a status request without its block", WM_QUERYSTATUS, 0},
        {"a list request without its block", WM_QUERYLIST, 0},
        {"a jump without its numbers", WM_QUEUEEDIT, QEDIT_JUMP},
        {"a close with a parameter", WM_REMOTECLOSE, 1},
        {"a message of the display", WM_USER + 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer;
        ASSERT_TRUE(peer.connected());
        remote::Request request = QueueRequest(c.mp2);
        request.msg = c.msg;
        peer.Send(&request, sizeof request);
        EXPECT_EQ(peer.Reply(), std::optional<uint32_t>(remote::kRefused));
    }
    // The first song still plays, and it was the only one started.
    const std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(PlayerLog());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(kill(static_cast<pid_t>(runs[0].pid), 0), 0) << "the playing song was stopped";
    EXPECT_TRUE(Alive(instance.pid()));
    // Its own buttons still work: Next plays the queued song.
    ClickButton(instance.window(), PB_NEXT);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_EQ(PlayedSongs().back(), Song("queued.wav"));
    EXPECT_EQ(instance.Close(), 0);
}

// Entry numbers from another process are checked where they are read: a
// block that is no whole number of numbers, a number outside the queue, more
// numbers than entries, and an edit no sender uses change nothing, and
// nothing crashes.
TEST_F(Outside, EntryNumbersFromAnotherProcessOutsideTheQueueChangeNothing) {
    WriteProfile({.newAction = 1, .autoPlay = 1, .extra = ""});
    const std::string a = Song("a.wav"), b = Song("b.wav");
    Instance instance({a, b}, {{"FAKE_PLAYER_MS", "600000"}});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    const std::string listed = "> " + a + "\n  " + b + "\n";
    ASSERT_EQ(RunProgram({Tunedeck(), "--list"}).out, listed);

    struct Case {
        const char* what;
        ULONG edit;
        std::string numbers;  // the block's bytes, before its zero byte
        uint32_t status;
    };
    const std::string one("\x01\0\0\0", 4);
    const std::vector<Case> cases = {
        {"three bytes", QEDIT_REMOVE, std::string("\x01\0\0", 3), remote::kDelivered},
        {"a byte too many", QEDIT_REMOVE, one + "\x01", remote::kDelivered},
        {"entry 0", QEDIT_REMOVE, std::string(4, '\0'), remote::kDelivered},
        {"entry 3 of 2", QEDIT_JUMP, std::string("\x03\0\0\0", 4), remote::kDelivered},
        {"the largest number", QEDIT_REMOVE, std::string(4, '\xFF'), remote::kDelivered},
        {"three numbers for two entries", QEDIT_REMOVE, one + one + one, remote::kDelivered},
        {"two numbers to jump to", QEDIT_JUMP, one + one, remote::kDelivered},
        {"an edit no sender uses", 7, one, remote::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer;
        ASSERT_TRUE(peer.connected());
        remote::Request request = QueueRequest(c.edit);
        request.msg = WM_QUEUEEDIT;
        request.hasBlock = 2;
        const std::string block = c.numbers + '\0';
        request.inlineSize = static_cast<uint32_t>(block.size());
        request.mp1 = 1;
        const std::string frame =
            std::string(reinterpret_cast<const char*>(&request), sizeof request) + block;
        peer.Send(frame.data(), frame.size());
        EXPECT_EQ(peer.Reply(), std::optional<uint32_t>(c.status));
        EXPECT_EQ(RunProgram({Tunedeck(), "--list"}).out, listed);
    }
    EXPECT_EQ(PlayedSongs().size(), 1u);
    EXPECT_TRUE(Alive(instance.pid()));
    EXPECT_EQ(instance.Close(), 0);
}

// A crowd that fills every connection with requests it never finishes, one
// byte now and then, does not keep real hand-offs out.
TEST_F(Outside, ACrowdOfHalfSentRequestsLetsHandOffsThrough) {
    Instance instance;
    ASSERT_TRUE(instance.shown());
    std::vector<std::unique_ptr<Peer>> crowd;
    const char byte = 'T';
    for (int i = 0; i < 64; ++i) {
        crowd.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(crowd.back()->connected());
        crowd.back()->Send(&byte, 1);
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        while (!done) {
            for (auto& peer : crowd) peer->Send(&byte, 1);
            std::this_thread::sleep_for(50ms);
        }
    });
    std::vector<std::string> handed;
    for (int i = 0; i < 10; ++i) {
        handed.push_back(Song("crowded-" + std::to_string(i) + ".wav"));
        const Exit exit = RunProgram({Tunedeck(), handed.back()});
        EXPECT_EQ(exit.code, 0) << exit.err;
    }
    done = true;
    dribble.join();
    ASSERT_TRUE(WaitPlayed(handed.size()));
    EXPECT_EQ(PlayedSongs(), handed);
    EXPECT_EQ(instance.Close(), 0);
}

// A pid that no process has any more.
pid_t DeadPid() {
    Child child({"true"});
    const pid_t pid = child.pid();
    EXPECT_EQ(child.Wait(), 0) << child.startError();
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
    for (const pid_t pid : {DeadPid(), DeadPid()})
        tdtest::WriteFile(RuntimeDirectory() + "/" + socketOf(pid), "");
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
