// A song starts while the Players page removes the song's player: the
// launcher either plays the song with that player or finds none, and never
// reads a record that is gone (AddressSanitizer would report it). Half of
// the songs lose their player as soon as the launcher has named it to the
// main window, while its player runs; the others at some moment right after
// the launcher starts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/globals.h"
#include "player/launcher.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/player_switches.h"
#include "tests/support/test_support.h"

using namespace nbtest;

namespace {

// Twelve songs go to each of the two ways of removal. The twelve with a delay use 0 to 1750
// microseconds in steps of 250, then begin again and end at 750.
constexpr int cSongs = 24;

HWND hwndMainStandIn = NULLHANDLE;
int cSongsDone = 0;
// The player named by each WM_SONGPLAYER, "" for none; main thread.
std::vector<std::string> g_playersShown;
bool g_fRemoveWhenShown = false;

// Sends the command of the page's Remove button directly instead of clicking it. WinSendMsg
// returns after the page has handled it, so the list can be checked at once.
void RemoveThePlayer() {
    WinSendMsg(Page(PAGE_PLAYERS), WM_COMMAND, MPFROMSHORT(PB_PLAYER_REMOVE),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    EXPECT_EQ(PlayersInfo, nullptr);
}

// Takes the main window's place as the receiver of the launcher's messages. The name is copied
// before the player is removed, and the flag is cleared first, so one request removes one player.
MRESULT MainStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SONGDONE) {
        ++cSongsDone;
        return 0;
    }
    if (msg == WM_SONGPLAYER) {
        g_playersShown.emplace_back(mp2 ? static_cast<const char*>(mp2) : "");
        if (g_fRemoveWhenShown) {
            g_fRemoveWhenShown = false;
            RemoveThePlayer();
        }
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(LauncherRace, RemovingThePlayerWhileItsSongStarts) {
    InitWindowSystem();
    WinRegisterClass(hab, "TDTestMain", MainStandInProc, 0, 0);
    hwndMainStandIn = WinCreateWindow(HWND_OBJECT, "TDTestMain", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                                      DLG_MAIN, nullptr, nullptr);

    const std::string log = tdtest::Scratch("fake_player.log");
    tdtest::SetPlayerSwitches({{"FAKE_PLAYER_LOG", log}, {"FAKE_PLAYER_MS", "20"}});
    static const std::string song = tdtest::WriteFile(tdtest::Scratch("song.mp3"), "tune");
    // Static because the launcher's thread gets a pointer to it, and to the song's path, and may
    // still run when the step that started it has ended.
    static LAUNCHDATA launch = {};
    launch = {hwndMainStandIn, song.c_str(), {}};
    const std::filesystem::path fakePlayer(FAKE_PLAYER_PATH);

    LoadProfile([](HINI) {});
    std::vector<Step> steps = TurnTo(PAGE_PLAYERS);
    // The loop just builds the steps; they run later in RunNotebook. The lambdas therefore capture
    // k, fWhenShown and tDelay by value, as these are gone by then. Each round adds the player
    // anew, because the one before removed it.
    for (int k = 0; k < cSongs; ++k) {
        steps.push_back(Do("queue the player", [] { QueueFileAnswer({FAKE_PLAYER_PATH}); }));
        for (const Step& step : Steps({ClickCtl(PAGE_PLAYERS, PB_PLAYER_NEW), WaitForFileDialogs()})) {
            steps.push_back(step);
        }
        steps.push_back(
            Do("type the extension", [] { WinSetWindowText(Ctl(PAGE_PLAYERS, EF_EXTENSION), "mp3"); }));
        for (const Step& step : ClickCtl(PAGE_PLAYERS, PB_EXT_ADD)) steps.push_back(step);
        const bool fWhenShown = k % 2 == 0;
        // Successive odd songs get successive delays: k = 5 gives 5 / 2 % 8 = 2, so 500
        // microseconds, and k = 17 is back at 0.
        const auto tDelay = std::chrono::microseconds(250 * (k / 2 % 8));
        steps.push_back(When(
            "the player holds the extension",
            [] { return PlayersInfo && std::string(PlayersInfo->pszExtentions) == "*.MP3;"; },
            [fWhenShown, tDelay] {
                // Set before the thread starts, so that the request is in place when the launcher
                // names the player.
                g_fRemoveWhenShown = fWhenShown;
                TID tid = 0;
                ASSERT_EQ(DosCreateThread(&tid, NewSong, &launch, 0, 8192), static_cast<APIRET>(NO_ERROR));
                if (!fWhenShown) {
                    std::this_thread::sleep_for(tDelay);
                    RemoveThePlayer();
                }
            }));
        if (fWhenShown) {
            steps.push_back(When(
                "the player is removed", [] { return PlayersInfo == nullptr; }, [] {}));
        }
        // The next round must wait for this report: the rounds share one launch record and one
        // player list, and the results are later matched to songs by position.
        steps.push_back(When(
            "the launcher reports", [k] { return cSongsDone == k + 1; }, [] {}));
    }
    for (const Step& step : CloseWithEscape()) steps.push_back(step);
    RunNotebook(steps);

    EXPECT_EQ(cSongsDone, cSongs);
    EXPECT_EQ(g_playersShown.size(), static_cast<size_t>(cSongs));
    size_t cPlayed = 0;
    for (size_t i = 0; i < g_playersShown.size(); ++i) {
        const std::string& shown = g_playersShown[i];
        // Even songs had their player until it was named, so the name is certain. For odd ones the
        // removal may have come first, and an empty name is just as valid.
        if (i % 2 == 0) {
            EXPECT_EQ(shown, fakePlayer.filename().string()) << "song " << i;
        } else {
            EXPECT_TRUE(shown.empty() || shown == fakePlayer.filename().string()) << shown;
        }
        cPlayed += !shown.empty();
    }
    std::vector<tdtest::FakePlayerRun> runs = tdtest::ReadFakePlayerLog(log);
    // Each song that named a player must have run it exactly once, and by the last check each of
    // the others must have brought up one warning. With 20 songs played, that is 20 runs and 4
    // boxes.
    EXPECT_EQ(runs.size(), cPlayed);
    for (const tdtest::FakePlayerRun& run : runs) {
        EXPECT_EQ(run.cwd, fakePlayer.parent_path().string());
        EXPECT_EQ(run.args, std::vector<std::string>{song});
    }
    for (const MsgBoxSeen& box : MessageBoxesSeen()) {
        EXPECT_EQ(box.caption, "Tunedeck: Warning!") << box.text;
    }
    EXPECT_EQ(MessageBoxesSeen().size(), cSongs - cPlayed);
}

}  // namespace
