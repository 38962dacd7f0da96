// Screenshots of the notebook's pages and of the warning under a real X
// server, for a person to look at: each page must show something of its own.
#include <gtest/gtest.h>

#include "resources/Tunedeck.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_support.h"
#include "tests/support/testing.h"
#include "tests/support/window_driver.h"
#include "ui/notebook/notebook.h"

using namespace nbtest;

namespace {

// Returns the pixels alone, in a form that the test can compare with !=.
std::vector<ULONG> GrabNotebook() { return tdtest::Grab(Notebook()).pixels; }

// A picture of the window as it shows on the X server, in the scratch
// directory.
void Screenshot(HWND hwnd, const std::string& name) {
    const tdtest::Image image = tdtest::Grab(hwnd);
    const std::string path = tdtest::Scratch(name + ".png");
    // The picture's pixels are handed to WritePng() as 32-bit values through a cast. Where ULONG
    // had another size the rows would be misread, so the build stops instead.
    static_assert(sizeof(ULONG) == sizeof(uint32_t));
    EXPECT_TRUE(
        tdtest::WritePng(path, reinterpret_cast<const uint32_t*>(image.pixels.data()), image.cx, image.cy))
        << path;
}

TEST(NotebookScreenshots, EachPageShowsItsOwnControls) {
    InitWindowSystem();
    // Two players with different extensions give the pages something to show, and the warning at
    // the end needs mpv to hold *.WAV.
    LoadProfile([](HINI hini) {
        PrfWriteProfileString(hini, "Tunedeck", "ExtMixer", "/usr/bin/alsamixer");
        WriteULong(hini, "Tunedeck", "NewAction", 1);
        WritePlayer(hini, 1, {"mpv", "/usr/bin", "--no-video", "*.MP3;*.OGG;*.FLAC;*.WAV;"});
        WritePlayer(hini, 2, {"play", "/usr/bin", "-q", "*.AU;*.AIFF;"});
    });
    // Indexed by the page constants, so the names must stay in the order from PAGE_GENERAL to
    // PAGE_ABOUT.
    const char* apszNames[] = {"general", "players", "songlists", "about"};
    std::vector<std::vector<ULONG>> grabs;
    std::vector<Step> steps;
    for (int page = PAGE_GENERAL; page <= PAGE_ABOUT; ++page) {
        for (const Step& step : TurnTo(page)) steps.push_back(step);
        // The page number is copied, since the loop has moved on when the step runs. The pictures
        // are collected by reference, which holds because RunNotebook() is called while they still
        // exist.
        steps.push_back(Do(std::string("screenshot ") + apszNames[page], [&grabs, page, &apszNames] {
            Screenshot(Notebook(), std::string("page-") + apszNames[page]);
            grabs.push_back(GrabNotebook());
        }));
    }
    // Item 1 is play, which lacks *.WAV. Adding "wav" to it meets mpv's entry and brings up the
    // warning to be pictured.
    for (const Step& step : Steps({TurnTo(PAGE_PLAYERS),
                                   {Do("select play",
                                       [] {
                                           WinSendMsg(Ctl(PAGE_PLAYERS, LB_PLAYERS), LM_SELECTITEM,
                                                      MPFROMSHORT(1), MPFROMSHORT(TRUE));
                                           WinSetWindowText(Ctl(PAGE_PLAYERS, EF_EXTENSION), "wav");
                                       })},
                                   ClickCtl(PAGE_PLAYERS, PB_EXT_ADD),
                                   {When(
                                       "the warning shows", [] { return WarningDialog() != NULLHANDLE; },
                                       [] { Screenshot(WarningDialog(), "warning"); })}})) {
        steps.push_back(step);
    }
    // This has to come before more steps are added: only here is back() the step that waits for
    // the warning.
    steps.back().answersWarning = true;
    for (const Step& step : Steps({AnswerWarning("mpv", PB_WARN_CANCEL), CloseWithEscape()}))
        steps.push_back(step);
    RunNotebook(steps);

    ASSERT_EQ(grabs.size(), 4u);
    for (size_t i = 0; i < grabs.size(); ++i) {
        // With j below i, each pair is compared once: four pages make six pairs.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(grabs[i], grabs[j]) << apszNames[i] << " looks like " << apszNames[j];
        }
    }
}

}  // namespace
