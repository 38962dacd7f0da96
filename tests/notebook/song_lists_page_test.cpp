// The Song Lists page as a user drives it: the queue shown with its current
// song selected, ADD, Remove, Up and Down on the real buttons, items chosen
// with the mouse and the keyboard, list files opened and saved, and OK that
// makes the list the queue while Escape leaves the queue alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "settings/settings.h"
#include "tests/notebook/notebook_harness.h"
#include "tests/support/test_support.h"

using namespace nbtest;

namespace {

// EnabledButtons() reports in this order and the results are compared as vectors, so the expected
// buttons in the tests have to be written in the same order.
const ULONG aidButtons[] = {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_DOWN, PB_SL_OPEN, PB_SL_SAVE};

HWND List() { return Ctl(PAGE_SONGLISTS, LB_SL_FILES); }

// LIT_FIRST asks for the first selected item. Each item found is then passed back to get the next
// selected one after it, until LIT_NONE ends the loop. The result is in ascending order, and empty
// when nothing is selected.
std::vector<LONG> SelectedItems() {
    std::vector<LONG> selected;
    for (LONG i = LIT_FIRST;;) {
        i = LONGFROMMR(WinSendMsg(List(), LM_QUERYSELECTION, MPFROMSHORT(static_cast<SHORT>(i)), nullptr));
        if (i == LIT_NONE) return selected;
        selected.push_back(i);
    }
}

// The buttons that are enabled, in template order.
std::vector<ULONG> EnabledButtons() {
    std::vector<ULONG> enabled;
    for (ULONG id : aidButtons) {
        if (WinIsWindowEnabled(Ctl(PAGE_SONGLISTS, id))) enabled.push_back(id);
    }
    return enabled;
}

// The queue as the controller holds it: its paths and the current song's.
std::vector<std::string> QueuePaths() {
    std::vector<std::string> paths;
    // An entry in the queue starts with a quotation mark, as Entries() writes it. The + 1 steps
    // over that mark, so the result can be compared with plain paths from Paths().
    for (const LIST_DATA* p = rootSong; p; p = p->Next) paths.emplace_back(p->pszFile + 1);
    return paths;
}
// Gives an empty string when there is no current song, and otherwise leaves out the leading mark
// as QueuePaths() does.
std::string CurrentPath() { return pCurSong ? pCurSong->pszFile + 1 : ""; }

// Checks the three things that each edit can change together: the items, the selection and the
// enabled buttons. The expected values are copied into the step, since it runs after this function
// has returned.
std::vector<Step> Expect(std::string what, std::vector<std::string> items, std::vector<LONG> selected,
                         std::vector<ULONG> enabled) {
    return {Do("check " + what, [items, selected, enabled] {
        EXPECT_EQ(ListItems(List()), items);
        EXPECT_EQ(SelectedItems(), selected);
        EXPECT_EQ(EnabledButtons(), enabled);
    })};
}

// A click on the first item, near the top of the list (its lower left
// corner is the origin).
std::vector<Step> ClickFirstItem() {
    return {Do("click the first item", [] {
        // The position is asked for when the step runs, because the height of the list gives the y
        // of its top edge. With cy = 100, for example, the click lands at y = 94, six pixels below
        // the top and inside the first item.
        SWP swp{};
        WinQueryWindowPos(List(), &swp);
        PlatTestMouseDown(List(), 1, 20, swp.cy - 6);
        PlatTestMouseUp(List(), 1, 20, swp.cy - 6);
    })};
}

// Sends the key straight to the list, with both its virtual key and its character.
std::vector<Step> Key(USHORT vkey, CHAR ch, std::string what) {
    return {Do("press " + what, [vkey, ch] { PlatTestKey(List(), vkey, ch); })};
}

class SongListsPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitWindowSystem(); }
    // Builds the same start for each test. The index given to SetQueue() counts from 0, so 1 makes
    // "song 2.mp3" current, while sQueCur counts from 1 and is then 2.
    void SetUp() override {
        LoadProfile([](HINI) {});
        dir_ = tdtest::Scratch("songs");
        // The names are chosen for the cases they make: two files called "song 3.mp3" in different
        // directories, track 10 and track 2 for natural order, and a text file that is no song
        // list.
        for (const char* name : {"song 1.mp3", "song 2.mp3", "x/song 3.mp3", "y/song 3.mp3", "new.mp3",
                                 "folder/track 10.mp3", "folder/track 2.mp3", "notes.txt"})
            tdtest::WriteFile(dir_ + "/" + name, "x");
        ClearPlayers();
        // The one player takes *.MP3, and this is where the *.MP3 in the file dialog's "Songs"
        // filter comes from.
        AppendPlayer(NewPlayer("mpv", "/usr/bin", "", "*.MP3;"));
        // The queue: four songs, the second current, nothing playing.
        SetQueue(NULLHANDLE, Entries({"song 1.mp3", "song 2.mp3", "x/song 3.mp3", "y/song 3.mp3"}), 1);
    }
    // The queue is global, so it is emptied here to keep one test's songs out of the next.
    void TearDown() override { SetQueue(NULLHANDLE, {}, -1); }

    std::vector<std::string> Paths(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir_ + "/" + name);
        return paths;
    }
    // Puts the leading quotation mark before each path, the form SetQueue() is given here.
    // QueuePaths() takes it off again.
    std::vector<std::string> Entries(const std::vector<std::string>& names) const {
        std::vector<std::string> entries;
        for (const std::string& path : Paths(names)) entries.push_back("\"" + path);
        return entries;
    }

    std::string dir_;
};

// For the states in which the selection touches neither end of the list, so that both Up and Down
// are enabled.
const std::vector<ULONG> kAllButtons(std::begin(aidButtons), std::end(aidButtons));

TEST_F(SongListsPage, EditsTheQueueAndOKMakesTheListTheQueue) {
    const std::string folder = dir_ + "/folder";
    const std::string added = dir_ + "/new.mp3";
    // Song 2 starts selected at 1. Down swaps it with x's song 3, and Remove then leaves y's song
    // 3 selected at 2, the last place, so Down is disabled. The second Remove takes that one out,
    // and the selection falls back to item 1. The songs added go in after it, at 2 to 4. Up moves
    // them as one block to 1 to 3 and puts song 3 last, which enables Down again.
    RunNotebook(Steps({
        TurnTo(PAGE_SONGLISTS),
        Expect("the queue with the current song selected",
               {"song 1.mp3", "song 2.mp3", "song 3.mp3  (" + dir_ + "/x)", "song 3.mp3  (" + dir_ + "/y)"},
               {1}, kAllButtons),
        ClickCtl(PAGE_SONGLISTS, PB_SL_DOWN),
        Expect("it moved down",
               {"song 1.mp3", "song 3.mp3  (" + dir_ + "/x)", "song 2.mp3", "song 3.mp3  (" + dir_ + "/y)"},
               {2}, kAllButtons),
        ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
        Expect("the next one took its place",
               {"song 1.mp3", "song 3.mp3  (" + dir_ + "/x)", "song 3.mp3  (" + dir_ + "/y)"}, {2},
               {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_OPEN, PB_SL_SAVE}),
        ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
        Expect("a name no longer shared shows alone", {"song 1.mp3", "song 3.mp3"}, {1},
               {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_OPEN, PB_SL_SAVE}),
        {Do("answer the file dialog with a song and a folder",
            [=] {
                // The folder stands for the songs in it, so two chosen names become three items.
                // Its track 2 comes before track 10, where a plain comparison of characters would
                // put 10 first.
                QueueFileAnswer({added, folder});
            })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_ADD),
        WaitForFileDialogs(),
        Expect("inserted after the selection, in natural order, and selected",
               {"song 1.mp3", "song 3.mp3", "new.mp3", "track 2.mp3", "track 10.mp3"}, {2, 3, 4},
               {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_OPEN, PB_SL_SAVE}),
        ClickCtl(PAGE_SONGLISTS, PB_SL_UP),
        Expect("the selected block moved up",
               {"song 1.mp3", "new.mp3", "track 2.mp3", "track 10.mp3", "song 3.mp3"}, {1, 2, 3},
               kAllButtons),
        CloseWithOK(),
    }));
    // The paths show which of the two files called song 3 was kept, which the short names in the
    // list no longer tell.
    EXPECT_EQ(QueuePaths(),
              Paths({"song 1.mp3", "new.mp3", "folder/track 2.mp3", "folder/track 10.mp3", "x/song 3.mp3"}));
    EXPECT_EQ(CurrentPath(), dir_ + "/song 1.mp3") << "the current song was removed: the first is current";
    EXPECT_EQ(Status, ULONG(QSTAT_STOPPED));
    // Counts from 1, so this is the first song.
    EXPECT_EQ(sQueCur, 1);
    EXPECT_EQ(sQueSize, 5);
    ASSERT_EQ(FileDialogsSeen().size(), 1u);
    EXPECT_EQ(FileDialogsSeen()[0].title, "Add songs to the list");
    EXPECT_EQ(FileDialogsSeen()[0].fl,
              ULONG(FDS_CENTER | FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_FOLDER_TOO));
    // The song 3 still selected when ADD was clicked is the one from x, since the one from y had
    // been removed.
    EXPECT_EQ(FileDialogsSeen()[0].initial, dir_ + "/x/") << "where the selected song is";
    // The first filter joins the players' extensions with the types of song lists, so ADD offers
    // both.
    EXPECT_EQ(FileDialogsSeen()[0].filters,
              (std::vector<std::string>{"Songs (*.MP3;*.M3U;*.M3U8;*.PLS)", "Song lists (*.M3U;*.M3U8;*.PLS)",
                                        "All files (*)"}));
}

// Items chosen with the mouse and the keyboard: a click toggles the item
// under the pointer, and Space toggles the item the click made current.
TEST_F(SongListsPage, RemovesTheEntriesChosenWithMouseAndKeys) {
    const std::vector<std::string> all = {"song 1.mp3", "song 2.mp3", "song 3.mp3  (" + dir_ + "/x)",
                                          "song 3.mp3  (" + dir_ + "/y)"};
    // Up is missing because the selection includes the first item, and a block that starts at the
    // top can't move further up.
    const std::vector<ULONG> canMoveDown = {PB_SL_ADD, PB_SL_REMOVE, PB_SL_DOWN, PB_SL_OPEN, PB_SL_SAVE};
    // The page opens with item 1 selected, so the click on item 0 adds to the selection and makes
    // two. Space then switches item 0 off and on again. Remove takes both out, and the next one,
    // now at 0, is selected. Two more clicks empty the list, and only ADD and Open stay enabled,
    // since there is nothing left to remove, move or save.
    RunNotebook(Steps({
        TurnTo(PAGE_SONGLISTS),
        ClickFirstItem(),
        Expect("two selected", all, {0, 1}, canMoveDown),
        Key(VK_SPACE, ' ', "Space"),
        Expect("the first no longer", all, {1}, kAllButtons),
        Key(VK_SPACE, ' ', "Space"),
        Expect("the first again", all, {0, 1}, canMoveDown),
        ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
        Expect("the next one selected", {"song 3.mp3  (" + dir_ + "/x)", "song 3.mp3  (" + dir_ + "/y)"}, {0},
               canMoveDown),
        ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
        ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
        Expect("none left", {}, {}, {PB_SL_ADD, PB_SL_OPEN}),
        CloseWithOK(),
    }));
    // OK with an empty list is a change like any other: it empties the queue and sets the status
    // to QSTAT_EMPTY.
    EXPECT_TRUE(QueuePaths().empty());
    EXPECT_EQ(Status, ULONG(QSTAT_EMPTY));
}

TEST_F(SongListsPage, EscapeLeavesTheQueueAsItWas) {
    // Remove and Up change the page's own list, which becomes the queue only with OK. After Escape
    // the paths, the current song and its number must all be as SetUp() left them.
    RunNotebook(Steps({TurnTo(PAGE_SONGLISTS), ClickCtl(PAGE_SONGLISTS, PB_SL_REMOVE),
                       ClickCtl(PAGE_SONGLISTS, PB_SL_UP), CloseWithEscape()}));
    EXPECT_EQ(QueuePaths(), Paths({"song 1.mp3", "song 2.mp3", "x/song 3.mp3", "y/song 3.mp3"}));
    EXPECT_EQ(CurrentPath(), dir_ + "/song 2.mp3");
    EXPECT_EQ(sQueCur, 2);

    // OK without a change of the list leaves the queue as well, however it
    // moved meanwhile.
    RunNotebook(Steps({TurnTo(PAGE_SONGLISTS),
                       {Do("the queue moves on", [] { LoadSongList(NULLHANDLE, nullptr, QCMD_NEXT); })},
                       CloseWithOK()}));
    // The queue went from song 2 to x's song 3 while the page was open. If OK applied an unchanged
    // list anyway, the current song could fall back to the one from when the page opened.
    EXPECT_EQ(CurrentPath(), dir_ + "/x/song 3.mp3");
}

// A song that plays goes on when it is still in the list, and is stopped
// when it is not.
TEST_F(SongListsPage, OKKeepsThePlayingSongOnlyWhenItStaysInTheList) {
    for (const bool fRemoveIt : {false, true}) {
        SCOPED_TRACE(fRemoveIt ? "removed" : "kept");
        // Set again for each pass, because the first pass reorders the queue and the second must
        // start from the same three songs.
        SetQueue(NULLHANDLE, Entries({"song 1.mp3", "song 2.mp3", "x/song 3.mp3"}), 1);
        // Status is set by hand before the notebook opens, so that OK finds a playing queue
        // although no player was started.
        Status = QSTAT_PLAYING;  // as if its player ran
        RunNotebook(Steps({TurnTo(PAGE_SONGLISTS),
                           ClickCtl(PAGE_SONGLISTS, fRemoveIt ? PB_SL_REMOVE : PB_SL_UP), CloseWithOK()}));
        // Song 2 is gone from the list, so its playing ends and the first song left becomes the
        // current one, stopped.
        if (fRemoveIt) {
            EXPECT_EQ(QueuePaths(), Paths({"song 1.mp3", "x/song 3.mp3"}));
            EXPECT_EQ(Status, ULONG(QSTAT_STOPPED));
            EXPECT_EQ(CurrentPath(), dir_ + "/song 1.mp3");
            EXPECT_EQ(sQueCur, 1);
        } else {
            // Up moves song 2 from the second place to the first. It stays current and playing,
            // and only its number changes, from 2 to 1.
            EXPECT_EQ(QueuePaths(), Paths({"song 2.mp3", "song 1.mp3", "x/song 3.mp3"}));
            EXPECT_EQ(Status, ULONG(QSTAT_PLAYING));
            EXPECT_EQ(CurrentPath(), dir_ + "/song 2.mp3");
            EXPECT_EQ(sQueCur, 1);
        }
    }
    // Status is global and no player really runs, so the playing state left by hand must not reach
    // later code.
    Status = QSTAT_STOPPED;
}

TEST_F(SongListsPage, SavesM3U8AndOpensLists) {
    // Has no extension on purpose: Save must add ".m3u8", and the field must then show the full
    // name.
    const std::string saved = dir_ + "/saved";
    const std::string notes = dir_ + "/notes.txt";
    // File2 stands before File1, but the entries are expected in the order of their numbers. "song
    // 1.mp3" is relative and is looked up from the directory of the list, while the absolute path
    // is kept as it is. The third entry is a web address and is left out, so two items remain.
    const std::string pls = tdtest::WriteFile(dir_ + "/radio.pls",
                                              "[playlist]\nFile2=song 1.mp3\nFile1=/abs/first.ogg\n"
                                              "File3=http://radio.example/live\nNumberOfEntries=3\n");
    // Fixed for this test so that the mode of the saved file doesn't depend on who runs it: 0666
    // without the bits of 022 is 0644. The old value is put back after the run.
    const mode_t umaskBefore = umask(022);
    RunNotebook(Steps({
        TurnTo(PAGE_SONGLISTS),
        {Do("answer the save dialog", [=] { QueueFileAnswer({saved}); })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_SAVE),
        WaitForFileDialogs(),
        {Do("check the saved list",
            [saved, notes, dir = dir_] {
                EXPECT_EQ(Text(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME)), saved + ".m3u8");
                struct stat st {};
                ASSERT_EQ(stat((saved + ".m3u8").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0644u) << "the user's own document follows the umask (022)";
                // The whole file is compared: the header line, then one absolute path on each line
                // in the order of the list.
                EXPECT_EQ(tdtest::ReadFile(saved + ".m3u8"), "#EXTM3U\n" + dir + "/song 1.mp3\n" + dir +
                                                                 "/song 2.mp3\n" + dir + "/x/song 3.mp3\n" +
                                                                 dir + "/y/song 3.mp3\n");
                // With a name in the field, Save uses it and opens no dialog, so no answer is
                // queued for the second click. The file exists and isn't a song list, so the click
                // must end in a message.
                WinSetWindowText(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME), notes.c_str());
            })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_SAVE),
        {Do("type the list to open",
            [=] { WinSetWindowText(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME), pls.c_str()); })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_OPEN),
        Expect("the list's entries", {"first.ogg", "song 1.mp3"}, {}, {PB_SL_ADD, PB_SL_OPEN, PB_SL_SAVE}),
        CloseWithOK(),
    }));
    umask(umaskBefore);
    EXPECT_EQ(tdtest::ReadFile(notes), "x") << "a file that is not a list is not written over";
    const std::vector<MsgBoxSeen> boxes = MessageBoxesSeen();
    // The boxes come in the order of the steps: first the refused Save, then the entry left out by
    // Open.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "This file is not a song list, so Tunedeck does not write over it:\n" + notes +
                                 "\nChoose another name.");
    EXPECT_EQ(boxes[1].text.rfind("1 entry of the song list was left out: it is a web address", 0), 0u)
        << boxes[1].text;
    // The opened list became the queue with OK. Its first path names no file that the test made,
    // and it is still kept.
    EXPECT_EQ(QueuePaths(), (std::vector<std::string>{"/abs/first.ogg", dir_ + "/song 1.mp3"}));
}

// Open with an empty field asks for the list file, shows its name, and a
// name that is no list is refused.
TEST_F(SongListsPage, OpenAsksForTheListWhenTheFieldIsEmpty) {
    // The names are relative to the directory of the list, and their order differs from the
    // queue's, so the items shown can't be left over from the queue.
    const std::string m3u = tdtest::WriteFile(dir_ + "/mix.m3u", "#EXTM3U\nnew.mp3\nsong 2.mp3\n");
    const std::string song = dir_ + "/new.mp3";
    // The first Open finds the field empty and asks for a file. The second finds a song's name
    // there, uses it without asking, and refuses it, so the list must stay as the first one left
    // it. An opened list has nothing selected, which is why Remove, Up and Down are disabled.
    RunNotebook(Steps({
        TurnTo(PAGE_SONGLISTS),
        {Do("answer the open dialog", [=] { QueueFileAnswer({m3u}); })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_OPEN),
        WaitForFileDialogs(),
        Expect("the list's entries", {"new.mp3", "song 2.mp3"}, {}, {PB_SL_ADD, PB_SL_OPEN, PB_SL_SAVE}),
        {Do("check the field and type a song's name",
            [=] {
                EXPECT_EQ(Text(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME)), m3u);
                WinSetWindowText(Ctl(PAGE_SONGLISTS, EF_SL_FILENAME), song.c_str());
            })},
        ClickCtl(PAGE_SONGLISTS, PB_SL_OPEN),
        Expect("the list as it was", {"new.mp3", "song 2.mp3"}, {}, {PB_SL_ADD, PB_SL_OPEN, PB_SL_SAVE}),
        CloseWithEscape(),
    }));
    // One dialog for two clicks on Open: the second took the name from the field.
    ASSERT_EQ(FileDialogsSeen().size(), 1u);
    EXPECT_EQ(FileDialogsSeen()[0].title, "Open a song list");
    EXPECT_EQ(FileDialogsSeen()[0].fl, ULONG(FDS_CENTER | FDS_OPEN_DIALOG));
    // The directory comes from the selected song, here song 2 in dir_, and the patterns after it
    // limit the dialog to song lists.
    EXPECT_EQ(FileDialogsSeen()[0].initial, dir_ + "/*.M3U;*.M3U8;*.PLS") << "where the selected song is";
    const std::vector<MsgBoxSeen> boxes = MessageBoxesSeen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This is not a song list:\n" + song +
                                 "\nOpen reads .m3u, .m3u8 and .pls files. To add songs, use ADD.");
    EXPECT_EQ(QueuePaths(), Paths({"song 1.mp3", "song 2.mp3", "x/song 3.mp3", "y/song 3.mp3"}))
        << "Escape: the queue as it was";
}

}  // namespace
