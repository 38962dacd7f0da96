// The dialog templates as the program's windows are built from them: each
// template is there with its frame first, the controls carry their ids,
// classes, texts, places and styles, and every picture they name exists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"

namespace {

// Compares the resource table that ProgramResources returns with expected values written out here.
// Template finds a dialog by its id; item 0 of a dialog is its frame and the items from 1 on are
// its controls, which Item, IndexOf and PresParam search. The tests walk tables of expected rows
// and name the failing row through SCOPED_TRACE. They read the table directly, so apart from the
// registration test none needs RegisterResources to have run. A change to a template usually has
// to be made in several of the tables below as well.
const ULONG templateIds[] = {DLG_MAIN, DLG_PLAYERS, DLG_WARNING, DLG_NOTEBOOK, DLG_GENERAL, DLG_SONGLISTS, DLG_ABOUT,
                             DLG_QUEUE};

// A linear search that returns the first match, or null if no dialog has the id. That ids are
// unique is checked by EveryTemplateIsThereOnceWithItsFrameFirst, not here.
const DLGTEMPLATE_DEF* Template(ULONG id) {
    const RESOURCE_TABLE* table = ProgramResources();
    for (ULONG i = 0; i < table->cDialogs; ++i)
        if (table->ppDialogs[i]->idDialog == id) return table->ppDialogs[i];
    return nullptr;
}

// The nth item (counting from 0) with this id in template order; the About
// page has two items with the id 805.
const DLGITEM_DEF* Item(ULONG dialog, ULONG id, int nth = 0) {
    const DLGTEMPLATE_DEF* dlg = Template(dialog);
    if (!dlg) return nullptr;
    // Starts at 1 because item 0 is the frame. The && leaves nth alone until an id matches: with
    // nth 1 the first match sees 1 and lowers it to 0, and the second match is returned.
    for (ULONG i = 1; i < dlg->cItems; ++i)
        if (dlg->pItems[i].id == id && nth-- == 0) return &dlg->pItems[i];
    return nullptr;
}

// Counts the frame as index 0, so a control's index is at least 1. Gives -1 if the template or the
// item is missing, and the first index if an id occurs twice.
int IndexOf(ULONG dialog, ULONG id) {
    const DLGTEMPLATE_DEF* dlg = Template(dialog);
    for (ULONG i = 0; dlg && i < dlg->cItems; ++i)
        if (dlg->pItems[i].id == id) return int(i);
    return -1;
}

// Null means that the item does not set this parameter, which callers use to check absence too. An
// item without parameters may have a null array, since the loop then never reads it.
const PRESPARAM_DEF* PresParam(const DLGITEM_DEF& item, ULONG id) {
    for (ULONG i = 0; i < item.cPresParams; ++i)
        if (item.pPresParams[i].id == id) return &item.pPresParams[i];
    return nullptr;
}

// The two classes encode a bitmap differently. For a button BS_BITMAP is a flag that can be tested
// alone; for a static control the kind is a number within SS_PRIMARYSTYLES, so it must be masked
// out and compared whole, or another kind sharing a bit would pass.
bool IsBitmapItem(const DLGITEM_DEF& item) {
    if (std::strcmp(item.pszClass, WC_BUTTON) == 0) return (item.flStyle & BS_BITMAP) != 0;
    if (std::strcmp(item.pszClass, WC_STATIC) == 0) return (item.flStyle & SS_PRIMARYSTYLES) == SS_BITMAP;
    return false;
}

// Registration comes first, then the layer's answers are compared by address: it must hand out the
// program's own table and templates, not copies with equal contents.
TEST(Resources, RegisteringHandsTheTableToTheLayer) {
    RegisterResources();
    EXPECT_EQ(PlatResources(), ProgramResources());
    EXPECT_EQ(PlatFindDialog(DLG_ABOUT), Template(DLG_ABOUT));
    const BITMAP_RESOURCE* background = PlatFindBitmap(BMP_BACKGROUND);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->idBitmap, ULONG(BMP_BACKGROUND));
}

TEST(Dialogs, EveryTemplateIsThereOnceWithItsFrameFirst) {
    const RESOURCE_TABLE* table = ProgramResources();
    // Together with the count of one for each id below, this means the table holds the listed
    // templates and no others. A new dialog therefore has to be added to templateIds too.
    EXPECT_EQ(table->cDialogs, std::size(templateIds));
    const char* const controlClasses[] = {WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_LISTBOX, WC_NOTEBOOK, WC_ROWLIST};
    for (ULONG id : templateIds) {
        SCOPED_TRACE("template " + std::to_string(id));
        int found = 0;
        // Each comparison adds 0 or 1, so a missing template gives 0 and a duplicate gives 2.
        for (ULONG i = 0; i < table->cDialogs; ++i) found += table->ppDialogs[i]->idDialog == id;
        ASSERT_EQ(found, 1);
        const DLGTEMPLATE_DEF* dlg = Template(id);
        // A frame and at least one control; this also makes it valid to read item 0 below.
        ASSERT_GE(dlg->cItems, 2u);
        EXPECT_STREQ(dlg->pItems[0].pszClass, WC_FRAME);
        EXPECT_EQ(dlg->pItems[0].id, id);
        EXPECT_TRUE(dlg->pItems[0].flStyle & WS_VISIBLE);
        for (ULONG i = 1; i < dlg->cItems; ++i) {
            const DLGITEM_DEF& item = dlg->pItems[i];
            SCOPED_TRACE("item " + std::to_string(item.id));
            ASSERT_NE(item.pszClass, nullptr);
            // A control without text must carry an empty string, not null, because other tests
            // here read the text's first character without a check.
            ASSERT_NE(item.pszText, nullptr);
            bool known = false;
            // Classes are compared as strings, not by address. WC_FRAME is left out of the list,
            // so a second frame among the controls fails.
            for (const char* cls : controlClasses) known = known || std::strcmp(item.pszClass, cls) == 0;
            EXPECT_TRUE(known) << "a control class, not " << item.pszClass;
            // Holds for disabled controls as well: WS_DISABLED may be set, but the control is
            // still shown.
            EXPECT_TRUE(item.flStyle & WS_VISIBLE);
            // Create flags belong to the frame item alone; controls must leave them at 0.
            EXPECT_EQ(item.flCreateFlags, 0u);
            // Pointer and count must agree. A count above 0 with a null array would make PresParam
            // read through null.
            EXPECT_EQ(item.pPresParams == nullptr, item.cPresParams == 0);
            // Sizes must be positive, while x and y are not limited here.
            EXPECT_GT(item.cx, 0);
            EXPECT_GT(item.cy, 0);
        }
    }
}

// One control as its template gives it. Styles are checked by the bits that
// must be set and the bits that must not.
struct Spot {
    // The dialog, id and nth are the arguments for Item, which finds the control that the rest of
    // the row describes.
    ULONG dialog;
    ULONG id;
    // 0 except for the second About item with the id ST_ABOUT_VERSION.
    int nth;
    const char* cls;
    const char* text;
    // Compared exactly. The y values grow upwards: in the warning the first line stands at 60, the
    // last at 19 and the buttons at 2.
    LONG x, y, cx, cy;
    // All of these bits must be present; further bits in the style are ignored unless clearBits
    // names them.
    ULONG setBits;
    // None of these bits may be present, and 0 forbids nothing. A bit named in both masks would
    // make the row impossible to pass.
    ULONG clearBits;
};

// What the eight buttons of the main window share. Their rows also forbid the BS_PRIMARYSTYLES
// bits, which leaves primary style 0, the plain push button.
constexpr ULONG kBitmapButton = WS_VISIBLE | WS_TABSTOP | BS_BITMAP | BS_NOPOINTERFOCUS;
// Used in both directions: as set bits for text centred both ways, and as clear bits for text
// centred in neither. The E-Mail label splits the pair, with DT_CENTER set and DT_VCENTER clear.
constexpr ULONG kCentred = DT_CENTER | DT_VCENTER;

// The order of the rows has no meaning here; ControlsFollowInTabOrder checks the order. Not all
// controls have a row, for instance GB_GENERAL and GB_MIXER. Forbidding WS_GROUP on the General
// page's radio buttons and check boxes keeps them from starting a group of their own.
const Spot spots[] = {
    // The main window's button row.
    {DLG_MAIN, PB_CLOSE, 0, WC_BUTTON, "#9001", 143, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_DELETE, 0, WC_BUTTON, "#8000", 95, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_SETTINGS, 0, WC_BUTTON, "#9008", 111, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_STOP, 0, WC_BUTTON, "#9004", 28, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_OPEN, 0, WC_BUTTON, "#9000", 127, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_PLAY, 0, WC_BUTTON, "#9002", 15, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_PREV, 0, WC_BUTTON, "#9006", 2, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    {DLG_MAIN, PB_NEXT, 0, WC_BUTTON, "#9007", 41, 1, 14, 11, kBitmapButton, BS_PRIMARYSTYLES},
    // The notebook: OK is not the default button, so Enter on a page does not save.
    {DLG_NOTEBOOK, ID_NOTEBOOK, 0, WC_NOTEBOOK, "", 0, 13, 239, 195, 0x80038C84u, 0},
    {DLG_NOTEBOOK, PB_NOTEBOOK_OK, 0, WC_BUTTON, "OK", 0, 0, 40, 12, WS_TABSTOP, BS_DEFAULT},
    // The General page.
    {DLG_GENERAL, GB_QUEUING, 0, WC_STATIC, "Queuing Options", 14, 54, 112, 52, WS_GROUP | SS_GROUPBOX, 0},
    {DLG_GENERAL, RB_NO_QUEUING, 0, WC_BUTTON, "No Queuing", 20, 86, 104, 10, WS_TABSTOP | BS_AUTORADIOBUTTON,
     WS_GROUP},
    {DLG_GENERAL, RB_APPEND, 0, WC_BUTTON, "Append to Queue", 20, 73, 104, 10, WS_TABSTOP | BS_AUTORADIOBUTTON,
     WS_GROUP},
    {DLG_GENERAL, RB_INSERT, 0, WC_BUTTON, "Insert into Queue", 20, 60, 104, 10,
     WS_TABSTOP | BS_AUTORADIOBUTTON, WS_GROUP},
    {DLG_GENERAL, CB_BMP_BG, 0, WC_BUTTON, "Bitmaped Background", 20, 18, 104, 10, WS_TABSTOP | BS_AUTOCHECKBOX,
     WS_GROUP},
    {DLG_GENERAL, CB_CONFIRM_DEL, 0, WC_BUTTON, "Confirm on Delete", 20, 29, 104, 10,
     WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP},
    {DLG_GENERAL, CB_AUTOPLAY, 0, WC_BUTTON, "Auto Play", 20, 40, 104, 10, WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP},
    {DLG_GENERAL, CB_KEEP_QUEUE, 0, WC_BUTTON, "Keep the Queue", 20, 7, 104, 10, WS_TABSTOP | BS_AUTOCHECKBOX,
     WS_GROUP},
    {DLG_GENERAL, GB_REPEAT, 0, WC_STATIC, "Repeat", 130, 54, 86, 52, WS_GROUP | SS_GROUPBOX, 0},
    {DLG_GENERAL, RB_REPEAT_OFF, 0, WC_BUTTON, "Off", 136, 86, 78, 10, WS_TABSTOP | BS_AUTORADIOBUTTON, WS_GROUP},
    {DLG_GENERAL, RB_REPEAT_ALL, 0, WC_BUTTON, "All Songs", 136, 73, 78, 10, WS_TABSTOP | BS_AUTORADIOBUTTON,
     WS_GROUP},
    {DLG_GENERAL, RB_REPEAT_ONE, 0, WC_BUTTON, "The Current Song", 136, 60, 78, 10,
     WS_TABSTOP | BS_AUTORADIOBUTTON, WS_GROUP},
    {DLG_GENERAL, CB_SHUFFLE, 0, WC_BUTTON, "Shuffle", 130, 40, 90, 10, WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP},
    {DLG_GENERAL, CB_KEEP_PLAYED, 0, WC_BUTTON, "Keep Played Songs", 130, 29, 90, 10,
     WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP},
    {DLG_GENERAL, CB_NOTIFY, 0, WC_BUTTON, "Song Notifications", 130, 18, 90, 10,
     WS_TABSTOP | BS_AUTOCHECKBOX, WS_GROUP},
    {DLG_GENERAL, EF_MIXER, 0, WC_ENTRYFIELD, "", 20, 122, 152, 8, WS_TABSTOP | ES_AUTOSCROLL | ES_MARGIN, 0},
    {DLG_GENERAL, PB_MIXER_FIND, 0, WC_BUTTON, "Find", 178, 119, 34, 14, WS_TABSTOP, BS_PRIMARYSTYLES},
    // The Players page.
    {DLG_PLAYERS, ST_ARROW_DOWN, 0, WC_STATIC, "▼", 183, 54, 16, 9, WS_GROUP | SS_TEXT, 0},
    {DLG_PLAYERS, ST_ARROW_RIGHT, 0, WC_STATIC, "►", 162, 67, 9, 10, WS_GROUP | SS_TEXT, 0},
    {DLG_PLAYERS, ST_PARAMETERS, 0, WC_STATIC, "Parameters", 9, 74, 96, 8, WS_GROUP | SS_TEXT, kCentred},
    {DLG_PLAYERS, CB_START_MINIMIZED, 0, WC_BUTTON, "Start Minimized", 9, 44, 97, 10,
     WS_DISABLED | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {DLG_PLAYERS, LB_PLAYERS, 0, WC_LISTBOX, "", 7, 104, 152, 39, WS_TABSTOP | LS_HORZSCROLL, LS_MULTIPLESEL},
    {DLG_PLAYERS, LB_EXTENSIONS, 0, WC_LISTBOX, "", 158, 13, 45, 39, WS_TABSTOP | LS_HORZSCROLL,
     LS_MULTIPLESEL},
    {DLG_PLAYERS, EF_EXTENSION, 0, WC_ENTRYFIELD, "", 122, 69, 36, 8, WS_TABSTOP | ES_AUTOSCROLL | ES_MARGIN,
     0},
    {DLG_PLAYERS, PB_EXT_REMOVE, 0, WC_BUTTON, "Remove", 114, 27, 41, 14, WS_TABSTOP, BS_PRIMARYSTYLES},
    {DLG_PLAYERS, PB_PLAYER_NEW, 0, WC_BUTTON, "New", 164, 132, 44, 12, WS_TABSTOP, BS_PRIMARYSTYLES},
    // The warning.
    {DLG_WARNING, ST_WARN_LINE1, 0, WC_STATIC, "This extension is already associated", 2, 60, 152, 8,
     WS_GROUP | SS_TEXT, kCentred},
    {DLG_WARNING, PB_WARN_CONTINUE, 0, WC_BUTTON, "Continue", 23, 2, 49, 14, WS_TABSTOP, BS_PRIMARYSTYLES},
    {DLG_WARNING, PB_WARN_CANCEL, 0, WC_BUTTON, "Cancel", 80, 2, 49, 14, WS_TABSTOP, BS_PRIMARYSTYLES},
    {DLG_WARNING, ST_WARN_LINE4, 0, WC_STATIC, "this association.", 43, 19, 81, 8, WS_GROUP | SS_TEXT,
     kCentred},
    // The Song Lists page, its buttons all disabled.
    {DLG_SONGLISTS, PB_SL_ADD, 0, WC_BUTTON, "ADD", 159, 80, 47, 12, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, PB_SL_REMOVE, 0, WC_BUTTON, "Remove", 159, 67, 47, 12, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, PB_SL_UP, 0, WC_BUTTON, "  Up   ↑", 162, 30, 40, 11, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, PB_SL_DOWN, 0, WC_BUTTON, "Down ↓", 162, 18, 40, 12, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, PB_SL_OPEN, 0, WC_BUTTON, "Open", 51, 115, 40, 12, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, PB_SL_SAVE, 0, WC_BUTTON, "Save", 93, 115, 40, 12, WS_DISABLED | WS_TABSTOP,
     BS_PRIMARYSTYLES},
    {DLG_SONGLISTS, LB_SL_FILES, 0, WC_LISTBOX, "", 8, 10, 139, 91, WS_TABSTOP | LS_MULTIPLESEL, 0},
    {DLG_SONGLISTS, EF_SL_FILENAME, 0, WC_ENTRYFIELD, "", 47, 133, 120, 7,
     WS_TABSTOP | ES_AUTOSCROLL | ES_MARGIN, WS_DISABLED},
    {DLG_SONGLISTS, ST_SL_FILES, 0, WC_STATIC, "Files in this List ", 8, 100, 140, 8, WS_GROUP | SS_TEXT,
     kCentred},
    {DLG_SONGLISTS, GB_SL_SONGLISTS, 0, WC_STATIC, "Song Lists", 5, 3, 212, 155, WS_GROUP | SS_GROUPBOX, 0},
    // The About page, which names no person.
    {DLG_ABOUT, ST_ABOUT_TITLE, 0, WC_STATIC, "Tunedeck", 41, 132, 141, 16, WS_GROUP | SS_TEXT | kCentred, 0},
    {DLG_ABOUT, BMP_ABOUT_SPEAKER_R, 0, WC_STATIC, "#807", 15, 134, 20, 16, SS_BITMAP, 0},
    {DLG_ABOUT, BMP_ABOUT_SPEAKER_L, 0, WC_STATIC, "#808", 188, 134, 20, 16, SS_BITMAP, 0},
    {DLG_ABOUT, ST_ABOUT_VERSION, 0, WC_STATIC, "Version 0.86ß", 44, 111, 136, 13,
     WS_GROUP | SS_TEXT | kCentred, 0},
    {DLG_ABOUT, ST_ABOUT_BY, 0, WC_STATIC, "by", 11, 94, 203, 8, SS_TEXT | kCentred, WS_GROUP},
    {DLG_ABOUT, ST_ABOUT_VERSION, 1, WC_STATIC, "Tunedeck authors", 17, 69, 192, 20,
     WS_GROUP | SS_TEXT | kCentred, 0},
    {DLG_ABOUT, ST_ABOUT_EMAIL_LABEL, 0, WC_STATIC, "E-Mail", 113, 57, 31, 8, WS_GROUP | SS_TEXT | DT_CENTER,
     DT_VCENTER},
    {DLG_ABOUT, ST_ABOUT_EMAIL, 0, WC_STATIC, "", 113, 39, 100, 8, WS_GROUP | SS_TEXT, kCentred},
    {DLG_ABOUT, GB_ABOUT_MAIL, 0, WC_STATIC, "Snail Mail", 3, 24, 213, 42, SS_GROUPBOX, 0},
    {DLG_ABOUT, ST_ABOUT_ADDR1, 0, WC_STATIC, "", 9, 46, 81, 8, WS_GROUP | SS_TEXT, 0},
    {DLG_ABOUT, ST_ABOUT_ADDR2, 0, WC_STATIC, "", 10, 37, 81, 8, WS_GROUP | SS_TEXT, 0},
    {DLG_ABOUT, ST_ABOUT_ADDR3, 0, WC_STATIC, "", 10, 27, 75, 8, WS_GROUP | SS_TEXT, 0},
    {DLG_ABOUT, ST_ABOUT_COPYRIGHT, 0, WC_STATIC, "Copyright © Tunedeck authors", 4, 13, 210, 8,
     WS_GROUP | SS_TEXT, kCentred},
    {DLG_ABOUT, ST_ABOUT_RIGHTS, 0, WC_STATIC, "All rights reserved.", 5, 4, 195, 8, WS_GROUP | SS_TEXT,
     kCentred},
};

TEST(Dialogs, ControlsStandAsTheirTemplatesGiveThem) {
    for (const Spot& spot : spots) {
        SCOPED_TRACE("template " + std::to_string(spot.dialog) + " item " + std::to_string(spot.id));
        const DLGITEM_DEF* item = Item(spot.dialog, spot.id, spot.nth);
        // A missing control ends the whole test, so the rows after it are not checked until it is
        // found again.
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->pszClass, spot.cls);
        EXPECT_STREQ(item->pszText, spot.text);
        EXPECT_EQ(item->x, spot.x);
        EXPECT_EQ(item->y, spot.y);
        EXPECT_EQ(item->cx, spot.cx);
        EXPECT_EQ(item->cy, spot.cy);
        // Compared with setBits and not merely with zero, so that one missing bit is enough to
        // fail: with setBits 101 and a style of 001 in binary, the result 001 differs from 101.
        // The message prints the style in hex, as masks are easier to read that way.
        EXPECT_EQ(item->flStyle & spot.setBits, spot.setBits) << std::hex << item->flStyle;
        EXPECT_EQ(item->flStyle & spot.clearBits, 0u) << std::hex << item->flStyle;
    }
}

// Frames are checked more strictly than controls: style and create flags must be equal as a whole,
// so an extra bit fails as much as a missing one.
TEST(Dialogs, FramesCarryTheirStylesAndFrameControls) {
    struct Frame {
        ULONG dialog;
        const char* text;
        // Signed, since a frame may start below zero, as the About page does with y at -50.
        LONG x, y, cx, cy;
        ULONG style;
        ULONG createFlags;
    };
    // The notebook's pages have no create flags, so they bring no title bar of their own; the
    // notebook's frame has FCF_TITLEBAR, FCF_SYSMENU and FCF_MAXBUTTON.
    const Frame frames[] = {
        {DLG_MAIN, "Tunedeck V0.86ß", 92, 44, 360, 122, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
         FCF_TASKLIST | FCF_ICON},
        {DLG_NOTEBOOK, "Tunedeck Setup", 37, 14, 239, 208, WS_VISIBLE | FS_DLGBORDER,
         FCF_TITLEBAR | FCF_SYSMENU | FCF_MAXBUTTON},
        {DLG_WARNING, "Warning", 42, 58, 156, 71, WS_VISIBLE | FS_DLGBORDER | FS_SYSMODAL, FCF_TITLEBAR},
        {DLG_GENERAL, "General Setup", 8, 9, 230, 164, WS_VISIBLE, 0},
        {DLG_PLAYERS, "Tunedeck Setup", 6, 26, 218, 153, WS_VISIBLE, 0},
        {DLG_SONGLISTS, "Song Lists", 15, 26, 217, 158, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, 0},
        {DLG_ABOUT, "Dialog Title", 121, -50, 224, 166, WS_VISIBLE, 0},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE("template " + std::to_string(frame.dialog));
        const DLGTEMPLATE_DEF* dlg = Template(frame.dialog);
        ASSERT_NE(dlg, nullptr);
        const DLGITEM_DEF& item = dlg->pItems[0];
        EXPECT_STREQ(item.pszText, frame.text);
        EXPECT_EQ(item.x, frame.x);
        EXPECT_EQ(item.y, frame.y);
        EXPECT_EQ(item.cx, frame.cx);
        EXPECT_EQ(item.cy, frame.cy);
        EXPECT_EQ(item.flStyle, frame.style) << std::hex << item.flStyle;
        EXPECT_EQ(item.flCreateFlags, frame.createFlags) << std::hex << item.flCreateFlags;
    }
}

// Tab order is the order of the items in the template, so moving an item there changes how the
// keyboard walks through the dialog.
TEST(Dialogs, ControlsFollowInTabOrder) {
    struct Order {
        ULONG dialog;
        std::vector<ULONG> ids;
    };
    // Each list is complete. ST_ABOUT_VERSION stands twice in the About list because two items
    // share that id.
    const Order orders[] = {
        {DLG_MAIN, {PB_CLOSE, PB_DELETE, PB_SETTINGS, PB_STOP, PB_OPEN, PB_PLAY, PB_PREV, PB_NEXT}},
        {DLG_NOTEBOOK, {ID_NOTEBOOK, PB_NOTEBOOK_OK}},
        {DLG_GENERAL,
         {GB_GENERAL, GB_MIXER, PB_MIXER_FIND, EF_MIXER, GB_QUEUING, RB_NO_QUEUING, RB_APPEND, RB_INSERT,
          CB_BMP_BG, CB_CONFIRM_DEL, CB_AUTOPLAY, CB_KEEP_QUEUE, GB_REPEAT, RB_REPEAT_OFF, RB_REPEAT_ALL,
          RB_REPEAT_ONE, CB_SHUFFLE, CB_KEEP_PLAYED, CB_NOTIFY}},
        {DLG_PLAYERS,
         {GB_PLAYER_SETTINGS, EF_PARAMETERS, ST_PARAMETERS, CB_START_MINIMIZED, GB_AUDIO_PLAYERS,
          GB_EXTENSIONS, PB_PLAYER_CHANGE, PB_PLAYER_REMOVE, EF_EXTENSION, PB_EXT_ADD, PB_EXT_REMOVE,
          ST_ARROW_DOWN, ST_ARROW_RIGHT, LB_PLAYERS, LB_EXTENSIONS, PB_PLAYER_NEW}},
        {DLG_WARNING,
         {ST_WARN_LINE1, ST_WARN_LINE2, PB_WARN_CONTINUE, PB_WARN_CANCEL, ST_WARN_LINE3, ST_WARN_PLAYER,
          ST_WARN_LINE4}},
        {DLG_SONGLISTS,
         {PB_SL_ADD, PB_SL_REMOVE, PB_SL_UP, PB_SL_DOWN, PB_SL_OPEN, PB_SL_SAVE, GB_SL_LISTFILE, LB_SL_FILES,
          EF_SL_FILENAME, GB_SL_SONGLISTS, GB_SL_MOVE, GB_SL_FILES, ST_SL_FILES}},
        {DLG_ABOUT,
         {ST_ABOUT_TITLE, BMP_ABOUT_SPEAKER_R, BMP_ABOUT_SPEAKER_L, ST_ABOUT_VERSION, ST_ABOUT_BY,
          ST_ABOUT_VERSION, ST_ABOUT_EMAIL_LABEL, ST_ABOUT_EMAIL, GB_ABOUT_MAIL, ST_ABOUT_ADDR1,
          ST_ABOUT_ADDR2, ST_ABOUT_ADDR3, ST_ABOUT_COPYRIGHT, ST_ABOUT_RIGHTS}},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE("template " + std::to_string(order.dialog));
        const DLGTEMPLATE_DEF* dlg = Template(order.dialog);
        ASSERT_NE(dlg, nullptr);
        std::vector<ULONG> ids;
        for (ULONG i = 1; i < dlg->cItems; ++i) ids.push_back(dlg->pItems[i].id);
        // Comparing whole vectors covers length as well as order: an added, dropped or moved
        // control fails, and so does a doubled one.
        EXPECT_EQ(ids, order.ids);
    }
}

TEST(Dialogs, QueuingButtonsCountOneToThreeFromTheirGroupBox) {
    // fNewAction is the checked button's index in the group that 605 begins,
    // minus one; a group style anywhere after it before the Repeat box would
    // shift the count. The Repeat box begins a group of its own, so that its
    // buttons and the queuing buttons do not clear each other.
    int box = IndexOf(DLG_GENERAL, GB_QUEUING);
    int repeatBox = IndexOf(DLG_GENERAL, GB_REPEAT);
    // Rules out both -1 for a missing box and 0, the frame's place.
    ASSERT_GT(box, 0);
    // Leaves room for three buttons between the boxes and fails too if the Repeat box is missing,
    // as -1 is never greater. By the order listed above, the queuing box is item 5, its buttons
    // are 6 to 8 and the Repeat box is 13, which is more than 8.
    ASSERT_GT(repeatBox, box + 3);
    // The distances 1, 2 and 3 from the box, less one, give 0 for No Queuing, 1 for Append and 2
    // for Insert. Swapping two buttons in the template would change what a chosen number means.
    EXPECT_EQ(IndexOf(DLG_GENERAL, RB_NO_QUEUING), box + 1);
    EXPECT_EQ(IndexOf(DLG_GENERAL, RB_APPEND), box + 2);
    EXPECT_EQ(IndexOf(DLG_GENERAL, RB_INSERT), box + 3);
    const DLGTEMPLATE_DEF* dlg = Template(DLG_GENERAL);
    EXPECT_TRUE(dlg->pItems[box].flStyle & WS_GROUP);
    EXPECT_TRUE(dlg->pItems[repeatBox].flStyle & WS_GROUP);
    // Runs to the end of the template and not just to the Repeat box, so the repeat buttons are
    // kept in one group too. The box is known to be above 0 here, so the unsigned index is sound.
    for (ULONG i = box + 1; i < dlg->cItems; ++i) {
        if (static_cast<int>(i) != repeatBox) {
            EXPECT_FALSE(dlg->pItems[i].flStyle & WS_GROUP) << dlg->pItems[i].id;
        }
    }
}

TEST(Dialogs, PresentationParametersGiveColoursAndFonts) {
    struct Expected {
        ULONG dialog;
        ULONG id;
        int nth;
        const char* font;
        LONG colour;  // -1: none
    };
    // A null font or a colour of -1 is a check in itself: the control must not set that parameter.
    // The colours used are well below the top of a signed LONG, so -1 can't be mistaken for one.
    const Expected expected[] = {
        {DLG_MAIN, PB_CLOSE, 0, "8.Helv", -1},
        {DLG_ABOUT, ST_ABOUT_TITLE, 0, "20.Helv", 0xC81E1E},
        {DLG_ABOUT, ST_ABOUT_VERSION, 0, "15.Helv", -1},
        {DLG_ABOUT, ST_ABOUT_BY, 0, "12.Helv", -1},
        {DLG_ABOUT, ST_ABOUT_VERSION, 1, "20.Helv", 0xC80AE6},
        {DLG_ABOUT, ST_ABOUT_COPYRIGHT, 0, "8.Helv", -1},
        {DLG_ABOUT, ST_ABOUT_RIGHTS, 0, "8.Helv", -1},
        {DLG_ABOUT, ST_ABOUT_EMAIL, 0, nullptr, -1},
        {DLG_MAIN, PB_PLAY, 0, nullptr, -1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE("template " + std::to_string(e.dialog) + " item " + std::to_string(e.id));
        const DLGITEM_DEF* item = Item(e.dialog, e.id, e.nth);
        ASSERT_NE(item, nullptr);
        const PRESPARAM_DEF* font = PresParam(*item, PP_FONTNAMESIZE);
        const PRESPARAM_DEF* colour = PresParam(*item, PP_FOREGROUNDCOLOR);
        // The font is an assertion where one is expected, because its value is read on the next
        // line.
        if (e.font) {
            ASSERT_NE(font, nullptr);
            EXPECT_STREQ(font->pszValue, e.font);
        } else {
            EXPECT_EQ(font, nullptr);
        }
        if (e.colour >= 0) {
            ASSERT_NE(colour, nullptr);
            EXPECT_EQ(colour->ulValue, ULONG(e.colour));
        } else {
            EXPECT_EQ(colour, nullptr);
        }
        // The count must equal what was found: 2 for the title with font and colour, 1 for a font
        // alone, 0 for the Play button. A parameter of a third kind, or the same one given twice,
        // makes the count too high.
        EXPECT_EQ(item->cPresParams, ULONG(font != nullptr) + ULONG(colour != nullptr));
    }
}

TEST(Dialogs, EveryPictureThatATemplateNamesExists) {
    const RESOURCE_TABLE* table = ProgramResources();
    int pictures = 0;
    for (ULONG d = 0; d < table->cDialogs; ++d) {
        const DLGTEMPLATE_DEF* dlg = table->ppDialogs[d];
        for (ULONG i = 1; i < dlg->cItems; ++i) {
            const DLGITEM_DEF& item = dlg->pItems[i];
            // A text of "#" and a number names a picture. An empty text is fine here, as its first
            // character is the terminating zero.
            bool named = item.pszText[0] == '#';
            // Works both ways: a bitmap control must name a picture, and a control of another kind
            // must not have a text that begins with "#".
            EXPECT_EQ(named, IsBitmapItem(item)) << "template " << dlg->idDialog << " item " << item.id;
            if (!named) continue;
            ++pictures;
            char* end = nullptr;
            unsigned long number = std::strtoul(item.pszText + 1, &end, 10);
            // The rest of the text must be a decimal number. "#9001" gives 9001 with end at the
            // closing zero; "#" alone leaves end where it began, and "#90x" leaves it at the x.
            EXPECT_TRUE(end != item.pszText + 1 && *end == '\0') << item.pszText;
            int found = 0;
            // Exactly one bitmap may have the number: 0 means the picture is missing, 2 that its
            // id is taken twice.
            for (ULONG b = 0; b < table->cBitmaps; ++b) found += table->pBitmaps[b].idBitmap == number;
            EXPECT_EQ(found, 1) << item.pszText;
        }
    }
    // Guards against the loop passing because it found nothing to check. A new picture control in
    // a template has to raise this number.
    EXPECT_EQ(pictures, 10) << "eight buttons and two loudspeakers";
}

}  // namespace
