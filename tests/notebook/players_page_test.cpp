// The Players page: players and their extensions as the user edits them,
// checked against the records the launcher reads and the lists the page
// shows.
#include <gtest/gtest.h>

#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/test_support.h"

using namespace nbtest;

namespace {

// The id and the text are captured by value because the step runs later, long after this function
// has returned. Ctl() is called inside the step for the same reason: the control is looked up when
// the step runs, not while the list of steps is being put together.
std::vector<Step> SetText(ULONG id, std::string text) {
    return {Do("set the text of " + std::to_string(id) + " to \"" + text + "\"",
               [id, text] { WinSetWindowText(Ctl(PAGE_PLAYERS, id), text.c_str()); })};
}

// The text goes in first because the click on the add button takes what the field holds at that
// moment. The extension goes to the player selected in LB_PLAYERS, so a case that means another
// player puts Select() before this. When a player already holds the extension a warning opens, and
// the case must follow with AnswerWarning().
std::vector<Step> AddExtension(std::string typed) {
    return Steps({SetText(EF_EXTENSION, typed), ClickCtl(PAGE_PLAYERS, PB_EXT_ADD)});
}

// The index counts from 0, while the profile numbers players from 1, so item 1 of LB_PLAYERS is
// the second player written. The page opens with the first player current, which is why cases
// about that player select nothing.
std::vector<Step> Select(ULONG idList, LONG index) {
    return {Do("select item " + std::to_string(index) + " of " + std::to_string(idList), [idList, index] {
        WinSendMsg(Ctl(PAGE_PLAYERS, idList), LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)),
                   MPFROMSHORT(TRUE));
    })};
}

// Names a program to choose in the file dialog that idButton opens (none:
// cancel it); fShows false when no dialog should show.
std::vector<Step> ChooseFile(ULONG idButton, std::vector<std::string> programs, bool fShows = true) {
    // The answer has to be in the queue before the click, since the dialog takes it when it opens.
    // With fShows false there is no wait for a dialog, and the answer stays in the queue, where
    // the case has to count it in cUnusedAnswers.
    return Steps({{Do("queue a file answer",
                      [programs] {
                          // An empty list of programs gives an empty list of paths, and that is
                          // what stands for Cancel. The programs are made when the step runs, just
                          // before their paths are queued.
                          std::vector<std::string> paths;
                          for (const std::string& program : programs) paths.push_back(MakeProgram(program));
                          QueueFileAnswer(paths);
                      })},
                  ClickCtl(PAGE_PLAYERS, idButton),
                  fShows ? WaitForFileDialogs() : std::vector<Step>{}});
}

// Gives the directory part of an expected record. A program chosen as "c/C" becomes a player named
// C whose path is ScratchPath("c").
std::string ScratchPath(const std::string& name) { return tdtest::Scratch(name); }

// Sends the characters as single keys instead of setting the whole text, so the field meets them
// as it would from a keyboard and can refuse the one that goes past its limit. The field is
// emptied first, so the result doesn't depend on the parameters shown before. The focus stays in
// the field, and the record isn't changed until FocusExtensionField() moves it away.
std::vector<Step> TypeParams(std::string typed) {
    return {Do("type \"" + typed + "\" into the parameters", [typed] {
        HWND hwndField = Ctl(PAGE_PLAYERS, EF_PARAMETERS);
        WinSetWindowText(hwndField, "");
        PlatTestFocus(hwndField);
        for (char ch : typed) {
            PlatTestKey(hwndField, 0, ch);
        }
    })};
}

// Used to take the focus from the parameters field, which is the moment the typed parameters reach
// the player's record.
std::vector<Step> FocusExtensionField() {
    return {Do("focus the extension field", [] { PlatTestFocus(Ctl(PAGE_PLAYERS, EF_EXTENSION)); })};
}

// Puts expectations between two edits, while the controls still exist. A failing ASSERT inside the
// function leaves that function only, so the steps after it still run.
std::vector<Step> Check(std::string what, std::function<void()> check) {
    return {Do("check " + what, check)};
}

// One row of the table: the profile to start from, the edits, and what must hold after them. The
// name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct PlayersCase {
    const char* name;
    std::vector<PlayerDef> players;
    std::vector<Step> steps;
    // One line for each player, as name|directory|parameters|extensions. Empty parameters leave
    // two bars side by side, as in "A|/opt/a||*.MP3;".
    std::string expectPlayers;             // DescribePlayers() when the page closes
    std::vector<std::string> expectShown;  // the extension list then
    // Zero means that each queued answer must have been taken. Only ChangeThenChange sets it,
    // because its second answer is meant to be left over.
    size_t cUnusedAnswers = 0;             // file answers no dialog took
};
// GoogleTest finds this by argument type and prints the case's name in a failure, instead of the
// bytes of the struct.
void PrintTo(const PlayersCase& c, std::ostream* os) { *os << c.name; }

const std::string strMp3Only = "A|/opt/a||*.MP3;\n";

// The rows cover adding, removing and taking over extensions, then removing, changing and creating
// players, then the parameters. Each row starts from its own profile, so their order doesn't
// matter.
std::vector<PlayersCase> Cases() {
    // The four fields are name, directory, parameters and extensions. In the extensions, a
    // semicolon ends each item, the last one too. Rows that need a last item without its semicolon
    // write their player out in full.
    const PlayerDef a{"A", "/opt/a", "", ""};
    const PlayerDef aMp3{"A", "/opt/a", "", "*.MP3;"};
    const PlayerDef aMp3Wav{"A", "/opt/a", "", "*.MP3;*.WAV;"};
    // B has parameters and A has none, so a mix-up of the two players shows in the records.
    const PlayerDef b{"B", "/opt/b", "-q", ""};
    // Typed extensions are put in upper case and get "*." in front, unless they start with a star:
    // "mp3" gives "*.MP3", "*mod" gives "*MOD". Of "abcdefghijkl" nine characters remain. A typed
    // extension also counts as held when it is only part of an item: "*.mp" matches A's "*.MP3;",
    // and Continue cuts that whole item, so A keeps "*.WAV;" and not a stray "3;". Remove works on
    // whole items too: taking "*.MPEG3;" out leaves "*.MPEG;" untouched.
    return {
        {"AddPlainExtension",
         {a},
         Steps({AddExtension("mp3"),
                Check("the field is emptied", [] { EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_EXTENSION)), ""); })}),
         strMp3Only,
         {"*.MP3"}},
        {"AddStarredExtension", {a}, AddExtension("*mod"), "A|/opt/a||*MOD;\n", {"*MOD"}},
        {"AddTakesNineCharacters",
         {a},
         AddExtension("abcdefghijkl"),
         "A|/opt/a||*.ABCDEFGHI;\n",
         {"*.ABCDEFGHI"}},
        {"AddEmptyDoesNothing", {aMp3}, AddExtension(""), strMp3Only, {"*.MP3"}},
        {"AddHeldByOtherCancelled",
         {aMp3, b},
         Steps({Select(LB_PLAYERS, 1), AddExtension("mp3"), AnswerWarning("A", PB_WARN_CANCEL),
                Check("the typed text stays",
                      [] { EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_EXTENSION)), "mp3"); })}),
         "A|/opt/a||*.MP3;\nB|/opt/b|-q|\n",
         {}},
        {"AddHeldByOtherContinued",
         {aMp3, b},
         Steps({Select(LB_PLAYERS, 1), AddExtension("mp3"), AnswerWarning("A", PB_WARN_CONTINUE)}),
         "A|/opt/a||\nB|/opt/b|-q|*.MP3;\n",
         {"*.MP3"}},
        {"AddHeldByCurrentEndsOnceAtTheEnd",
         {aMp3Wav},
         Steps({AddExtension("mp3"), AnswerWarning("A", PB_WARN_CONTINUE)}),
         "A|/opt/a||*.WAV;*.MP3;\n",
         {"*.WAV", "*.MP3"}},
        {"AddPartOfAnItemCutsThatItem",
         {aMp3Wav, b},
         Steps({Select(LB_PLAYERS, 1), AddExtension("*.mp"), AnswerWarning("A", PB_WARN_CONTINUE)}),
         "A|/opt/a||*.WAV;\nB|/opt/b|-q|*.MP;\n",
         {"*.MP"}},
        {"ContinueCutsAnItemWithoutItsSemicolon",
         {{"A", "/opt/a", "", "*.WAV;*.MP3"}, b},
         Steps({Select(LB_PLAYERS, 1), AddExtension("mp3"), AnswerWarning("A", PB_WARN_CONTINUE)}),
         "A|/opt/a||*.WAV;\nB|/opt/b|-q|*.MP3;\n",
         {"*.MP3"}},
        {"RemoveLongItem",
         {{"A", "/opt/a", "", "*.WAV;*.MPEG3;"}},
         Steps({Select(LB_EXTENSIONS, 1), ClickCtl(PAGE_PLAYERS, PB_EXT_REMOVE)}),
         "A|/opt/a||*.WAV;\n",
         {"*.WAV"}},
        {"RemoveCutsTheWholeItemOnly",
         {{"A", "/opt/a", "", "*.MPEG;*.MPEG3;"}},
         Steps({Select(LB_EXTENSIONS, 1), ClickCtl(PAGE_PLAYERS, PB_EXT_REMOVE)}),
         "A|/opt/a||*.MPEG;\n",
         {"*.MPEG"}},
        {"RemoveItemWithoutItsSemicolon",
         {{"A", "/opt/a", "", "*.WAV;*.MP3"}},
         Steps({Select(LB_EXTENSIONS, 1), ClickCtl(PAGE_PLAYERS, PB_EXT_REMOVE)}),
         "A|/opt/a||*.WAV;\n",
         {"*.WAV"}},
        {"RemoveWithoutSelectionDoesNothing",
         {aMp3Wav},
         ClickCtl(PAGE_PLAYERS, PB_EXT_REMOVE),
         "A|/opt/a||*.MP3;*.WAV;\n",
         {"*.MP3", "*.WAV"}},
        {"RemoveOnlyPlayerLeavesNothingCurrent",
         {aMp3},
         Steps({ClickCtl(PAGE_PLAYERS, PB_PLAYER_REMOVE), AddExtension("wav"),
                ClickCtl(PAGE_PLAYERS, PB_EXT_REMOVE), TypeParams("-x"), FocusExtensionField()}),
         "",
         {}},
        {"RemoveCurrentPlayerMakesTheFirstCurrent",
         {aMp3, b},
         Steps({Select(LB_PLAYERS, 1), ClickCtl(PAGE_PLAYERS, PB_PLAYER_REMOVE), AddExtension("ogg")}),
         "A|/opt/a||*.MP3;*.OGG;\n",
         {"*.MP3", "*.OGG"}},
        {"ChangeThenChange",
         {aMp3, b},
         Steps({ChooseFile(PB_PLAYER_CHANGE, {"c/C"}), ChooseFile(PB_PLAYER_CHANGE, {"d/D"}, false),
                Check("only the first Change asked for a file",
                      [] {
                          // Two answers were queued and one dialog took the first, so one dialog
                          // has been seen and one answer is left. The final count in the test,
                          // cUnusedAnswers = 1, checks the same leftover after the page has
                          // closed.
                          EXPECT_EQ(FileDialogsSeen().size(), 1u);
                          EXPECT_EQ(FileAnswersLeft(), 1u);
                      }),
                AddExtension("ogg")}),
         "C|" + ScratchPath("c") + "||*.MP3;*.OGG;\nB|/opt/b|-q|\n",
         {"*.MP3", "*.OGG"},
         1},
        {"NewAppendsAndMakesCurrent",
         {aMp3},
         Steps({ChooseFile(PB_PLAYER_NEW, {"bin/player2"}),
                Check("the file dialog",
                      [] {
                          // Stops this check when no dialog was recorded, since the lines below
                          // read element 0.
                          ASSERT_EQ(FileDialogsSeen().size(), 1u);
                          EXPECT_EQ(FileDialogsSeen()[0].title, "Select the players EXE file");
                          EXPECT_EQ(FileDialogsSeen()[0].initial, "*.EXE");
                          // The flags are compared whole, so a dialog that also allowed several
                          // files would fail here.
                          EXPECT_EQ(FileDialogsSeen()[0].fl, FDS_OPEN_DIALOG | FDS_CENTER);
                          // The new player is appended as item 1, after A at item 0, and becomes
                          // the current one. The extension added next must therefore land in
                          // player2's record and not in A's.
                          EXPECT_EQ(Selection(Ctl(PAGE_PLAYERS, LB_PLAYERS)), 1);
                          EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_PARAMETERS)), "");
                      }),
                AddExtension("flac")}),
         "A|/opt/a||*.MP3;\nplayer2|" + ScratchPath("bin") + "||*.FLAC;\n",
         {"*.FLAC"}},
        {"NewCancelled", {aMp3}, ChooseFile(PB_PLAYER_NEW, {}), strMp3Only, {"*.MP3"}},
        {"ParamsReachTheRecordWhenTheFieldLosesFocus",
         {aMp3, b},
         Steps({TypeParams(std::string(35, 'p')),
                Check("the record before the focus leaves", [] { EXPECT_STREQ(PlayersInfo->szParams, ""); }),
                FocusExtensionField()}),
         "A|/opt/a|" + std::string(35, 'p') + "|*.MP3;\nB|/opt/b|-q|\n",
         {"*.MP3"}},
        {"SelectingShowsThePlayer",
         {aMp3, {"B", "/opt/b", "-q", "*.OGG;*.WAV;"}},
         Steps({Select(LB_PLAYERS, 1),
                Check("the parameters", [] { EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_PARAMETERS)), "-q"); })}),
         "A|/opt/a||*.MP3;\nB|/opt/b|-q|*.OGG;*.WAV;\n",
         {"*.OGG", "*.WAV"}},
    };
}

class PlayersPage : public ::testing::TestWithParam<PlayersCase> {
protected:
    // Runs once before the first test of the suite, because the window system has to be up before
    // a notebook can open.
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// Each row goes the same way: write the players to a profile and load it, run the row's steps on
// the page, compare records and lists, close, then count the file answers left over.
TEST_P(PlayersPage, EditsTheRecords) {
    const PlayersCase& c = GetParam();
    LoadProfile([&](HINI hini) {
        for (size_t i = 0; i < c.players.size(); ++i) {
            // Players are numbered from 1 in the profile, so element 0 of the row is written as
            // player 1.
            WritePlayer(hini, static_cast<int>(i) + 1, c.players[i]);
        }
    });
    // The comparison is a step of its own before the close, because the list boxes can only be
    // read while the page exists. It also shows that the edits are in the records before the
    // notebook is closed.
    std::vector<Step> steps =
        Steps({TurnTo(PAGE_PLAYERS), c.steps,
               Check("the page against the records",
                     [&] {
                         EXPECT_EQ(DescribePlayers(), c.expectPlayers);
                         // The player list is compared with the names in the records, not with a
                         // list in the row. A player added, changed or removed in only one of the
                         // two places fails here.
                         EXPECT_EQ(ListItems(Ctl(PAGE_PLAYERS, LB_PLAYERS)), PlayerNames());
                         EXPECT_EQ(ListItems(Ctl(PAGE_PLAYERS, LB_EXTENSIONS)), c.expectShown);
                     }),
               CloseWithEscape()});
    RunNotebook(steps);
    // Checked after the run, so that an answer queued for a dialog that never opened fails the
    // row, even when the records happen to match.
    EXPECT_EQ(FileAnswersLeft(), c.cUnusedAnswers);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayersPage, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PlayersCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

class PlayersLimit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
};

// 255 bytes of parameters are kept whole, from the profile, on the page and
// back into the profile; what is longer is refused with a message, never
// cut.
TEST_F(PlayersLimit, ParamsOf255BytesAreKeptAndLongerOnesRefusedWithAMessage) {
    // Exactly at the limit, so it must survive whole. The letters a, b and c tell the three texts
    // apart: a is kept from the profile, b is refused there, c is typed on the page.
    const std::string longest(PLAYER_PARAMS_MAX, 'a');
    const std::string typed(PLAYER_PARAMS_MAX, 'c');
    LoadProfile([&](HINI hini) {
        WritePlayer(hini, 1, {"A", "/opt/a", longest, "*.MP3;"});
        // One byte over the limit: 256 where 255 fit. The record expected below has no parameters
        // at all for B, not the first 255 bytes, while its path and extensions are loaded as
        // usual.
        WritePlayer(hini, 2, {"B", "/opt/b", std::string(PLAYER_PARAMS_MAX + 1, 'b'), "*.OGG;"});
    });
    EXPECT_EQ(DescribePlayers(), "A|/opt/a|" + longest + "|*.MP3;\nB|/opt/b||*.OGG;\n");
    // The message box appears with this call, and it is the first one recorded. The second call
    // below must add none.
    ReportProfileProblem(NULLHANDLE);
    std::vector<MsgBoxSeen> boxes = MessageBoxesSeen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tunedeck: Warning!");
    // The text names the profile and, below it, the player with its key in the profile, so the
    // user can find the entry. A has exactly 255 bytes and must not be named.
    EXPECT_NE(boxes[0].text.find("longer than 255 bytes:\n" + ProfilePath() + "\nB (Prog2)\n"),
              std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("A (Prog1)"), std::string::npos) << boxes[0].text;
    ReportProfileProblem(NULLHANDLE);
    EXPECT_EQ(MessageBoxesSeen().size(), 1u) << "said once";

    // B's field starts empty and gets 256 keys, 255 of them kept and the last refused. The wait is
    // for two boxes because the one from the profile is still in the record of boxes seen. The
    // focus then leaves the field, which puts the 255 bytes into B's record, and OK closes the
    // notebook.
    RunNotebook(Steps({TurnTo(PAGE_PLAYERS),
                       Check("the field shows the longest whole",
                             [&] { EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_PARAMETERS)), longest); }),
                       Select(LB_PLAYERS, 1),
                       TypeParams(typed + "c"),
                       {When(
                           "the refusal shows", [] { return MessageBoxesSeen().size() == 2; }, [] {})},
                       FocusExtensionField(),
                       Check("what is kept",
                             [&] {
                                 EXPECT_EQ(Text(Ctl(PAGE_PLAYERS, EF_PARAMETERS)), typed);
                                 EXPECT_EQ(DescribePlayers(), "A|/opt/a|" + longest + "|*.MP3;\nB|/opt/b|" +
                                                                  typed + "|*.OGG;\n");
                             }),
                       CloseWithOK()}));
    // The boxes add up over the whole test: element 0 is the one about the profile, element 1 the
    // refusal while typing.
    boxes = MessageBoxesSeen();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Tunedeck: Error!");
    // rfind() with position 0 can only match at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(
        boxes[1].text.rfind("A player's parameters can be at most 255 bytes, so what would have made them "
                            "longer was not taken.",
                            0),
        0u)
        << boxes[1].text;
    // Reads the records again from the profile, so the comparison below is with what was stored
    // and not with what the page left in memory.
    ReloadProfile();
    EXPECT_EQ(DescribePlayers(), "A|/opt/a|" + longest + "|*.MP3;\nB|/opt/b|" + typed + "|*.OGG;\n");
}

TEST_F(PlayersLimit, NewRefusesAHundredthPlayer) {
    LoadProfile([](HINI hini) {
        // Fills the profile right up to the limit, with numbers from 1 to MAX_PLAYERS inclusive,
        // so that one more player is one too many.
        for (int n = 1; n <= MAX_PLAYERS; ++n) {
            WritePlayer(hini, n, {"P" + std::to_string(n), "/opt", "", ""});
        }
    });
    // Makes sure all of them were loaded. With fewer, New would have room and the test would say
    // nothing about the limit.
    ASSERT_EQ(PlayerNames().size(), static_cast<size_t>(MAX_PLAYERS));
    // No file answer is queued, because the refusal has to come before any file dialog opens. The
    // wait needs just one box, since this profile gives no message of its own.
    RunNotebook(Steps({TurnTo(PAGE_PLAYERS),
                       ClickCtl(PAGE_PLAYERS, PB_PLAYER_NEW),
                       {When(
                           "the refusal shows", [] { return !MessageBoxesSeen().empty(); }, [] {})},
                       CloseWithEscape()}));
    EXPECT_EQ(PlayerNames().size(), static_cast<size_t>(MAX_PLAYERS));
    EXPECT_TRUE(FileDialogsSeen().empty());
    std::vector<MsgBoxSeen> boxes = MessageBoxesSeen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tunedeck: Error!");
    // The message must tell the user the limit itself, so the number is looked for and not the
    // exact words.
    EXPECT_NE(boxes[0].text.find(std::to_string(MAX_PLAYERS)), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].style & MB_MOVEABLE, static_cast<ULONG>(MB_MOVEABLE));
}

}  // namespace
