// The notification at each song's start, with the real program and a
// notification server of the test's own on its session bus. The fake
// player plays each song for ten minutes; the Next key moves on.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;
using namespace std::chrono_literals;

struct Notified {
    pid_t pid = 0;
    unsigned replacesId = 0;
    std::string icon, summary, body;
};

class Notifications : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("FAKE_PLAYER_MS", "600000", 1);
    }
    void TearDown() override {
        if (server_) KillAndReap(server_);
        ProgramTest::TearDown();
    }

    static std::string Log() { return tdtest::Scratch("notifications.log"); }

    // Starts the server; "answer" or "silent".
    void StartServer(const std::string& mode) {
        std::filesystem::remove(Log());
        server_ = Start({FAKE_NOTIFICATIONS_PATH, Log(), mode});
        ASSERT_TRUE(tdtest::WaitUntil([] { return std::filesystem::exists(Log()); }, 20s))
            << "the notification server did not take its name";
    }

    static std::vector<Notified> Received() {
        std::vector<Notified> received;
        std::istringstream lines(tdtest::ReadFile(Log()));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
            fields.resize(5);
            received.push_back({static_cast<pid_t>(std::stol(fields[0])),
                                static_cast<unsigned>(std::stoul(fields[1])), fields[2], fields[3],
                                fields[4]});
        }
        return received;
    }
    // Waits until the last notification received shows the summary.
    static bool LastShows(const std::string& summary) {
        return tdtest::WaitUntil(
            [&] {
                const std::vector<Notified> received = Received();
                return !received.empty() && received.back().summary == summary;
            },
            20s);
    }

    static std::string Tagged(const std::string& name, const tdtest::TagTexts& tags) {
        std::filesystem::create_directories(tdtest::Scratch("songs"));
        return tdtest::TaggedWav(tdtest::Scratch("songs/" + name), tags, 3000);
    }

    pid_t server_ = 0;
};

// Off at first: two songs play and nothing is sent. Turned on: each song's
// start shows its title and artist with the program's icon, each
// notification in place of the one before (the server's ids count from 41).
TEST_F(Notifications, EachSongsStartReplacesTheNotificationBeforeOnlyWhenOn) {
    StartServer("answer");
    const std::string a = Tagged("a.wav", {"Night Song", "The Band", ""});
    const std::string b = Tagged("b.wav", {"Day Song", "Other <Band> & Co", ""});
    Settings settings;
    settings.keepQueue = 0;
    WriteProfile(settings);
    {
        Instance off({a, b});
        ASSERT_TRUE(off.shown());
        ASSERT_TRUE(WaitPlayed(1));
        PressKey(off.window(), "XF86AudioNext");
        ASSERT_TRUE(WaitPlayed(2));
        EXPECT_EQ(off.Close(), 0);
    }

    settings.notify = 1;
    WriteProfile(settings);
    Instance on({a, b});
    ASSERT_TRUE(on.shown());
    const pid_t onPid = on.pid();
    ASSERT_TRUE(WaitPlayed(3));
    EXPECT_TRUE(LastShows("Night Song"));
    PressKey(on.window(), "XF86AudioNext");
    ASSERT_TRUE(WaitPlayed(4));
    EXPECT_TRUE(LastShows("Day Song"));
    EXPECT_EQ(on.Close(), 0);

    const std::vector<Notified> received = Received();
    ASSERT_FALSE(received.empty());
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE("notification " + std::to_string(i + 1) + ": " + received[i].summary);
        EXPECT_EQ(received[i].pid, onPid) << "sent with the option off";
        EXPECT_EQ(received[i].replacesId, i == 0 ? 0u : 41u + i - 1) << "not in place of the one before";
        EXPECT_EQ(received[i].icon, "tunedeck");
    }
    // A song whose tags were read after its start is told once more.
    std::vector<std::string> shown;
    for (const Notified& each : received) {
        const std::string text = each.summary + " / " + each.body;
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    }
    std::vector<std::string> told = shown;
    if (!told.empty() && told.front() == "a.wav / ") told.erase(told.begin());
    EXPECT_EQ(told,
              (std::vector<std::string>{"Night Song / The Band", "Day Song / Other &lt;Band&gt; &amp; Co"}));
    EXPECT_LE(received.size(), 3u) << "more than one notification for a song whose text stayed";
}

// A server that takes the call and never answers holds nothing up: songs
// move on and the program answers at once.
TEST_F(Notifications, AServerThatNeverAnswersHoldsNothingUp) {
    StartServer("silent");
    const std::string a = Song("a.wav"), b = Song("b.wav"), c = Song("c.wav");
    Settings settings;
    settings.keepQueue = 0;
    settings.notify = 1;
    WriteProfile(settings);
    Instance instance({a, b, c});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_TRUE(LastShows("a.wav"));
    PressKey(instance.window(), "XF86AudioNext");
    ASSERT_TRUE(WaitPlayed(2));
    PressKey(instance.window(), "XF86AudioNext");
    ASSERT_TRUE(WaitPlayed(3));
    const Exit status = RunProgram({Tunedeck(), "--status"}, {}, 5s);
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_EQ(PlayedSongs(), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(instance.Close(), 0);
}

}  // namespace
