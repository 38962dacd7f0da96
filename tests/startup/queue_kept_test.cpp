// The queue kept between runs, with the real program: closed and started
// again, killed with SIGKILL, and with the setting that forgets it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace proctest;

class QueueKept : public ProgramTest {
protected:
    static void HandOff(const std::string& song) {
        const Exit handed = RunProgram({Tunedeck(), song});
        ASSERT_EQ(handed.code, 0) << handed.err;
    }
    static std::string QueueText() {
        return std::filesystem::exists(QueueFilePath()) ? tdtest::ReadFile(QueueFilePath()) : "";
    }
    // Waits until the kept queue reads as text.
    static bool WaitForQueue(const std::string& text) {
        return tdtest::WaitUntil([&] { return QueueText() == text; }, 20s);
    }
    static Settings Profile(int autoPlay, int keepQueue = 1) {
        Settings settings;
        settings.autoPlay = autoPlay;
        settings.keepQueue = keepQueue;
        return settings;
    }
    static long long MonotonicNs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1000000000LL + ts.tv_nsec;
    }
};

// Closed at the second of three songs, the next start shows the same queue
// stopped at that song, Auto Play or not, and then queues its own file at
// the end; Play plays the song it stopped at.
TEST_F(QueueKept, ARestartRestoresTheQueueStoppedAtItsSong) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        HandOff(b);
        HandOff(c);
        ClickButton(instance.window(), PB_NEXT);
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n"))
            << QueueText();
        EXPECT_EQ(instance.Close(), 0);
    }
    EXPECT_TRUE(PlayedSongs().empty());

    WriteProfile(Profile(1));
    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance({d});
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n" + d + "\n"))
        << QueueText();
    const long long beforePlay = MonotonicNs();
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    const std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(PlayerLog());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args.back(), b) << "the song it stopped at plays";
    EXPECT_GT(runs[0].startNs, beforePlay) << "nothing started before Play was pressed";
    EXPECT_EQ(instance.Close(), 0);
}

// Killed with SIGKILL, the program loses at most its last change: every
// earlier one was on disk, whole, before it next waited for input.
TEST_F(QueueKept, ASigkillLosesAtMostTheLastChange) {
    WriteProfile(Profile(0));
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav"), d = Song("d.wav");
    {
        Instance instance({a});
        ASSERT_TRUE(instance.shown());
        HandOff(b);
        ClickButton(instance.window(), PB_NEXT);
        HandOff(c);
        ASSERT_TRUE(WaitForQueue("#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n"))
            << QueueText();
        HandOff(d);
        instance.Kill();  // SIGKILL, and reaped
    }
    const std::string kept = QueueText();
    const std::string before = "#EXTM3U\n" + a + "\n#TUNEDECK-CURRENT\n" + b + "\n" + c + "\n";
    EXPECT_TRUE(kept == before || kept == before + d + "\n") << kept;

    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b}));
    EXPECT_EQ(instance.Close(), 0);
}

// A file damaged by hand loads what can be read.
TEST_F(QueueKept, AHandEditedFileLoadsWhatCanBeRead) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
    tdtest::WriteFile(QueueFilePath(), "garbage\x01\n#EXTINF:2,x\r\n" + a + "\r\n" + std::string(5000, 'z') +
                                           "\nhttp://example.org/x.wav\n#TUNEDECK-CURRENT\n" + b);
    setenv("FAKE_PLAYER_MS", "600000", 1);
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_PLAY);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b}));
    EXPECT_EQ(instance.Close(), 0);
}

// A start with nothing kept writes nothing before it waits for input (the
// first drawing would wait for the disk), and the first change writes.
TEST_F(QueueKept, AStartWithNothingKeptWritesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> kept;  // the file before the start; nullopt: none
    };
    const std::vector<Case> cases = {{"no file", std::nullopt}, {"a list without a song", "#EXTM3U\n"}};
    WriteProfile(Profile(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(QueueFilePath());
        struct stat before {};
        if (c.kept) {
            std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
            tdtest::WriteFile(QueueFilePath(), *c.kept);
            ASSERT_EQ(stat(QueueFilePath().c_str(), &before), 0);
        }
        Instance instance;
        ASSERT_TRUE(instance.shown());
        // Answered by the main window, so the start has waited for input.
        ASSERT_EQ(RunProgram({Tunedeck(), "--status"}).code, 0);
        struct stat after {};
        if (c.kept) {
            ASSERT_EQ(stat(QueueFilePath().c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the kept file was replaced";
            EXPECT_EQ(QueueText(), *c.kept);
        } else {
            EXPECT_FALSE(std::filesystem::exists(QueueFilePath())) << QueueText();
        }
        const std::string a = Song("a.wav");
        HandOff(a);
        EXPECT_TRUE(WaitForQueue("#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n")) << QueueText();
        EXPECT_EQ(instance.Close(), 0);
    }
}

// With the setting off the queue is not kept: the file goes, and the next
// start begins with nothing queued but its own file.
TEST_F(QueueKept, TheSettingOffForgetsTheQueue) {
    const std::string a = Song("a.wav"), b = Song("b.wav");
    std::filesystem::create_directories(std::filesystem::path(QueueFilePath()).parent_path());
    tdtest::WriteFile(QueueFilePath(), "#EXTM3U\n#TUNEDECK-CURRENT\n" + a + "\n");
    WriteProfile(Profile(1, 0));
    Instance instance({b});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{b})) << "the kept queue was not restored";
    EXPECT_TRUE(tdtest::WaitUntil([] { return !std::filesystem::exists(QueueFilePath()); }, 20s));
    EXPECT_EQ(instance.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(QueueFilePath()));
}

}  // namespace
