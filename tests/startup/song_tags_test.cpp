// The real program names its songs by what their files say: the desktop's
// media controls (through playerctl, on the test's own session bus),
// `tunedeck --status` and the window's title, which task bars show. The
// songs are WAV files tagged with TagLib; the fake player plays each for ten
// minutes unless it is stopped.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/tagged_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

constexpr char kEnDash[] = "\xE2\x80\x93";
constexpr char kEmDash[] = "\xE2\x80\x94";

class SongTags : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("FAKE_PLAYER_MS", "600000", 1);
        mkdir(tdtest::Scratch("songs").c_str(), 0700);
    }
    static std::string Tagged(const std::string& name, const tdtest::TagTexts& tags, unsigned ms) {
        return tdtest::TaggedWav(tdtest::Scratch("songs/" + name), tags, ms);
    }
    static std::string Playerctl(const std::vector<std::string>& args) {
        std::vector<std::string> command = {"playerctl", "--player=tunedeck"};
        command.insert(command.end(), args.begin(), args.end());
        std::string out = RunProgram(command).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static std::string Line() {
        return Playerctl({"metadata", "--format", "{{artist}} - {{title}} {{duration(mpris:length)}}"});
    }
    static double Position() {
        const std::string text = Playerctl({"position"});
        return text.empty() ? -1 : std::stod(text);
    }
    // The main window's title as the window manager sees it.
    static bool TitleBecomes(const Instance& instance, const std::string& title) {
        return tdtest::WaitUntil(
            [&] {
                for (const std::string& w : FindWindows(".", instance.pid())) {
                    if (RunProgram({"xdotool", "getwindowname", w}).out == title + "\n") return true;
                }
                return false;
            },
            20s);
    }
};

// playerctl shows the song by its tags, its length and its position, which
// stands while the song is held; each change is announced, so that a
// follower sees the next song's line.
TEST_F(SongTags, TheDesktopSeesTitleArtistAlbumLengthAndPosition) {
    const std::string a = Tagged("a.wav", {"Night Song", "The Band", "Best Of"}, 65000);
    const std::string b = Tagged("b.wav", {"Day Song", "Other Band", ""}, 3000);
    Instance instance({a, b});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_TRUE(tdtest::WaitUntil([] { return Line() == "The Band - Night Song 1:05"; }, 20s)) << Line();
    EXPECT_EQ(Playerctl({"metadata", "xesam:album"}), "Best Of");
    // playerctl quotes an object path.
    EXPECT_EQ(Playerctl({"metadata", "mpris:trackid"}).find("'/org/tunedeck/track/"), 0u)
        << Playerctl({"metadata", "mpris:trackid"});
    EXPECT_EQ(Playerctl({"volume"}), "1.000000");

    const double started = Position();
    EXPECT_GE(started, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Position() >= started + 0.3; }, 20s)) << "the position stands";
    Playerctl({"pause"});
    ASSERT_TRUE(tdtest::WaitUntil([] { return Playerctl({"status"}) == "Paused"; }, 20s));
    const double held = Position();
    tdtest::WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(Position(), held) << "the position runs on while the song is held";
    Playerctl({"play"});
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Position() > held; }, 20s)) << "the position did not go on";

    const std::string followed = tdtest::Scratch("followed");
    const pid_t follower = Start({"sh", "-c",
                                  "exec playerctl --player=tunedeck --follow metadata --format "
                                  "'{{artist}} - {{title}}' > '" +
                                      followed + "'"});
    ASSERT_TRUE(
        tdtest::WaitUntil([&] { return tdtest::ReadFile(followed) == "The Band - Night Song\n"; }, 20s));
    Playerctl({"next"});
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(tdtest::WaitUntil(
        [&] { return tdtest::ReadFile(followed).find("Other Band - Day Song\n") != std::string::npos; }, 20s))
        << tdtest::ReadFile(followed);
    EXPECT_LT(Position(), 5) << "the next song did not start its own time";
    kill(follower, SIGTERM);
    WaitExit(follower, 20s);
    EXPECT_EQ(instance.Close(), 0);
}

// --status gives the current song's tags, its length and how long it has
// played, in seconds; without tags the title is the file's name.
TEST_F(SongTags, StatusTellsTheSongsTagsLengthAndTimePlayed) {
    WriteProfile({.newAction = 1, .autoPlay = 0, .extra = ""});
    const std::string a = Tagged("a.wav", {"Night Song", "The Band", "Best Of"}, 65400);
    const std::string bare = Tagged("bare.wav", {}, 2000);
    Instance instance({a, bare});
    ASSERT_TRUE(instance.shown());
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["title"] == "Night Song"; }, 20s))
        << ProgramStatus()["title"];
    std::map<std::string, std::string> status = ProgramStatus();
    EXPECT_EQ(status["artist"], "The Band");
    EXPECT_EQ(status["album"], "Best Of");
    EXPECT_EQ(status["duration"], "65");
    EXPECT_EQ(status["elapsed"], "") << "a stopped song has played no time";

    ASSERT_EQ(RunProgram({Tunedeck(), "--play"}).code, 0);
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["elapsed"] == "1"; }, 20s))
        << ProgramStatus()["elapsed"];
    ASSERT_EQ(RunProgram({Tunedeck(), "--pause"}).code, 0);
    ASSERT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["state"] == "paused"; }, 20s));
    const std::string held = ProgramStatus()["elapsed"];
    EXPECT_FALSE(held.empty());
    tdtest::WaitUntil([] { return false; }, 1200ms);
    EXPECT_EQ(ProgramStatus()["elapsed"], held) << "the time played runs on while the song is held";

    ASSERT_EQ(RunProgram({Tunedeck(), "--next"}).code, 0);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(tdtest::WaitUntil([] { return ProgramStatus()["title"] == "bare.wav"; }, 20s));
    status = ProgramStatus();
    EXPECT_EQ(status["artist"], "");
    EXPECT_EQ(status["album"], "");
    EXPECT_EQ(status["duration"], "2");
    EXPECT_EQ(instance.Close(), 0);
}

// Task bars show the song that plays, "title – artist — Tunedeck", and the
// program's own title once nothing plays.
TEST_F(SongTags, TheWindowTitleNamesTheSongThatPlays) {
    const std::string a = Tagged("a.wav", {"Night Song", "The Band", ""}, 65000);
    const std::string b = Tagged("b.wav", {"", "", ""}, 3000);
    Instance instance({a, b});
    ASSERT_TRUE(instance.shown());
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_TRUE(
        TitleBecomes(instance, std::string("Night Song ") + kEnDash + " The Band " + kEmDash + " Tunedeck"))
        << Screen();
    ASSERT_EQ(RunProgram({Tunedeck(), "--next"}).code, 0);
    ASSERT_TRUE(WaitPlayed(2));
    EXPECT_TRUE(TitleBecomes(instance, std::string("b.wav ") + kEmDash + " Tunedeck")) << Screen();
    ASSERT_EQ(RunProgram({Tunedeck(), "--stop"}).code, 0);
    EXPECT_TRUE(TitleBecomes(instance, "Tunedeck V0.86\xC3\x9F")) << Screen();
    EXPECT_EQ(instance.Close(), 0);
}

}  // namespace
