// The notebook as a whole: its pages, opening it again, OK and the profile,
// and the Song Lists page whose controls do nothing.
#include "ui/notebook/notebook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/globals.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/test_support.h"

using namespace nbtest;

namespace {

// The Song Lists buttons whose enabled state is checked; with an empty queue, PB_SL_ADD and
// PB_SL_OPEN are the two expected to be enabled.
const ULONG aidSongListButtons[] = {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_DOWN, PB_SL_OPEN, PB_SL_SAVE};

// For tests that open the real notebook. NotebookPlace does without it, as it only calls a
// function that computes a position.
class NotebookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

std::string QueryString(HINI hini, PCSZ pszApp, PCSZ pszKey) {
    char sz[CCHMAXPATH];
    // The default text tells a missing key from one that is stored empty, such as the Params of a
    // player without parameters.
    PrfQueryProfileString(hini, pszApp, pszKey, "(missing)", sz, sizeof sz);
    return sz;
}

// Gives no value when the key is missing or does not hold exactly four bytes, so a comparison with
// a number fails in both cases.
std::optional<ULONG> QueryULong(HINI hini, PCSZ pszApp, PCSZ pszKey) {
    BYTE ab[4] = {};
    // Goes in as the size of the buffer and comes back as the size of the data.
    ULONG cb = sizeof ab;
    if (!PrfQueryProfileData(hini, pszApp, pszKey, ab, &cb) || cb != 4) {
        return std::nullopt;
    }
    // The reverse of WriteULong, low byte first. The casts come before the shifts because a BYTE
    // would otherwise be promoted to int, and a top byte of 0x80 or more would be shifted into the
    // sign.
    return ULONG(ab[0]) | ULONG(ab[1]) << 8 | ULONG(ab[2]) << 16 | ULONG(ab[3]) << 24;
}

TEST_F(NotebookTest, HoldsTheFourPagesInOrder) {
    // An empty fill leaves a profile without keys, so the notebook shows its defaults.
    LoadProfile([](HINI) {});
    RunNotebook(
        Steps({{Do("check the pages",
                   [] {
                       // In the order of the PAGE_ constants, which the harness uses as indices
                       // into BookData1. If the pages were reordered, Page and Ctl would reach the
                       // wrong ones.
                       const ULONG aidExpected[] = {DLG_GENERAL, DLG_PLAYERS, DLG_SONGLISTS, DLG_ABOUT};
                       for (int i = 0; i < 4; ++i) {
                           HWND hwndPage = Page(i);
                           EXPECT_EQ(WinQueryWindowUShort(hwndPage, QWS_ID), aidExpected[i]);
                           EXPECT_EQ(WinQueryWindow(hwndPage, QW_PARENT), Notebook());
                           // Compares each pair once: page 2 is held against pages 0 and 1. TurnTo
                           // relies on these ids being distinct.
                           for (int j = 0; j < i; ++j) {
                               EXPECT_NE(BookData1[i].PageId, BookData1[j].PageId);
                           }
                       }
                   })},
               CloseWithEscape()}));
    // The entries after the four pages must stay unused, up to index 29.
    for (int i = 4; i < 30; ++i) {
        EXPECT_EQ(BookData1[i].Func, nullptr);
    }
}

// The notebook opens beside its owner, wherever the owner is, and inside the
// work area of the owner's screen.
TEST_F(NotebookTest, OpensBesideItsOwner) {
    LoadProfile([](HINI) {});
    RECTL arclAreas[4];
    ASSERT_GE(PlatQueryWorkAreas(arclAreas, 4), 1u);
    // Only the first work area is used, as a test machine may have just one screen.
    const RECTL area = arclAreas[0];
    WinRegisterClass(0, "NotebookOwner", WinDefWindowProc, 0, 0);
    // Positions count from the lower left corner, with y going up. At the right edge the owner
    // starts 120 pixels before the edge and is 100 wide, which leaves 20 pixels beside it, so the
    // notebook has to go to the left.
    const struct {
        const char* where;
        LONG x, y;
        bool right;  // beside its right edge, else its left
    } cases[] = {
        {"lower left", area.xLeft + 10, area.yBottom + 10, true},
        {"upper left", area.xLeft + 40, area.yTop - 150, true},
        {"right edge", area.xRight - 120, area.yTop - 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const HWND hwndOwner = WinCreateWindow(HWND_DESKTOP, "NotebookOwner", "owner", WS_VISIBLE, c.x, c.y,
                                               100, 60, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(hwndOwner, NULLHANDLE);
        // The expectations use the position read back from the window, not the one asked for.
        SWP swpOwner{};
        WinQueryWindowPos(hwndOwner, &swpOwner);
        RunNotebook(Steps({{Do("check where it is",
                               [&] {
                                   SWP swp{};
                                   ASSERT_TRUE(WinQueryWindowPos(Notebook(), &swp));
                                   // Any gap from 0 to 40 pixels passes here; the exact gap of 12
                                   // is checked in NotebookPlace, which needs no window.
                                   if (c.right) {
                                       EXPECT_GE(swp.x, swpOwner.x + swpOwner.cx);
                                       EXPECT_LE(swp.x, swpOwner.x + swpOwner.cx + 40);
                                   } else {
                                       EXPECT_LE(swp.x + swp.cx, swpOwner.x);
                                       EXPECT_GE(swp.x + swp.cx, swpOwner.x - 40);
                                   }
                                   EXPECT_GE(swp.x, area.xLeft);
                                   EXPECT_LE(swp.x + swp.cx, area.xRight);
                                   EXPECT_GE(swp.y, area.yBottom);
                                   EXPECT_LE(swp.y + swp.cy, area.yTop);
                                   // The tops can be level only if the notebook then still ends
                                   // above the bottom of the work area. The lower left owner has
                                   // its top about 70 pixels above that bottom, so a higher
                                   // notebook is pushed up and this check is skipped.
                                   if (swpOwner.y + swpOwner.cy - swp.cy >= area.yBottom) {
                                       EXPECT_EQ(swp.y + swp.cy, swpOwner.y + swpOwner.cy) << "tops level";
                                   }
                               })},
                           CloseWithEscape()}),
                    hwndOwner);
        // Removed before the next case, so that one owner at a time is on the screen.
        WinDestroyWindow(hwndOwner);
    }
}

// Where the notebook goes, for screens and owners the test machine has not.
TEST(NotebookPlace, BesideTheOwnerOnItsScreen) {
    // Each area is left, bottom, right, top. The first starts at y = 40, as if a panel lay under
    // it; the second adjoins it on the right and is lower.
    const RECTL aAreas[] = {{0, 40, 1000, 800}, {1000, 0, 2000, 600}};
    // An owner of 300 by 200 pixels at (x, y).
    const auto owner = [](LONG x, LONG y) {
        // The fields not set here stay zero.
        SWP swp{};
        swp.x = x;
        swp.y = y;
        swp.cx = 300;
        swp.cy = 200;
        return swp;
    };
    // How x comes about: the owner at 100 ends at 400, and 12 more gives 412. At 650 the right
    // side would need 962 + 400 = 1362, beyond 1000, so the left side is taken: 650 - 12 - 400 =
    // 238. A notebook 900 wide fits on neither side of the owner at 300 and is held at 1000 - 900
    // = 100. The owner at 900 reaches to 1200, so its centre, 1050, is on the second screen and
    // there is room at 1212.
    const struct {
        const char* what;
        SWP swpOwner;
        LONG cx, cy;
        POINTL expected;
    } cases[] = {
        {"to the right, tops level", owner(100, 500), 400, 300, {100 + 300 + 12, 500 + 200 - 300}},
        {"to the left at the right edge", owner(650, 500), 400, 300, {650 - 12 - 400, 400}},
        {"on the second screen", owner(1500, 300), 400, 300, {1500 - 12 - 400, 200}},
        {"the second screen holds its centre", owner(900, 100), 400, 300, {1212, 0}},
        {"kept above the panel", owner(100, 40), 400, 500, {412, 40}},
        {"no room either side: kept inside", owner(300, 400), 900, 300, {100, 300}},
        {"higher than the screen: its top shows", owner(100, 100), 400, 900, {412, 800 - 900}},
        {"off every screen: the first", owner(5000, 5000), 400, 300, {600, 500}},
        {"over both, mostly the second", owner(950, -150), 400, 300, {1262, 0}},
    };
    // How y comes about: the owner's top less the notebook's height, 700 - 300 = 400, then kept
    // inside the area. With the owner at y = 40 that would be 240 - 500 = -260, which is raised to
    // 40. A notebook higher than the area keeps its top at 800 and runs out at the bottom, at 800
    // - 900 = -100. For the last owner the centre (1100, -50) lies in no area; it overlaps the
    // second by 250 by 50 pixels and the first by 50 by 10, so the second counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const POINTL ptl = NotebookBeside(c.swpOwner, c.cx, c.cy, aAreas, 2);
        EXPECT_EQ(ptl.x, c.expected.x);
        EXPECT_EQ(ptl.y, c.expected.y);
    }
    // With no work area there is nothing to stay inside, so x is simply the place to the right:
    // 322. The null array must not be read.
    const POINTL none = NotebookBeside(owner(10, 10), 400, 300, nullptr, 0);
    EXPECT_EQ(none.x, 10 + 300 + 12);
}

// Escape closes without saving, but what the pages stored stays in memory
// and shows at the next opening.
TEST_F(NotebookTest, OpeningAgainShowsWhatIsInMemory) {
    // Stored with a trailing semicolon after each pattern; the list box shows the patterns without
    // it.
    LoadProfile([](HINI hini) { WritePlayer(hini, 1, {"A", "/opt/a", "", "*.MP3;"}); });
    ULONG ulFirst = RunNotebook(
        Steps({ClickCtl(PAGE_GENERAL, RB_APPEND),
               ClickCtl(PAGE_GENERAL, CB_BMP_BG),
               TurnTo(PAGE_PLAYERS),
               {Do("type an extension", [] { WinSetWindowText(Ctl(PAGE_PLAYERS, EF_EXTENSION), "ogg"); })},
               ClickCtl(PAGE_PLAYERS, PB_EXT_ADD),
               CloseWithEscape()}));
    // The result of leaving by Escape; OK gives 0.
    EXPECT_EQ(ulFirst, static_cast<ULONG>(DID_CANCEL));
    // The profile never held this key, so no value means that nothing was written, although the
    // radio button was clicked.
    EXPECT_EQ(QueryULong(hINIFile, "Tunedeck", "NewAction"), std::nullopt) << "saved without OK";
    EXPECT_EQ(QueryString(hINIFile, "Prog1", "Extentions"), "*.MP3;") << "saved without OK";

    // No LoadProfile in between: that would load the old values and hide what the first opening
    // left in memory.
    RunNotebook(Steps({{Do("check the General page",
                           [] {
                               EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, RB_NO_QUEUING)));
                               EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, RB_APPEND)));
                               // One click in the first opening turned this box off, while
                               // CB_AUTOPLAY was not touched and still shows its default.
                               EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, CB_BMP_BG)));
                               EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, CB_AUTOPLAY)));
                           })},
                       TurnTo(PAGE_PLAYERS),
                       {Do("check the Players page",
                           [] {
                               EXPECT_EQ(ListItems(Ctl(PAGE_PLAYERS, LB_PLAYERS)),
                                         std::vector<std::string>{"A"});
                               // The typed "ogg" has become "*.OGG": a pattern in capitals, added
                               // after the one already there.
                               EXPECT_EQ(ListItems(Ctl(PAGE_PLAYERS, LB_EXTENSIONS)),
                                         (std::vector<std::string>{"*.MP3", "*.OGG"}));
                           })},
                       CloseWithEscape()}));
}

// OK writes every general key and every player application, also when the
// profile lost them since it was loaded.
TEST_F(NotebookTest, OkWithoutChangesRewritesTheWholeProfile) {
    // AutoPlay and BMP_BackGround are 0 although both boxes are checked by default, so a save that
    // wrote defaults instead of the loaded values would be noticed.
    LoadProfile([](HINI hini) {
        WriteULong(hini, "Tunedeck", "NewAction", 2);
        WriteULong(hini, "Tunedeck", "AutoPlay", 0);
        WriteULong(hini, "Tunedeck", "ConfirmDel", 1);
        WriteULong(hini, "Tunedeck", "BMP_BackGround", 0);
        PrfWriteProfileString(hini, "Tunedeck", "ExtMixer", "/usr/bin/aumix");
        WritePlayer(hini, 1, {"A", "/opt/a", "-a", "*.MP3;"});
        WritePlayer(hini, 2, {"B", "/opt/b", "", "*.WAV;*.OGG;"});
    });
    for (PCSZ pszApp : {"Tunedeck", "Prog1", "Prog2"}) {
        // A null key deletes the whole application. Whatever is found in these three afterwards
        // was written by OK.
        PrfWriteProfileData(hINIFile, pszApp, nullptr, nullptr, 0);
    }
    EXPECT_EQ(RunNotebook(CloseWithOK()), 0u);

    // Closed and opened again so that the checks read the file, not data held for the old handle.
    ASSERT_TRUE(PrfCloseProfile(hINIFile));
    // Stored in the program's own variable, so the next LoadProfile closes it.
    hINIFile = PrfOpenProfile(hab, "Tunedeck.INI");
    EXPECT_EQ(QueryULong(hINIFile, "Tunedeck", "NewAction"), 2u);
    EXPECT_EQ(QueryULong(hINIFile, "Tunedeck", "AutoPlay"), 0u);
    EXPECT_EQ(QueryULong(hINIFile, "Tunedeck", "ConfirmDel"), 1u);
    EXPECT_EQ(QueryULong(hINIFile, "Tunedeck", "BMP_BackGround"), 0u);
    EXPECT_EQ(QueryString(hINIFile, "Tunedeck", "ExtMixer"), "/usr/bin/aumix");
    const PlayerDef aExpected[] = {{"A", "/opt/a", "-a", "*.MP3;"}, {"B", "/opt/b", "", "*.WAV;*.OGG;"}};
    // Player applications are numbered from 1, the array from 0.
    for (int n = 1; n <= 2; ++n) {
        std::string app = "Prog" + std::to_string(n);
        const PlayerDef& def = aExpected[n - 1];
        EXPECT_EQ(QueryString(hINIFile, app.c_str(), "Program"), def.player);
        EXPECT_EQ(QueryString(hINIFile, app.c_str(), "Path"), def.path);
        EXPECT_EQ(QueryString(hINIFile, app.c_str(), "Params"), def.params);
        EXPECT_EQ(QueryULong(hINIFile, app.c_str(), "Options"), 0u);
        EXPECT_EQ(QueryString(hINIFile, app.c_str(), "Extentions"), def.extensions);
    }
}

// Pressing OK moves the focus off the page, which stores its controls
// before the settings are saved.
TEST_F(NotebookTest, OkSavesWhatTheUserJustSet) {
    LoadProfile([](HINI) {});
    // No other step comes between the last click and OK, so that the box still has the focus when
    // OK is pressed.
    RunNotebook(
        Steps({ClickCtl(PAGE_GENERAL, RB_INSERT), ClickCtl(PAGE_GENERAL, CB_CONFIRM_DEL), CloseWithOK()}));
    // Loads the file again, so GenOptions below holds what was saved and not what the page left in
    // memory.
    ReloadProfile();
    // RB_INSERT is stored as 2; the one click on CB_CONFIRM_DEL turned it from on to off.
    EXPECT_EQ(GenOptions.fNewAction, 2u);
    EXPECT_EQ(GenOptions.fConfirmDel, 0u);
}

TEST_F(NotebookTest, OkTellsWhenTheProfileCannotBeWritten) {
    LoadProfile([](HINI hini) { WritePlayer(hini, 1, {"A", "/opt/a", "", "*.MP3;"}); });
    // A file where the profile's folder should be: no one, not even root,
    // can write the profile there.
    std::string dir = std::filesystem::path(ProfilePath()).parent_path();
    // Done after LoadProfile, which makes the folder anew. The file then takes the folder's name,
    // so the path of the profile leads through something that is not a folder.
    std::filesystem::remove_all(dir);
    tdtest::WriteFile(dir, "in the way");
    ULONG ulResult = RunNotebook(
        Steps({TurnTo(PAGE_PLAYERS),
               {Do("type an extension", [] { WinSetWindowText(Ctl(PAGE_PLAYERS, EF_EXTENSION), "ogg"); })},
               ClickCtl(PAGE_PLAYERS, PB_EXT_ADD),
               CloseWithOK()}));
    // The notebook closes as after any OK; the message box is the one sign of the failure.
    EXPECT_EQ(ulResult, 0u);
    std::vector<MsgBoxSeen> boxes = MessageBoxesSeen();
    // One box for the whole save, however many keys could not be written. LoadProfile emptied the
    // record, so earlier tests do not count.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tunedeck: Error!");
    // rfind with position 0 looks at the start only, so this checks a prefix.
    EXPECT_EQ(boxes[0].text.rfind("The settings could not be saved", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("tunedeck"), std::string::npos) << "names the folder to check";
    // The added extension stays in memory despite the failed save. Nothing stands between the
    // second and third bars because the player has no parameters.
    EXPECT_EQ(DescribePlayers(), "A|/opt/a||*.MP3;*.OGG;\n");
    // Frees the name, so that the profile's folder can be made there again.
    std::filesystem::remove(dir);
}

// With an empty queue only ADD and Open can act: the others are disabled,
// and a click on them does nothing (a command from a button would reach the
// notebook and close it). The field's text is not kept from one opening to
// the next.
TEST_F(NotebookTest, SongListButtonsAreEnabledOnlyWhenTheyCanAct) {
    LoadProfile([](HINI) {});
    // Both openings run the same steps. The first one leaves text in the file name field, and the
    // second finds out whether it is gone.
    for (int opening = 0; opening < 2; ++opening) {
        std::vector<Step> steps = TurnTo(PAGE_SONGLISTS);
        for (ULONG id : aidSongListButtons) {
            const bool fCanAct = id == PB_SL_ADD || id == PB_SL_OPEN;
            const std::string what = "check " + std::to_string(id) + (fCanAct ? " is enabled" : " is disabled");
            steps.push_back(Do(what, [id, fCanAct] {
                // A BOOL may be any non-zero value, so it is turned into a bool before the
                // comparison.
                EXPECT_EQ(WinIsWindowEnabled(Ctl(PAGE_SONGLISTS, id)) != FALSE, fCanAct);
            }));
            // The enabled buttons are not clicked, since they would act and change what is checked
            // below.
            if (fCanAct) continue;
            std::vector<Step> click = ClickCtl(PAGE_SONGLISTS, id);
            steps.insert(steps.end(), click.begin(), click.end());
        }
        steps.push_back(Do("check the list", [] {
            EXPECT_TRUE(ListItems(Ctl(PAGE_SONGLISTS, LB_SL_FILES)).empty());
            // Read before the next line sets the text; in the second opening this is where a kept
            // name would show.
            EXPECT_EQ(Text(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME)), "");
            WinSetWindowText(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME), "/typed/list.m3u");
        }));
        std::vector<Step> close = CloseWithEscape();
        steps.insert(steps.end(), close.begin(), close.end());
        // DID_CANCEL shows that Escape closed the notebook. Had a click on a disabled button
        // closed it, RunNotebook would also report the steps that were left.
        EXPECT_EQ(RunNotebook(steps), static_cast<ULONG>(DID_CANCEL));
    }
}

// A click lands on the control under the pointer, also where a static text,
// a group box or a static bitmap lies over it; the field shows its text
// whole.
TEST_F(NotebookTest, ClicksPassStaticsToTheControlsUnderThem) {
    LoadProfile([](HINI) {});
    RunNotebook(Steps({TurnTo(PAGE_SONGLISTS),
                       {Do("click the middle of the list file field",
                           [] {
                               HWND hwndField = Ctl(PAGE_SONGLISTS, EF_SL_FILENAME);
                               SWP swp{};
                               WinQueryWindowPos(hwndField, &swp);
                               // The window position is relative to the page, so adding half the
                               // size gives the field's middle in page coordinates.
                               const LONG x = swp.x + swp.cx / 2, y = swp.y + swp.cy / 2;
                               // Sent to the page and not to the field, unlike in Click, so
                               // finding the control under the pointer is part of the test. If
                               // something else took the click, the next step would never become
                               // ready.
                               PlatTestMouseDown(Page(PAGE_SONGLISTS), 1, x, y);
                               PlatTestMouseUp(Page(PAGE_SONGLISTS), 1, x, y);
                           }),
                        When("the field has the focus",
                             [] { return WinQueryFocus(HWND_DESKTOP) == Ctl(PAGE_SONGLISTS, EF_SL_FILENAME); },
                             [] {})},
                       CloseWithEscape()}));
}

TEST_F(NotebookTest, SongListNameIsNotKept) {
    LoadProfile([](HINI) {});
    RunNotebook(Steps({TurnTo(PAGE_SONGLISTS),
                       {Do("type a list name",
                           [] {
                               HWND hwndField = Ctl(PAGE_SONGLISTS, EF_SL_FILENAME);
                               // The keys are sent one by one as a user types them, whereas the
                               // test of the buttons sets the text directly.
                               PlatTestFocus(hwndField);
                               for (char ch : std::string("party.lst")) {
                                   // Plain characters, with no virtual key. They are checked in a
                                   // step of their own, once the input has been handled.
                                   PlatTestKey(hwndField, 0, ch);
                               }
                           }),
                        Do("check it was typed",
                           [] { EXPECT_EQ(Text(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME)), "party.lst"); })},
                       CloseWithEscape()}));
    // Opened again without loading the profile, so a name kept in memory would still show.
    RunNotebook(
        Steps({TurnTo(PAGE_SONGLISTS),
               {Do("check the field", [] { EXPECT_EQ(Text(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME)), ""); })},
               CloseWithEscape()}));
}

}  // namespace
