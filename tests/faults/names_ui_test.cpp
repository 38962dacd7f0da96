// Hostile file names through a drop on the main window and through the open
// dialog, with the program's own main window, controller and launcher and
// the fake player: each is played with exactly its name, or refused with a
// message; none is ever cut or changed.
#include <filesystem>
#include <string>

#include "app/globals.h"
#include "player/launcher.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/support/main_window_instance.h"
#include "tests/support/player_switches.h"
#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_harness.h"
#include "ui/main/main_window.h"

namespace {

class HostileNames : public ::testing::Test {
protected:
    void SetUp() override {
        tdtest::UseFakePlayer("*.WAV;");
        GenOptions.fNewAction = 1;
        GenOptions.fAutoPlay = 1;
        tdtest::SetPlayerSwitches({{"FAKE_PLAYER_LOG", tdtest::PlayerLog()}, {"FAKE_PLAYER_MS", "0"}});
        m_hwndMain = tdtest::OpenMainWindow();
        ASSERT_NE(m_hwndMain, NULLHANDLE);
    }
    void TearDown() override {
        if (WinIsWindow(hab, m_hwndMain)) WinDestroyWindow(m_hwndMain);
        if (SharedHwnd) DosFreeMem(SharedHwnd);
        SharedHwnd = nullptr;
    }

    tdtest::Watchdog m_watchdog{std::chrono::seconds(120)};
    HWND m_hwndMain = NULLHANDLE;
};

TEST_F(HostileNames, ThroughADropAndTheOpenDialog) {
    std::string longDir = tdtest::Scratch("long");
    while (longDir.size() < 3800) longDir += "/" + std::string(200, 'd');
    std::filesystem::create_directories(longDir);
    auto song = [](const std::string& path) { return tdtest::WriteFile(path, "song"); };
    struct Case {
        const char* what;
        std::string path;
        bool played;  // else refused with a message
        // A name that the toolkit's file chooser cannot show as it is: it
        // may also be refused, with a message that says so.
        bool chooserMayRefuse = false;
    };
    const std::vector<Case> cases = {
        {"blanks", song(tdtest::Scratch("  two  blanks .wav")), true},
        {"a leading '-'", song(tdtest::Scratch("-leading.wav")), true},
        {"a newline", song(tdtest::Scratch("new\nline.wav")), true},
        {"bytes that are not UTF-8", song(tdtest::Scratch("bad\xff\xfe.wav")), true, true},
        {"a path of 4,000 characters", song(longDir + "/" + std::string(3990 - longDir.size(), 'n') + ".wav"),
         true},
        {"double quotes", song(tdtest::Scratch("say \"hi\".wav")), true},
        {"a quote between blanks", song(tdtest::Scratch("Blue Monday (12\" Version).wav")), true},
        {"a path longer than the buffers", tdtest::Scratch(std::string(5000, 't') + ".wav"), false},
    };
    for (const bool viaDialog : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (viaDialog ? ", chosen in the open dialog" : ", dropped"));
            std::filesystem::remove(tdtest::Scratch("player.log"));
            tdtest::ResetBoxes();
            if (viaDialog) {
                tdtest::ResetFileDlgLog();
                tdtest::FileDlgLog().choose = {c.path};
                PlatTestClick(WinWindowFromID(m_hwndMain, PB_OPEN));
            } else {
                PCSZ paths[] = {c.path.c_str()};
                PlatTestDropFiles(m_hwndMain, paths, 1);
            }
            tdtest::RunLoopUntil(
                [] { return !tdtest::PlayedSongs().empty() || !tdtest::Boxes().shown.empty(); });
            tdtest::RunLoopUntil([] { return Status == QSTAT_EMPTY; });
            tdtest::Settle();
            const bool mayRefuse = !c.played || (viaDialog && c.chooserMayRefuse);
            if (!mayRefuse || !tdtest::PlayedSongs().empty()) {
                EXPECT_EQ(tdtest::PlayedSongs(), std::vector<std::string>{c.path});
                EXPECT_TRUE(tdtest::Boxes().shown.empty()) << tdtest::Boxes().shown[0].text;
            } else {
                ASSERT_EQ(tdtest::Boxes().shown.size(), 1u);
                // Every file here exists (or is refused for its length):
                // not finding it means its name was changed on the way.
                EXPECT_NE(tdtest::Boxes().shown[0].text, "File not found..");
            }
        }
    }
}

}  // namespace
