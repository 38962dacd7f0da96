// The main window on a desktop with a window manager and a bottom panel:
// it shows whole in the part of the screen that the panel leaves free, and
// comes to the front when Tunedeck is started again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "resources/Tunedeck.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

std::string WorkArea() { return RunProgram({"xprop", "-root", "_NET_WORKAREA"}).out; }

// The windows the window manager manages, from the bottom to the top, in
// xdotool's decimal form.
std::vector<std::string> Stacking() {
    const std::string text = RunProgram({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out;
    std::vector<std::string> windows;
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return windows;
    std::istringstream ids(text.substr(hash + 1));
    for (std::string id; std::getline(ids, id, ',');)
        windows.push_back(std::to_string(std::stoul(id, nullptr, 16)));
    return windows;
}

// Whether window a lies above window b, both being managed.
bool Above(const std::string& a, const std::string& b) {
    const std::vector<std::string> windows = Stacking();
    const auto at = std::find(windows.begin(), windows.end(), a);
    const auto bt = std::find(windows.begin(), windows.end(), b);
    return at != windows.end() && bt != windows.end() && at > bt;
}

class WindowManager : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        wm_ = Start({"openbox"});
        // The window manager is ready once it has published the work area.
        ASSERT_TRUE(tdtest::WaitUntil([] { return WorkArea().find("0, 0, 1024, 768") != std::string::npos; }, 20s))
            << "openbox did not start";
        // What the window manager makes of a 40-pixel panel at the bottom
        // of the 1024 x 768 screen.
        ASSERT_EQ(RunProgram({"xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                              "0, 0, 1024, 728"})
                      .code,
                  0);
        ASSERT_TRUE(tdtest::WaitUntil([] { return WorkArea().find("0, 0, 1024, 728") != std::string::npos; }));
    }
    void TearDown() override {
        KillAndReap(wm_);
        ProgramTest::TearDown();
    }

private:
    pid_t wm_ = 0;
};

TEST_F(WindowManager, TheWindowShowsWholeAboveThePanel) {
    struct Row {
        const char* situation;
        std::string winPos;  // the saved position, or none
        Position expected;   // from the top left corner of the screen
    };
    // x is the fifth number of WinPos and y the fourth, from the lower left.
    const Row rows[] = {
        {"a first start: the lower left corner", "", {0, 728 - 110}},
        {"saved on a larger screen", "WinPos = hex: 00 00 00 00 00 00 00 00 00 00 00 00 D0 07 00 00 88 13 00 00\n",
         {1024 - 326, 0}},
        {"saved where it shows", "WinPos = hex: 00 00 00 00 00 00 00 00 00 00 00 00 C8 00 00 00 64 00 00 00\n",
         {100, 768 - 200 - 110}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        WriteProfile({1, 1, ""});
        if (!row.winPos.empty()) {
            std::string profile = tdtest::ReadFile(ProfilePath());
            profile.insert(profile.find("[Prog1]"), row.winPos);
            tdtest::WriteFile(ProfilePath(), profile);
        }
        Instance instance;
        ASSERT_TRUE(instance.shown());
        EXPECT_TRUE(tdtest::WaitUntil([&] { return WindowPosition(instance.window()) == row.expected; }))
            << "shown at " << WindowPosition(instance.window()).value_or(Position{}).x << ","
            << WindowPosition(instance.window()).value_or(Position{}).y;
        instance.Kill();
    }
}

// A box takes the keyboard focus as it shows: Enter answers it.
TEST_F(WindowManager, EnterAnswersABoxAsItShows) {
    Instance instance;
    ASSERT_TRUE(instance.shown());
    ClickButton(instance.window(), PB_DELETE);  // nothing to delete: an error box
    const std::optional<std::string> box = WaitForWindow("^Tunedeck: Error!$", instance.pid());
    ASSERT_TRUE(box) << "no box showed";
    ASSERT_TRUE(tdtest::WaitUntil([&] { return RunProgram({"xdotool", "getwindowfocus"}).out == *box + "\n"; }))
        << "the box does not have the focus";
    EXPECT_EQ(RunProgram({"xdotool", "key", "Return"}).code, 0);
    EXPECT_TRUE(tdtest::WaitUntil([&] { return FindWindows("^Tunedeck: Error!$", instance.pid()).empty(); }))
        << "Enter did not answer the box";
    EXPECT_TRUE(Alive(instance.pid()));
}

}  // namespace

namespace {

// A window that covers the whole screen, and with it Tunedeck's, is put
// below Tunedeck's when Tunedeck is started again without a file; that start
// still ends with code 1 and queues nothing.
TEST_F(WindowManager, AStartWithoutFileBringsTheWindowToTheFront) {
    WriteProfile({1, 1, ""});
    Instance instance;
    ASSERT_TRUE(instance.shown());
    // xmessage names no process on its window: it is found by its title.
    const pid_t cover =
        Start({"xmessage", "-title", "Cover", "-geometry", "1024x768+0+0", "covers Tunedeck"});
    const std::optional<std::string> coverWindow = WaitForWindow("^Cover$");
    ASSERT_TRUE(coverWindow) << Screen();
    ASSERT_TRUE(tdtest::WaitUntil([&] { return Above(*coverWindow, instance.window()); }))
        << "the covering window did not go on top:\n"
        << Screen();

    const Exit exit = RunProgram({Tunedeck()});
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(exit.err, "");
    EXPECT_TRUE(tdtest::WaitUntil([&] { return Above(instance.window(), *coverWindow); }))
        << "Tunedeck stayed covered:\n"
        << Screen();
    EXPECT_TRUE(PlayedSongs().empty());
    KillAndReap(cover);
    EXPECT_EQ(instance.Close(), 0);
}

}  // namespace
