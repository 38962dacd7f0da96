// The General page: the controls mirror GenOptions when the notebook opens
// and go back into it when the page is deactivated.
#include <gtest/gtest.h>

#include <optional>

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/test_support.h"

using namespace nbtest;

namespace {

// The position of each button is the fNewAction value it stands for, since the tests compare the
// index with the option: 0 is RB_NO_QUEUING, 1 RB_APPEND, 2 RB_INSERT. Reordering the array breaks
// that comparison.
const ULONG aidQueuing[] = {RB_NO_QUEUING, RB_APPEND, RB_INSERT};

// Keeps "no mixer" (a null pointer) apart from "an empty mixer" (""), which the tests below tell
// from each other. Building a std::string from the null pointer would be undefined, hence the
// check first.
std::optional<std::string> MixerExe() {
    if (!GenOptions.pszMixerExe) {
        return std::nullopt;
    }
    return std::string(GenOptions.pszMixerExe);
}

// SetUpTestSuite runs once before the first test of the suite, not before each one, so the options
// are not reset between tests: each test has to call LoadProfile itself before it opens the
// notebook.
class GeneralPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// The numbers are what is written to the profile, not what is expected back; the test works out
// the expected state of each control and option from them. Without a mixer the ExtMixer key is not
// written at all.
struct ShownCase {
    const char* name;
    ULONG fNewAction, fAutoPlay, fConfirmDel, fBMP_BG;
    std::optional<std::string> mixer;
};
// GoogleTest finds this overload through the namespace of ShownCase, so it has to stay beside the
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class GeneralPageShows : public ::testing::TestWithParam<ShownCase> {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// Opening shows the options as the rest of the program takes them (Auto Play
// is on when not 0, the other switches when exactly 1); leaving the page
// without a change stores them so.
TEST_P(GeneralPageShows, TheOptionsAndStoresThemUnchanged) {
    // The controls are checked while the notebook is open, then turning to the Players page
    // deactivates the General page and makes it store them. The options are compared after
    // RunNotebook returns, so they show the result of that store and not just what was loaded.
    const ShownCase& c = GetParam();
    LoadProfile([&](HINI hini) {
        WriteULong(hini, "Tunedeck", "NewAction", c.fNewAction);
        WriteULong(hini, "Tunedeck", "AutoPlay", c.fAutoPlay);
        WriteULong(hini, "Tunedeck", "ConfirmDel", c.fConfirmDel);
        WriteULong(hini, "Tunedeck", "BMP_BackGround", c.fBMP_BG);
        if (c.mixer) {
            PrfWriteProfileString(hini, "Tunedeck", "ExtMixer", c.mixer->c_str());
        }
    });
    RunNotebook(Steps({{Do("check the controls",
                           [&] {
                               // With a damaged value such as 7 no index matches, so the loop then
                               // demands that none of the three buttons is checked.
                               for (ULONG i = 0; i < std::size(aidQueuing); ++i) {
                                   EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, aidQueuing[i])), i == c.fNewAction)
                                       << aidQueuing[i];
                               }
                               // The cases with high bits tell a full 32-bit test from one on the
                               // low 16 bits: Auto Play at 0x10000 has to show on although its low
                               // half is 0, and Confirm Delete at 0x10001 has to show off although
                               // its low half is 1.
                               EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, CB_AUTOPLAY)), c.fAutoPlay != 0);
                               EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, CB_CONFIRM_DEL)), c.fConfirmDel == 1);
                               EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, CB_BMP_BG)), c.fBMP_BG == 1);
                               EXPECT_EQ(Text(Ctl(PAGE_GENERAL, EF_MIXER)), c.mixer.value_or(""));
                           })},
                       TurnTo(PAGE_PLAYERS),
                       CloseWithEscape()}));
    // Unlike the switches below, this option is expected back exactly as loaded: 7 stays 7,
    // because leaving the page with no queuing button checked must not make a choice for the user.
    EXPECT_EQ(GenOptions.fNewAction, c.fNewAction);
    // The switches come back as plain 0 or 1. A stored 2 becomes 1 for Auto Play, where anything
    // but 0 is on, and 0 for the other two, where just 1 is on.
    EXPECT_EQ(GenOptions.fAutoPlay, c.fAutoPlay != 0 ? 1u : 0u);
    EXPECT_EQ(GenOptions.fConfirmDel, c.fConfirmDel == 1 ? 1u : 0u);
    EXPECT_EQ(GenOptions.fBMP_BG, c.fBMP_BG == 1 ? 1u : 0u);
    // A profile without a mixer ends here as "" and not as a null pointer, since leaving the page
    // stores the text of the empty field.
    EXPECT_EQ(MixerExe(), c.mixer.value_or(""));
}

// 5 + 290 + 6 = 301 characters, so a field or buffer that stops at 255 would cut the path and fail
// the comparison of both the control's text and the stored option.
const std::string strLongMixer = "/opt/" + std::string(290, 'm') + "/mixer";

INSTANTIATE_TEST_SUITE_P(Cases, GeneralPageShows,
                         ::testing::Values(ShownCase{"Defaults", 0, 1, 1, 1, std::nullopt},
                                           ShownCase{"Append", 1, 0, 1, 0, "/usr/bin/aumix"},
                                           ShownCase{"InsertWithLongMixerPath", 2, 1, 0, 1, strLongMixer},
                                           // Only a hand-edited or damaged profile holds these.
                                           ShownCase{"DamagedValues", 7, 2, 0x10001, 1, std::nullopt},
                                           ShownCase{"HighBitsOnly", 1, 0x10000, 0x10000, 0x10000, std::nullopt},
                                           ShownCase{"TwoEverywhere", 2, 2, 2, 2, std::nullopt}),
                         [](const ::testing::TestParamInfo<ShownCase>& caseInfo) {
                             // The result becomes part of the test's name, so a case name may hold
                             // only letters, digits and underscores and must not occur twice in
                             // the suite.
                             return caseInfo.param.name;
                         });

// Starts from the defaults and changes each tested control except CB_BMP_BG, which serves as the
// one that has to keep its value. The options are looked at twice, before and after the page is
// left, to pin down the moment of the store.
TEST_F(GeneralPage, DeactivatingStoresTheControls) {
    LoadProfile([](HINI) {});
    RunNotebook(
        Steps({ClickCtl(PAGE_GENERAL, RB_INSERT),
               ClickCtl(PAGE_GENERAL, CB_AUTOPLAY),
               ClickCtl(PAGE_GENERAL, CB_CONFIRM_DEL),
               {Do("set the mixer", [] { WinSetWindowText(Ctl(PAGE_GENERAL, EF_MIXER), "/opt/mix/mixer"); }),
                Do("check the clicks",
                   [] {
                       EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, RB_INSERT)));
                       EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, RB_NO_QUEUING)));
                       EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, CB_AUTOPLAY)));
                       EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, CB_CONFIRM_DEL)));
                       EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, CB_BMP_BG)));
                   }),
                Do("check nothing is stored before the page is left",
                   [] {
                       // The controls already show the new state here, while the options must
                       // still hold the defaults: 0, 1 and no mixer. A page that stored on each
                       // click would fail at this step.
                       EXPECT_EQ(GenOptions.fNewAction, 0u);
                       EXPECT_EQ(GenOptions.fAutoPlay, 1u);
                       EXPECT_EQ(MixerExe(), std::nullopt);
                   })},
               TurnTo(PAGE_SONGLISTS),
               {Do("check the options",
                   [] {
                       // Turning to the Song Lists page has just deactivated the General page, so
                       // the options now have to match the controls: RB_INSERT is index 2 and the
                       // two clicked check boxes went from 1 to 0.
                       EXPECT_EQ(GenOptions.fNewAction, 2u);
                       EXPECT_EQ(GenOptions.fAutoPlay, 0u);
                       EXPECT_EQ(GenOptions.fConfirmDel, 0u);
                       EXPECT_EQ(GenOptions.fBMP_BG, 1u);
                       EXPECT_EQ(MixerExe(), "/opt/mix/mixer");
                   })},
               CloseWithEscape()}));
}

// Keep the Queue is on in a fresh profile, and a click that turns it off
// reaches the profile with OK; a damaged value keeps the queue.
TEST_F(GeneralPage, KeepTheQueueIsStoredInTheProfile) {
    LoadProfile([](HINI) {});
    EXPECT_EQ(GenOptions.fKeepQueue, 1u);
    RunNotebook(Steps({{Do("check it is on",
                           [] { EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, CB_KEEP_QUEUE))); })},
                       ClickCtl(PAGE_GENERAL, CB_KEEP_QUEUE),
                       CloseWithOK()}));
    EXPECT_EQ(GenOptions.fKeepQueue, 0u);
    // Reads the options afresh from the profile. Without this the next check would pass on the
    // value still in memory, even if OK had written nothing.
    ReloadProfile();
    EXPECT_EQ(GenOptions.fKeepQueue, 0u) << "kept in the profile";
    EXPECT_FALSE(KeepQueueOn());

    // 7 is neither 0 nor 1. Here it has to count as on, the opposite of Song Notifications in the
    // next test, so the two switches can't share one rule for damaged values.
    LoadProfile([](HINI hini) { WriteULong(hini, "Tunedeck", "KeepQueue", 7); });
    EXPECT_TRUE(KeepQueueOn());
    RunNotebook(Steps({{Do("check it shows on",
                           [] { EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, CB_KEEP_QUEUE))); })},
                       CloseWithEscape()}));
}

// Song Notifications is off in a fresh profile and after a damaged value;
// a click that turns it on reaches the profile with OK.
TEST_F(GeneralPage, SongNotificationsAreStoredInTheProfile) {
    LoadProfile([](HINI) {});
    EXPECT_FALSE(NotifyOn());
    RunNotebook(Steps({{Do("check it is off", [] { EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, CB_NOTIFY))); })},
                       ClickCtl(PAGE_GENERAL, CB_NOTIFY),
                       CloseWithOK()}));
    EXPECT_EQ(GenOptions.fNotify, 1u);
    ReloadProfile();
    EXPECT_EQ(GenOptions.fNotify, 1u) << "kept in the profile";
    EXPECT_TRUE(NotifyOn());

    // The same damaged value as in the test above, but here it must read as off, both through
    // NotifyOn and in the check box.
    LoadProfile([](HINI hini) { WriteULong(hini, "Tunedeck", "Notify", 7); });
    EXPECT_FALSE(NotifyOn());
    RunNotebook(
        Steps({{Do("check it shows off", [] { EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, CB_NOTIFY))); })},
               CloseWithEscape()}));
}

// One case runs through three stages: the values in the profile, the state the page shows before
// any click, and the options after the clicks and OK. An empty list of clicks means the page is
// confirmed just as it opened.
struct ModeCase {
    const char* name;
    std::optional<ULONG> shuffle, repeat, keepPlayed;  // in the profile; none: absent
    std::vector<ULONG> clicks;
    bool shownShuffle;
    ULONG shownRepeat;
    bool shownKeepPlayed;
    ULONG storedShuffle, storedRepeat, storedKeepPlayed;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class GeneralPageModes : public ::testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// As with the queuing buttons, the index is compared with the option's value, so the order here
// has to follow the values of REPEAT_OFF, REPEAT_ALL and REPEAT_ONE.
const ULONG aidRepeat[] = {RB_REPEAT_OFF, RB_REPEAT_ALL, RB_REPEAT_ONE};

// The playing modes show as the controller takes them, and what the page
// shows at OK is in force and kept in the profile. A repeat button leaves
// the queuing buttons alone.
TEST_P(GeneralPageModes, ShowAndAreStoredAtOK) {
    const ModeCase& c = GetParam();
    LoadProfile([&](HINI hini) {
        // Makes RB_APPEND the checked queuing button instead of the default, so that the later
        // check notices if a click in the repeat group clears it or moves the choice.
        WriteULong(hini, "Tunedeck", "NewAction", 1);
        // An absent key and a stored 0 are different starting points: the fresh-profile case
        // leaves the three keys out, so the program's own defaults are what shows.
        if (c.shuffle) WriteULong(hini, "Tunedeck", "Shuffle", *c.shuffle);
        if (c.repeat) WriteULong(hini, "Tunedeck", "Repeat", *c.repeat);
        if (c.keepPlayed) WriteULong(hini, "Tunedeck", "KeepPlayed", *c.keepPlayed);
    });
    std::vector<Step> clicks;
    // ClickCtl yields several steps for one click, and these are joined into a single list, in the
    // order of the case, which Steps then places between the two checks.
    for (ULONG id : c.clicks) {
        for (Step& step : ClickCtl(PAGE_GENERAL, id)) clicks.push_back(std::move(step));
    }
    RunNotebook(Steps({{Do("check the modes shown",
                           [&] {
                               EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, CB_SHUFFLE)), c.shownShuffle);
                               EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, CB_KEEP_PLAYED)), c.shownKeepPlayed);
                               for (ULONG i = 0; i < std::size(aidRepeat); ++i) {
                                   EXPECT_EQ(IsChecked(Ctl(PAGE_GENERAL, aidRepeat[i])), i == c.shownRepeat)
                                       << aidRepeat[i];
                               }
                           })},
                       clicks,
                       {Do("check the queuing buttons",
                           [] {
                               EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, RB_APPEND)));
                               EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, RB_NO_QUEUING)));
                               EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, RB_INSERT)));
                           })},
                       CloseWithOK()}));
    EXPECT_EQ(GenOptions.fShuffle, c.storedShuffle);
    EXPECT_EQ(GenOptions.ulRepeat, c.storedRepeat);
    EXPECT_EQ(GenOptions.fKeepPlayed, c.storedKeepPlayed);
    EXPECT_EQ(GenOptions.fNewAction, 1u);
    // The options are compared once as OK left them in memory and once more after a reload. For
    // "RepeatOneChosen" both have to give shuffle 1, REPEAT_ONE and keep played 0, though the page
    // opened with REPEAT_ALL.
    ReloadProfile();
    EXPECT_EQ(GenOptions.fShuffle, c.storedShuffle) << "kept in the profile";
    EXPECT_EQ(GenOptions.ulRepeat, c.storedRepeat) << "kept in the profile";
    EXPECT_EQ(GenOptions.fKeepPlayed, c.storedKeepPlayed) << "kept in the profile";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralPageModes,
    ::testing::Values(
        ModeCase{"FreshProfileTurnedOn", std::nullopt, std::nullopt, std::nullopt,
                 {CB_SHUFFLE, RB_REPEAT_ALL, CB_KEEP_PLAYED}, false, REPEAT_OFF, false, 1, REPEAT_ALL, 1},
        ModeCase{"AllOnTurnedOff", 1, REPEAT_ONE, 1, {CB_SHUFFLE, RB_REPEAT_OFF, CB_KEEP_PLAYED}, true, REPEAT_ONE,
                 true, 0, REPEAT_OFF, 0},
        ModeCase{"RepeatAllUnchanged", 0, REPEAT_ALL, 0, {}, false, REPEAT_ALL, false, 0, REPEAT_ALL, 0},
        ModeCase{"RepeatOneChosen", 1, REPEAT_ALL, 0, {RB_REPEAT_ONE}, true, REPEAT_ALL, false, 1, REPEAT_ONE, 0},
        // Only a hand-edited or damaged profile holds these: shown and kept
        // as the controller takes them, off.
        ModeCase{"DamagedValues", 7, 5, 0x10001, {}, false, REPEAT_OFF, false, 0, REPEAT_OFF, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& caseInfo) { return caseInfo.param.name; });

// A mode changed while the notebook is open (from the keyboard or the remote
// control) shows when the page is turned to again, and is not undone by the
// page's stale controls.
TEST_F(GeneralPage, ModesChangedMeanwhileShowWhenThePageIsActivated) {
    LoadProfile([](HINI) {});
    RunNotebook(Steps({TurnTo(PAGE_PLAYERS),
                       {Do("change the modes",
                           [] {
                               // Changes the options behind the page's back while another page
                               // shows. The General page's controls still hold the old state,
                               // shuffle and repeat off, until it is activated again.
                               GenOptions.fShuffle = 1;
                               GenOptions.ulRepeat = REPEAT_ONE;
                           })},
                       TurnTo(PAGE_GENERAL),
                       {Do("check the modes shown",
                           [] {
                               EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, CB_SHUFFLE)));
                               EXPECT_TRUE(IsChecked(Ctl(PAGE_GENERAL, RB_REPEAT_ONE)));
                               EXPECT_FALSE(IsChecked(Ctl(PAGE_GENERAL, RB_REPEAT_OFF)));
                           })},
                       TurnTo(PAGE_SONGLISTS),
                       CloseWithEscape()}));
    // Turning to the Song Lists page stored the General page's controls once more. Had they not
    // been refreshed on activation, that store would have put shuffle and repeat back to off.
    EXPECT_EQ(GenOptions.fShuffle, 1u);
    EXPECT_EQ(GenOptions.ulRepeat, static_cast<ULONG>(REPEAT_ONE));
}

// Closing the notebook deactivates the page that shows, so that edits on
// it stay in memory however it closes.
TEST_F(GeneralPage, ClosingWhileOnThePageStoresTheControls) {
    const std::pair<const char*, std::vector<Step>> aClosings[] = {
        {"Escape", CloseWithEscape()},
        {"system menu Close", {Do("close", [] { WinPostMsg(Notebook(), WM_CLOSE, nullptr, nullptr); })}},
    };
    for (const auto& [pszHow, close] : aClosings) {
        SCOPED_TRACE(pszHow);
        // Reloading for each way of closing keeps the rounds apart. The first leaves BMP_BG at 1,
        // and if the second began from there, its click would turn the box off and the check for 1
        // would fail.
        LoadProfile([](HINI hini) { WriteULong(hini, "Tunedeck", "BMP_BackGround", 0); });
        // Both ways of closing count as a cancel and return DID_CANCEL, yet the three edits have
        // to be in the options afterwards.
        EXPECT_EQ(RunNotebook(Steps({ClickCtl(PAGE_GENERAL, CB_BMP_BG),
                                     ClickCtl(PAGE_GENERAL, RB_INSERT),
                                     {Do("set the mixer",
                                         [] { WinSetWindowText(Ctl(PAGE_GENERAL, EF_MIXER), "/opt/mix/mixer"); })},
                                     close})),
                  static_cast<ULONG>(DID_CANCEL));
        EXPECT_EQ(GenOptions.fBMP_BG, 1u);
        EXPECT_EQ(GenOptions.fNewAction, 2u);
        EXPECT_EQ(MixerExe(), "/opt/mix/mixer");
    }
}

// With a chosen file, expectMixer is relative to the scratch directory and has to be set, because
// the test dereferences it. For a cancelled dialog it is compared as it stands.
struct FindCase {
    const char* name;
    std::optional<std::string> mixer;        // in the profile
    std::vector<std::string> chosen;         // in the scratch directory; none: cancelled
    std::optional<std::string> expectMixer;  // a path in the scratch directory when chosen
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class GeneralPageFind : public ::testing::TestWithParam<FindCase> {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// Find puts the chosen program into the field and the options at once; a
// cancelled Find changes neither.
TEST_P(GeneralPageFind, SetsTheMixerAtOnce) {
    const FindCase& c = GetParam();
    LoadProfile([&](HINI hini) {
        if (c.mixer) {
            PrfWriteProfileString(hini, "Tunedeck", "ExtMixer", c.mixer->c_str());
        }
    });
    RunNotebook(Steps({{Do("queue the answer",
                           [&] {
                               // The answer has to be queued before the click that opens the
                               // dialog. An empty list of paths stands for a dialog the user
                               // cancels.
                               std::vector<std::string> paths;
                               for (const std::string& program : c.chosen)
                                   paths.push_back(MakeProgram(program));
                               QueueFileAnswer(paths);
                           })},
                       ClickCtl(PAGE_GENERAL, PB_MIXER_FIND),
                       WaitForFileDialogs(),
                       {Do("check the mixer",
                           [&] {
                               std::optional<std::string> expect = c.expectMixer;
                               if (!c.chosen.empty()) expect = tdtest::Scratch(*expect);
                               // Checked while the General page is still active, so the value
                               // can't come from the store on leaving the page. A cancel without a
                               // mixer must therefore still give a null pointer and not "".
                               EXPECT_EQ(MixerExe(), expect);
                               EXPECT_EQ(Text(Ctl(PAGE_GENERAL, EF_MIXER)), expect.value_or(""));
                           })},
                       CloseWithEscape()}));
    // An assertion that stops the test, since the lines below index the first entry and there is
    // none if no dialog was opened.
    ASSERT_EQ(FileDialogsSeen().size(), 1u);
    EXPECT_EQ(FileDialogsSeen()[0].title, "Select the Mixers EXE file");
    EXPECT_EQ(FileDialogsSeen()[0].initial, "*.EXE");
    EXPECT_EQ(FileDialogsSeen()[0].fl, FDS_OPEN_DIALOG | FDS_CENTER);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralPageFind,
    ::testing::Values(FindCase{"CancelledWithoutMixer", std::nullopt, {}, std::nullopt},
                      FindCase{"CancelledWithMixer", "/usr/bin/aumix", {}, "/usr/bin/aumix"},
                      FindCase{"Chosen", "/usr/bin/aumix", {"mix/mixer"}, "mix/mixer"}),
    [](const ::testing::TestParamInfo<FindCase>& caseInfo) { return caseInfo.param.name; });

TEST_F(GeneralPage, ClearedMixerIsSavedEmptyAndLoadsAsNone) {
    LoadProfile([](HINI hini) { PrfWriteProfileString(hini, "Tunedeck", "ExtMixer", "/usr/bin/aumix"); });
    ULONG ulResult = RunNotebook(Steps(
        {{Do("clear the mixer", [] { WinSetWindowText(Ctl(PAGE_GENERAL, EF_MIXER), ""); })}, CloseWithOK()}));
    EXPECT_EQ(ulResult, 0u);
    EXPECT_EQ(MixerExe(), "");
    ULONG cb = 0;
    // The key has to exist with an empty value, not be removed. The size counts the terminating
    // zero, so an empty string gives 1.
    EXPECT_TRUE(PrfQueryProfileSize(hINIFile, "Tunedeck", "ExtMixer", &cb));
    EXPECT_EQ(cb, 1u);
    // The same setting is "" before the reload and none after it: loading turns an empty entry
    // into a null pointer.
    ReloadProfile();
    EXPECT_EQ(MixerExe(), std::nullopt);
}

// Under the toolkit's own light theme the discs and boxes are as legible as
// under a dark one.
TEST_F(GeneralPage, RadioButtonsAndCheckBoxesAreLegible) {
    // Gives the page a chosen radio button beside unchosen ones, and a cleared check box beside a
    // checked one, so that both states of each kind are there to be examined.
    LoadProfile([](HINI hini) {
        WriteULong(hini, "Tunedeck", "NewAction", 1);
        WriteULong(hini, "Tunedeck", "AutoPlay", 0);
        WriteULong(hini, "Tunedeck", "ConfirmDel", 1);
    });
    RunNotebook(Steps({TurnTo(PAGE_GENERAL), ExpectLegibleIndicators(), CloseWithEscape()}));
}

}  // namespace
