/*
 * Runs fake players as sessions and checks what they were given, what Stop and Pause do to them
 * and their children, and which termination records come back. A test sees a player from two
 * sides: the log the player writes, read by Runs, and the record read from queue_. The usual order
 * is to start, wait for the player's first log entry, act on the session, take its record and only
 * then read the log for how it ended. Many tests finish with RecordsBeforeSentinel, which shows
 * that no further record was queued.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/process_table.h"
#include "platform/kernel/sessions_internal.h"
#include "tests/kernel/kernel_test_support.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Gives each test a log and a termination queue of its own, and checks after it that no session
// and no zombie is left for the next one.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string file;
        // The test's name becomes a file name, so a '/' in it, as parameterized tests have, must
        // not be taken for a folder.
        for (char c : name) file += c == '/' ? '_' : c;
        log_ = tdtest::Scratch(file + ".log");
        // A log left by an earlier run would make PlayerStarted true too soon and shift the
        // indexes into Runs().
        std::filesystem::remove(log_);
        setenv("FAKE_PLAYER_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        // Sessions still running, as after a failed ASSERT, are stopped here. The zombies are
        // counted only once the live groups are gone, since a player that is still ending could be
        // seen as one for a moment.
        DosStopSession(STOP_SESSION_ALL, 0);
        EXPECT_TRUE(
            tdtest::WaitUntil([] { return plat::LiveSessionGroups().empty(); }, std::chrono::seconds(20)));
        EXPECT_THAT(ktest::ZombieChildren(), IsEmpty());
        unsetenv("FAKE_PLAYER_LOG");
    }

    std::vector<tdtest::FakePlayerRun> Runs() const { return tdtest::ReadFakePlayerLog(log_); }
    // Waits until the player of this test has logged its start.
    bool PlayerStarted() const {
        // Tests wait for this before they use Runs()[0] or stop the player: before the first entry
        // there is no element to read and no child's pid to be had.
        return tdtest::WaitUntil([&] { return !Runs().empty(); });
    }

    // Open before the test body and closed only after TearDown, so sessions stopped there still
    // have a queue to report to.
    ktest::TermQueue queue_;
    std::string log_;
};

struct ArgumentsCase {
    std::vector<std::string> args;
    const char* dir;  // under the scratch folder; null: none named
};

// Runs a player for each case and compares the arguments, the folder and the pid it logged with
// what was asked for. The arguments hold what a shell or a joined command line would change:
// quotes, blanks at the ends, an empty string, a newline and shell operators.
TEST_F(SessionTest, PlayerGetsItsArgumentsWholeAndItsFolder) {
    const std::string workDir = tdtest::Scratch("work dir");
    std::filesystem::create_directories(workDir);
    std::filesystem::create_directories(tdtest::Scratch("player's \"own\" dir"));
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(workDir);

    const std::vector<ArgumentsCase> cases = {
        {{}, nullptr},
        {{"--no-video", "--really-quiet", "/m/a song.mp3"}, nullptr},
        {{"/music/Blue Monday (12\" Version).flac"}, "player's \"own\" dir"},
        {{"", " lead and trail ", "a\tb", "new\nline", "\"", "%f", "$(x) `y` ;|<>"}, "player's \"own\" dir"},
    };
    // The exit code 7 is one that a default of 0 could not be mistaken for; it must come back as
    // the record's ulResult.
    ktest::ScopedEnv env({{"FAKE_PLAYER_MS", "0"}, {"FAKE_PLAYER_EXIT", "7"}});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string dir = cases[i].dir ? tdtest::Scratch(cases[i].dir) : "";
        const ktest::StartResult started =
            ktest::StartSession(ktest::FakePlayerPath(), cases[i].args, 100, dir);
        ASSERT_EQ(started.rc, NO_ERROR);
        EXPECT_NE(started.idSession, 0u);
        auto record = queue_.Next();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->idSession, started.idSession);
        EXPECT_EQ(record->ulResult, 7u);

        auto runs = Runs();
        // The log is kept across the cases, so case i adds the entry with index i: after the third
        // case there are three.
        ASSERT_EQ(runs.size(), i + 1);
        EXPECT_THAT(runs[i].args, ElementsAreArray(cases[i].args));
        EXPECT_EQ(runs[i].pid, static_cast<long>(started.pid));
        // A case that names no folder runs in this process's current one, which is workDir, not
        // the folder the tests were started in.
        EXPECT_EQ(runs[i].cwd, cases[i].dir ? dir : workDir);
    }
    EXPECT_EQ(std::filesystem::current_path(), workDir) << "this process's folder changed";
    std::filesystem::current_path(before);
}

// A missing path and a plain file are both refused with the same code, and the object buffer names
// the folder, not the program. The empty log and queue show that the player did not run first and
// fail afterwards.
TEST_F(SessionTest, AFolderThatIsNoFolderIsNamed) {
    const std::string file = tdtest::WriteFile(tdtest::Scratch("a file"), "x");
    for (const std::string& dir : {tdtest::Scratch("gone"), file}) {
        SCOPED_TRACE(dir);
        const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"}, 100, dir);
        EXPECT_EQ(started.rc, ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(started.objectBuffer, dir);
    }
    EXPECT_THAT(Runs(), IsEmpty());
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
}

// A signal mask line of /proc/PID/status ("SigBlk:", "SigIgn:") as a set.
uint64_t SignalSet(long pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask is written in hexadecimal, with signal n at bit n - 1. The key has to start the
        // line.
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()), nullptr, 16);
    }
    // With no such line, or no such process, all bits are set, so a check that a signal's bit is
    // clear fails instead of passing unnoticed.
    return ~uint64_t(0);
}

// Signal 13 becomes bit 12, 0x1000, to match the masks read by SignalSet.
uint64_t Bit(int sig) { return uint64_t(1) << (sig - 1); }

TEST_F(SessionTest, PlayerRunsInItsOwnGroupWithNothingInherited) {
    // A descriptor, an ignored and a blocked signal of ours, which would all
    // carry over into a program started carelessly.
    const std::string leak = tdtest::WriteFile(tdtest::Scratch("leak"), "x");
    const int leaked = open(leak.c_str(), O_RDONLY);
    // A descriptor below 3 would fall among the three the player is expected to have, and its
    // being passed on would not show.
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    sigset_t usr1, mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &mask);
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"x"});
    // The mask, the handler and the descriptor are put back right after the start and before the
    // first ASSERT that could leave the test, so later tests do not run with them changed.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);
    close(leaked);
    ASSERT_EQ(started.rc, NO_ERROR);
    ASSERT_TRUE(PlayerStarted());

    // A process that leads its own group has its pid as the group's id, so signals sent to the
    // group do not reach this process.
    EXPECT_EQ(getpgid(static_cast<pid_t>(started.pid)), static_cast<pid_t>(started.pid));
    const std::string fdDir = "/proc/" + std::to_string(started.pid) + "/fd";
    std::vector<std::string> fds;
    // The player has its log open for a moment while it writes its start.
    EXPECT_TRUE(tdtest::WaitUntil([&] {
        fds.clear();
        for (auto& entry : std::filesystem::directory_iterator(fdDir)) fds.push_back(entry.path().filename());
        std::sort(fds.begin(), fds.end());
        return fds == std::vector<std::string>{"0", "1", "2"};
    })) << ::testing::PrintToString(fds);
    EXPECT_EQ(std::filesystem::read_symlink(fdDir + "/0"), "/dev/null");
    // An ignored signal stays ignored across exec and a blocked one stays blocked, so both bits
    // are clear only if the start resets them.
    EXPECT_EQ(SignalSet(started.pid, "SigIgn:") & Bit(SIGPIPE), 0u);
    EXPECT_EQ(SignalSet(started.pid, "SigBlk:") & Bit(SIGUSR1), 0u);

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    EXPECT_TRUE(queue_.Next());
}

// The player and its child are both to end on one Stop, but only the player's end is reported. The
// result 0 together with "term" in the log shows that the player handled SIGTERM and exited by
// itself.
TEST_F(SessionTest, StopEndsPlayerAndItsChildWithOneRecord) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_CHILD", "1"}});
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"});
    ASSERT_EQ(started.rc, NO_ERROR);
    ASSERT_TRUE(PlayerStarted());
    const long child = Runs()[0].childPid;
    ASSERT_GT(child, 0);

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, started.idSession);
    EXPECT_EQ(record->ulResult, 0u);
    EXPECT_EQ(Runs()[0].stopHow, "term");
    // The child is polled for, as this test does not require it to be gone by the time the record
    // arrives.
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ktest::ProcessEnded(child); }));

    // Stopping it again, or a session that never was, changes nothing.
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession + 1000), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
}

// Whether every process named is held (state T) when held is true, or
// runs on when false; waits for it.
bool AllHeld(const std::vector<long>& pids, bool held) {
    return tdtest::WaitUntil([&] {
        for (long pid : pids) {
            const std::optional<plat::ProcessEntry> entry = plat::ReadProcess(static_cast<pid_t>(pid));
            // A process that is gone counts neither as held nor as running on, so both questions
            // fail for it. All pids must agree within one look; otherwise the whole list is read
            // again.
            if (!entry || (entry->state == 'T') != held) return false;
        }
        return true;
    });
}

TEST_F(SessionTest, PauseHoldsTheWholeGroupAndAStopWhileHeldEndsItByTerm) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_CHILD", "1"}});
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"});
    ASSERT_EQ(started.rc, NO_ERROR);
    ASSERT_TRUE(PlayerStarted());
    // The player and its child are both checked, since a pause that reached only the player would
    // leave the child running.
    const std::vector<long> group = {static_cast<long>(started.pid), Runs()[0].childPid};
    ASSERT_GT(group[1], 0);

    EXPECT_EQ(DosPauseSession(started.idSession, TRUE), NO_ERROR);
    EXPECT_TRUE(AllHeld(group, true));
    EXPECT_EQ(DosPauseSession(started.idSession, FALSE), NO_ERROR);
    EXPECT_TRUE(AllHeld(group, false));

    // Held again and then stopped: the player handles its SIGTERM rather
    // than being killed after the grace.
    EXPECT_EQ(DosPauseSession(started.idSession, TRUE), NO_ERROR);
    // Without this wait the Stop could arrive before the processes were held, and the test would
    // show nothing about stopping a held session.
    ASSERT_TRUE(AllHeld(group, true));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    // A held process does not handle SIGTERM until it is continued. Had it been killed instead,
    // the result would be 128 + 9 = 137 and stopHow would be empty.
    EXPECT_EQ(record->ulResult, 0u);
    EXPECT_EQ(Runs()[0].stopHow, "term");
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ktest::ProcessEnded(group[1]); }));
    EXPECT_EQ(DosPauseSession(started.idSession, TRUE), ERROR_SMG_SESSION_NOT_FOUND);
}

// A process is known again by its start, not its id alone, and one that a
// process of its own started (as an earlier run of the program did) is
// taken up as a session: Pause holds it, Stop ends it with one record.
TEST_F(SessionTest, AProcessStartedElsewhereIsKnownByItsStartAndTakenUp) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_MS", "600000"}});
    // Its own group and session, as a player's.
    tdtest::Child player = ktest::SpawnChild({"/usr/bin/setsid", ktest::FakePlayerPath(), "song"});
    ASSERT_TRUE(player.started()) << player.startError();
    ASSERT_TRUE(PlayerStarted());
    PROCESSIDENTITY identity{};
    ASSERT_EQ(PlatQueryProcessIdentity(static_cast<PID>(player.pid()), &identity), NO_ERROR);
    EXPECT_EQ(identity.pgid, static_cast<PID>(player.pid()));
    // Preset to a value that fails the check below, so that passing it proves the call has written
    // the age.
    ULONG ulAge = 1000;
    EXPECT_TRUE(PlatProcessLives(&identity, &ulAge));
    EXPECT_LT(ulAge, 60u);
    PROCESSIDENTITY other = identity;
    // The pid still belongs to a running process here; only the start differs, by one, and that
    // alone must make it another process.
    ++other.ullStarted;
    EXPECT_FALSE(PlatProcessLives(&other, nullptr)) << "another start is another process";
    other = identity;
    // The first character is swapped for one that surely differs: 'y' if it was 'x', otherwise
    // 'x'.
    other.szBoot[0] = other.szBoot[0] == 'x' ? 'y' : 'x';
    EXPECT_FALSE(PlatProcessLives(&other, nullptr)) << "another boot is another process";
    ULONG idSession = 0;
    BOOL fHeld = TRUE;
    // An identity that does not match is refused for adoption as well, although its pid is in use,
    // so a stranger that got the same pid is not taken up.
    EXPECT_EQ(PlatAdoptSession(&other, nullptr, 0, ktest::TermQueue::kName, &idSession, &fHeld),
              ERROR_SMG_SESSION_NOT_FOUND);

    ASSERT_EQ(PlatAdoptSession(&identity, nullptr, 0, ktest::TermQueue::kName, &idSession, &fHeld), NO_ERROR);
    // fHeld was preset to TRUE, so FALSE here was written by the call: the player was running when
    // it was taken up.
    EXPECT_FALSE(fHeld);
    EXPECT_EQ(DosPauseSession(idSession, TRUE), NO_ERROR);
    EXPECT_TRUE(AllHeld({static_cast<long>(player.pid())}, true));
    EXPECT_EQ(DosPauseSession(idSession, FALSE), NO_ERROR);
    EXPECT_TRUE(AllHeld({static_cast<long>(player.pid())}, false));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, idSession), NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, idSession);
    EXPECT_EQ(Runs()[0].stopHow, "term");
    EXPECT_FALSE(PlatProcessLives(&identity, nullptr));
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
    // The player was started through tdtest::Child, so it is waited for through it too, before
    // TearDown looks for zombies.
    player.CloseInput();
    player.Wait();
}

TEST_F(SessionTest, PlayerThatIgnoresTermIsKilled) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_IGNORE_TERM", "1"}});
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"});
    ASSERT_EQ(started.rc, NO_ERROR);
    ASSERT_TRUE(PlayerStarted());

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, started.idSession);
    // SIGKILL is 9, so the result is 137. A process cannot catch that signal, so the player had no
    // chance to log how it was stopped and stopHow stays empty.
    EXPECT_EQ(record->ulResult, 128u + SIGKILL);
    EXPECT_EQ(Runs()[0].stopHow, "");
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
}

// No Stop is sent: the player ends by itself and leaves a child behind, and the session has to end
// that child too. The record is read first, so the child is looked for only after the player's
// end.
TEST_F(SessionTest, ChildrenDoNotOutliveAPlayerThatEnds) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_DAEMON", "1"}});
    const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"});
    ASSERT_EQ(started.rc, NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, started.idSession);
    ASSERT_EQ(Runs().size(), 1u);
    const long child = Runs()[0].childPid;
    ASSERT_GT(child, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return ktest::ProcessEnded(child); }));
}

// Whether any process has the pid, a zombie included.
bool Exists(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }

// A program the player started that went to a session of its own, its
// parent gone, is ended with the player: on Stop, politely or by force, and
// when the player ends by itself. It is reaped before the one record.
TEST_F(SessionTest, DetachedChildrenEndWithTheSession) {
    struct Case {
        const char* what;
        bool ignoreTerm;
        bool playerExits;
        bool stop;
        ULONG result;
    };
    // The three cases differ in who ends the session and how: 0 after a polite stop, 128 + 9 = 137
    // when SIGTERM is ignored, and 0 when the player exits without a Stop.
    const std::vector<Case> cases = {
        {"stopped", false, false, true, 0},
        {"stopped, ignoring SIGTERM", true, false, true, 128 + SIGKILL},
        {"the player ends by itself", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty log, so that PlayerStarted waits for this case's player
        // and Runs()[0] is its entry.
        std::filesystem::remove(log_);
        ktest::ScopedEnv env({{"FAKE_PLAYER_DETACH", "1"},
                              {"FAKE_PLAYER_IGNORE_TERM", c.ignoreTerm ? "1" : "0"},
                              {"FAKE_PLAYER_DAEMON", c.playerExits ? "1" : "0"}});
        const ktest::StartResult started = ktest::StartSession(ktest::FakePlayerPath(), {"song"});
        ASSERT_EQ(started.rc, NO_ERROR);
        ASSERT_TRUE(PlayerStarted());
        const long child = Runs()[0].childPid;
        ASSERT_GT(child, 0);
        // Confirms that the child really left this process's session; otherwise the case would not
        // test a detached child.
        ASSERT_NE(getsid(static_cast<pid_t>(child)), getsid(0));

        if (c.stop) {
            EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, started.idSession), NO_ERROR);
        }
        auto record = queue_.Next();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->idSession, started.idSession);
        EXPECT_EQ(record->ulResult, c.result);
        // Checked at once, without polling, because the record is to come only after the child was
        // reaped. A wait here would hide a record that was written too early.
        EXPECT_FALSE(Exists(child)) << "the detached child is left, running or a zombie";
        EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
        // If the check above failed, the child is killed here so that it does not run on into the
        // next case.
        if (Exists(child)) kill(static_cast<pid_t>(child), SIGKILL);
    }
}

// Each session's detached children are its own: stopping one session
// leaves the other's alone.
TEST_F(SessionTest, StoppingASessionLeavesAnotherSessionsDetachedChild) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_DETACH", "1"}});
    const ktest::StartResult first = ktest::StartSession(ktest::FakePlayerPath(), {"one"});
    ASSERT_EQ(first.rc, NO_ERROR);
    // The second player is started only after the first has logged its start, which fixes the
    // order in the log: runs[0] belongs to "one" and runs[1] to "two".
    ASSERT_TRUE(PlayerStarted());
    const ktest::StartResult second = ktest::StartSession(ktest::FakePlayerPath(), {"two"});
    ASSERT_EQ(second.rc, NO_ERROR);
    ASSERT_TRUE(tdtest::WaitUntil([&] { return Runs().size() == 2; }));
    const std::vector<tdtest::FakePlayerRun> runs = Runs();
    ASSERT_GT(runs[0].childPid, 0);
    ASSERT_GT(runs[1].childPid, 0);

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, first.idSession), NO_ERROR);
    auto record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, first.idSession);
    EXPECT_FALSE(Exists(runs[0].childPid));
    // The first session is over by now, as its record was read and its child is gone, so the
    // second player and its child have outlasted the whole stop and not just its beginning.
    EXPECT_FALSE(ktest::ProcessEnded(runs[1].childPid));
    EXPECT_FALSE(ktest::ProcessEnded(runs[1].pid));

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, second.idSession), NO_ERROR);
    record = queue_.Next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->idSession, second.idSession);
    EXPECT_FALSE(Exists(runs[1].childPid));
    // Children that a failed check left behind are killed here, so that they do not outlive the
    // test.
    for (const tdtest::FakePlayerRun& run : runs) {
        if (Exists(run.childPid)) kill(static_cast<pid_t>(run.childPid), SIGKILL);
    }
}

TEST_F(SessionTest, ProgramThatCannotStartIsNamedAndWritesNoRecord) {
    const std::string plain = tdtest::WriteFile(tdtest::Scratch("not executable"), "#!/bin/sh\n");
    // With no execute bit the file is found but may not be run, which is a different error from a
    // missing one.
    chmod(plain.c_str(), 0644);
    const std::string garbage = tdtest::WriteFile(tdtest::Scratch("garbage"), "not a program\n");
    // This file may be run, but it is neither a binary nor a script with an interpreter line, so
    // the failure comes from exec itself and gives the general start error.
    chmod(garbage.c_str(), 0755);
    const std::string dir = tdtest::Scratch("a directory");
    std::filesystem::create_directories(dir);
    struct Case {
        std::string program;
        APIRET expected;
    };
    // A path below a plain file counts as not found, like a missing name, while a directory counts
    // as access denied, like a file that is not executable.
    const std::vector<Case> cases = {
        {tdtest::Scratch("no such player"), ERROR_FILE_NOT_FOUND},
        {plain + "/below", ERROR_FILE_NOT_FOUND},
        {plain, ERROR_ACCESS_DENIED},
        {dir, ERROR_ACCESS_DENIED},
        {garbage, ERROR_SMG_START_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ktest::StartResult started = ktest::StartSession(c.program, {"song"});
        EXPECT_EQ(started.rc, c.expected);
        EXPECT_EQ(started.objectBuffer, c.program);
        // A name longer than the buffer is cut to fit it, terminator included.
        started = ktest::StartSession(c.program, {"song"}, 8);
        EXPECT_NE(started.rc, NO_ERROR);
        // Eight bytes hold seven characters and the terminator. Had the name been written past
        // them, StartSession would return "<overrun>" and the comparison would fail as well.
        EXPECT_EQ(started.objectBuffer, c.program.substr(0, 7));
    }
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
}

TEST_F(SessionTest, RecordForAQueueThatIsNotOpenIsDropped) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_MS", "0"}});
    // Filled in by hand because StartSession names the queue of this fixture, while this test
    // needs one that is not open.
    STARTDATA sd{};
    sd.Length = sizeof sd;
    sd.Related = SSF_RELATED_CHILD;
    sd.PgmName = FAKE_PLAYER_PATH;
    PCSZ args[] = {"song", nullptr};
    sd.PgmArgs = args;
    sd.TermQ = "\\QUEUES\\NOBODY.QUE";
    ULONG id = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&sd, &id, &pid), NO_ERROR);
    // There is no record to wait for, so the end of the session is seen from the list of live
    // groups. Only then does an empty queue_ show that the record was not put there instead.
    EXPECT_TRUE(tdtest::WaitUntil([&] { return plat::LiveSessionGroups().empty(); }));
    EXPECT_THAT(queue_.RecordsBeforeSentinel(), IsEmpty());
}

TEST_F(SessionTest, SessionIdsAreDistinct) {
    ktest::ScopedEnv env({{"FAKE_PLAYER_MS", "0"}});
    const ktest::StartResult first = ktest::StartSession(ktest::FakePlayerPath(), {"one"});
    const ktest::StartResult second = ktest::StartSession(ktest::FakePlayerPath(), {"two"});
    ASSERT_EQ(first.rc, NO_ERROR);
    ASSERT_EQ(second.rc, NO_ERROR);
    EXPECT_NE(first.idSession, 0u);
    EXPECT_NE(first.idSession, second.idSession);
    std::vector<ULONG> ids;
    // Both players end at once and either may be first, so the two records are collected and
    // compared without regard to order. Each id has to appear exactly once.
    for (int i = 0; i < 2; ++i) {
        auto record = queue_.Next();
        ASSERT_TRUE(record);
        ids.push_back(record->idSession);
    }
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre(first.idSession, second.idSession));
}

}  // namespace
