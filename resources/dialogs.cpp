// Dialog templates of the main window, the settings notebook, its pages and
// the extension warning. Item 0 of each is the frame; the controls follow in
// template order, which is also the tab order. Positions and sizes are in
// dialog units from the lower left corner, as stored.
#include <iterator>

#include "platform/translation.h"
#include "platform/window.h"
#include "resources/Tunedeck.h"
#include "resources/resource_tables.h"

namespace {

// The base of the two button styles below: a change here reaches the bitmap buttons of the main
// window and the disabled ones as well.
constexpr ULONG flPushButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// With BS_BITMAP the item's text is not a label but "#" and a bitmap number from Tunedeck.h:
// "#9001" is BMP_POWER and "#8000" is BMP_DELETE. Renumbering a bitmap there means changing the
// string here too, as the compiler cannot connect them. BS_NOPOINTERFOCUS keeps a mouse click from
// moving the keyboard focus to the button.
constexpr ULONG flBitmapButton = flPushButton | BS_BITMAP | BS_NOPOINTERFOCUS;
constexpr ULONG flDisabledButton = flPushButton | WS_DISABLED;
// An automatic radio button clears the others of its group, and a group runs from one WS_GROUP
// item to the next. The style therefore leaves WS_GROUP out: with it, each button would be a group
// of its own and several could be set at once.
constexpr ULONG flRadioButton = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// The control changes its own check mark on a click, so a dialog procedure need not set it.
constexpr ULONG flCheckBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// ES_AUTOSCROLL lets the text grow past the visible width, which matters for a long mixer path in
// a field 152 units wide.
constexpr ULONG flEntryField = WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOSCROLL | ES_MARGIN;
// WS_GROUP makes the box start a new group, so radio buttons must follow their own box in the item
// list. The box is a sibling of what it surrounds, not its parent: GB_QUEUING covers x 14 to 126
// and y 54 to 106, and RB_NO_QUEUING at 20, 86 lies inside only by its numbers. Moving a box does
// not move its contents.
constexpr ULONG flGroupBox = WS_VISIBLE | WS_GROUP | SS_GROUPBOX;
// Without DT_WORDBREAK the text stays on one line, so a longer sentence needs several items, as in
// the warning dialog.
constexpr ULONG flText = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP;
// Centres a single line both ways. The "by" line of the About page takes WS_GROUP out again with &
// ~WS_GROUP, so it starts no group.
constexpr ULONG flCentredText = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER;
// LS_HORZSCROLL makes items wider than the box reachable, as in the extension list, which is only
// 45 units wide.
constexpr ULONG flListBox = WS_VISIBLE | WS_TABSTOP | LS_HORZSCROLL;
// A page has neither border nor title bar, as the notebook window around it supplies both.
constexpr ULONG flPage = WS_VISIBLE;

// ---- 100: the main window

const PRESPARAM_DEF aCloseButtonPP[] = {{PP_FONTNAMESIZE, 0, "8.Helv"}};

// Each row gives class, number, text, x, y, width, height, style, frame creation flags, then the
// presentation parameters and their count; a row without parameters ends in nullptr, 0. On screen
// the buttons form two runs: previous, play, stop and next at x 2, 15, 28 and 41, then delete,
// settings, open and close at 95, 111, 127 and 143. The rows are in another order, and since that
// order is the tab order, sorting them by position would change how the keyboard moves through the
// window.
const DLGITEM_DEF aMainItems[] = {
    {WC_FRAME, DLG_MAIN, "Tunedeck V0.86ß", 92, 44, 360, 122,
     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TASKLIST | FCF_ICON, nullptr, 0},
    {WC_BUTTON, PB_CLOSE, "#9001", 143, 1, 14, 11, flBitmapButton, 0, aCloseButtonPP, std::size(aCloseButtonPP)},
    {WC_BUTTON, PB_DELETE, "#8000", 95, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SETTINGS, "#9008", 111, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_STOP, "#9004", 28, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_OPEN, "#9000", 127, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_PLAY, "#9002", 15, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_PREV, "#9006", 2, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
    {WC_BUTTON, PB_NEXT, "#9007", 41, 1, 14, 11, flBitmapButton, 0, nullptr, 0},
};

// ---- 900: the queue window, sized and laid out by its procedure

const DLGITEM_DEF aQueueItems[] = {
    {WC_FRAME, DLG_QUEUE, "Tunedeck Queue", 0, 0, 163, 150, WS_VISIBLE | WS_CLIPSIBLINGS,
     FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON, nullptr,
     0},
    {WC_ROWLIST, RL_QUEUE, "No.\tTitle\tLength", 0, 0, 163, 150, WS_VISIBLE | WS_TABSTOP, 0, nullptr, 0},
};

// ---- 500: the settings notebook

const DLGITEM_DEF aNotebookItems[] = {
    {WC_FRAME, DLG_NOTEBOOK, TR_NOOP("Tunedeck Setup"), 37, 14, 239, 208, WS_VISIBLE | FS_DLGBORDER,
     FCF_TITLEBAR | FCF_SYSMENU | FCF_MAXBUTTON, nullptr, 0},
    {WC_NOTEBOOK, ID_NOTEBOOK, "", 0, 13, 239, 195,
     WS_VISIBLE | WS_GROUP | WS_TABSTOP | BKS_BACKPAGESTR | BKS_MAJORTABBOTTOM | BKS_SPIRALBIND |
         BKS_TABBEDDIALOG | BKS_TABTEXTCENTER,
     0, nullptr, 0},
    {WC_BUTTON, PB_NOTEBOOK_OK, TR_NOOP("OK"), 0, 0, 40, 12, flPushButton, 0, nullptr, 0},
};

// ---- 600: the General page

const DLGITEM_DEF aGeneralItems[] = {
    {WC_FRAME, DLG_GENERAL, TR_NOOP("General Setup"), 8, 9, 230, 164, flPage, 0, nullptr, 0},
    {WC_STATIC, GB_GENERAL, TR_NOOP("General Tunedeck Settings"), 8, 4, 214, 149, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, GB_MIXER, TR_NOOP("External Mixer"), 14, 111, 202, 33, flGroupBox, 0, nullptr, 0},
    {WC_BUTTON, PB_MIXER_FIND, TR_NOOP("Find"), 178, 119, 34, 14, flPushButton, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_MIXER, "", 20, 122, 152, 8, flEntryField, 0, nullptr, 0},
    {WC_STATIC, GB_QUEUING, TR_NOOP("Queuing Options"), 14, 54, 112, 52, flGroupBox, 0, nullptr, 0},
    {WC_BUTTON, RB_NO_QUEUING, TR_NOOP("No Queuing"), 20, 86, 104, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, RB_APPEND, TR_NOOP("Append to Queue"), 20, 73, 104, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, RB_INSERT, TR_NOOP("Insert into Queue"), 20, 60, 104, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, CB_BMP_BG, TR_NOOP("Bitmaped Background"), 20, 18, 104, 10, flCheckBox, 0, nullptr, 0},
    {WC_BUTTON, CB_CONFIRM_DEL, TR_NOOP("Confirm on Delete"), 20, 29, 104, 10, flCheckBox, 0, nullptr, 0},
    {WC_BUTTON, CB_AUTOPLAY, TR_NOOP("Auto Play"), 20, 40, 104, 10, flCheckBox, 0, nullptr, 0},
    {WC_BUTTON, CB_KEEP_QUEUE, TR_NOOP("Keep the Queue"), 20, 7, 104, 10, flCheckBox, 0, nullptr, 0},
    // Its own group, so that its buttons and the queuing buttons do not
    // clear each other.
    {WC_STATIC, GB_REPEAT, TR_NOOP("Repeat"), 130, 54, 86, 52, flGroupBox, 0, nullptr, 0},
    {WC_BUTTON, RB_REPEAT_OFF, TR_NOOP("Off"), 136, 86, 78, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, RB_REPEAT_ALL, TR_NOOP("All Songs"), 136, 73, 78, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, RB_REPEAT_ONE, TR_NOOP("The Current Song"), 136, 60, 78, 10, flRadioButton, 0, nullptr, 0},
    {WC_BUTTON, CB_SHUFFLE, TR_NOOP("Shuffle"), 130, 40, 90, 10, flCheckBox, 0, nullptr, 0},
    {WC_BUTTON, CB_KEEP_PLAYED, TR_NOOP("Keep Played Songs"), 130, 29, 90, 10, flCheckBox, 0, nullptr, 0},
    {WC_BUTTON, CB_NOTIFY, TR_NOOP("Song Notifications"), 130, 18, 90, 10, flCheckBox, 0, nullptr, 0},
};

// ---- 200: the Players page

const DLGITEM_DEF aPlayersItems[] = {
    {WC_FRAME, DLG_PLAYERS, TR_NOOP("Tunedeck Setup"), 6, 26, 218, 153, flPage, 0, nullptr, 0},
    {WC_STATIC, GB_PLAYER_SETTINGS, TR_NOOP("Player Settings"), 1, 2, 213, 93, flGroupBox, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_PARAMETERS, "", 10, 63, 96, 8, flEntryField, 0, nullptr, 0},
    {WC_STATIC, ST_PARAMETERS, TR_NOOP("Parameters"), 9, 74, 96, 8, flText, 0, nullptr, 0},
    {WC_BUTTON, CB_START_MINIMIZED, TR_NOOP("Start Minimized"), 9, 44, 97, 10, flCheckBox | WS_DISABLED, 0,
     nullptr, 0},
    {WC_STATIC, GB_AUDIO_PLAYERS, TR_NOOP("Audio Players"), 2, 99, 212, 54, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, GB_EXTENSIONS, TR_NOOP("Extensions"), 112, 8, 96, 80, flGroupBox, 0, nullptr, 0},
    {WC_BUTTON, PB_PLAYER_CHANGE, TR_NOOP("Change"), 164, 119, 44, 12, flPushButton, 0, nullptr, 0},
    {WC_BUTTON, PB_PLAYER_REMOVE, TR_NOOP("Remove"), 164, 106, 44, 12, flPushButton, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_EXTENSION, "", 122, 69, 36, 8, flEntryField, 0, nullptr, 0},
    {WC_BUTTON, PB_EXT_ADD, TR_NOOP("Add"), 171, 66, 33, 14, flPushButton, 0, nullptr, 0},
    {WC_BUTTON, PB_EXT_REMOVE, TR_NOOP("Remove"), 114, 27, 41, 14, flPushButton, 0, nullptr, 0},
    {WC_STATIC, ST_ARROW_DOWN, "▼", 183, 54, 16, 9, flText, 0, nullptr, 0},
    {WC_STATIC, ST_ARROW_RIGHT, "►", 162, 67, 9, 10, flText, 0, nullptr, 0},
    {WC_LISTBOX, LB_PLAYERS, "", 7, 104, 152, 39, flListBox, 0, nullptr, 0},
    {WC_LISTBOX, LB_EXTENSIONS, "", 158, 13, 45, 39, flListBox, 0, nullptr, 0},
    {WC_BUTTON, PB_PLAYER_NEW, TR_NOOP("New"), 164, 132, 44, 12, flPushButton, 0, nullptr, 0},
};

// ---- 300: the warning before an extension moves to another player

const DLGITEM_DEF aWarningItems[] = {
    {WC_FRAME, DLG_WARNING, TR_NOOP("Warning"), 42, 58, 156, 71, WS_VISIBLE | FS_DLGBORDER | FS_SYSMODAL,
     FCF_TITLEBAR, nullptr, 0},
    {WC_STATIC, ST_WARN_LINE1, TR_NOOP("This extension is already associated"), 2, 60, 152, 8, flText, 0,
     nullptr, 0},
    {WC_STATIC, ST_WARN_LINE2, TR_NOOP("with the following player!"), 3, 51, 138, 8, flText, 0, nullptr, 0},
    {WC_BUTTON, PB_WARN_CONTINUE, TR_NOOP("Continue"), 23, 2, 49, 14, flPushButton, 0, nullptr, 0},
    {WC_BUTTON, PB_WARN_CANCEL, TR_NOOP("Cancel"), 80, 2, 49, 14, flPushButton, 0, nullptr, 0},
    {WC_STATIC, ST_WARN_LINE3, TR_NOOP("Press continue to remove"), 26, 25, 118, 10, flText, 0, nullptr, 0},
    // Replaced by the conflicting player's name when the dialog opens.
    {WC_STATIC, ST_WARN_PLAYER, TR_NOOP("player"), 4, 41, 140, 8, flText, 0, nullptr, 0},
    {WC_STATIC, ST_WARN_LINE4, TR_NOOP("this association."), 43, 19, 81, 8, flText, 0, nullptr, 0},
};

// ---- 700: the Song Lists page, whose buttons nothing enables

const DLGITEM_DEF aSongListsItems[] = {
    {WC_FRAME, DLG_SONGLISTS, TR_NOOP("Song Lists"), 15, 26, 217, 158,
     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_ADD, TR_NOOP("ADD"), 159, 80, 47, 12, flDisabledButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_REMOVE, TR_NOOP("Remove"), 159, 67, 47, 12, flDisabledButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_UP, TR_NOOP("  Up   ↑"), 162, 30, 40, 11, flDisabledButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_DOWN, TR_NOOP("Down ↓"), 162, 18, 40, 12, flDisabledButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_OPEN, TR_NOOP("Open"), 51, 115, 40, 12, flDisabledButton, 0, nullptr, 0},
    {WC_BUTTON, PB_SL_SAVE, TR_NOOP("Save"), 93, 115, 40, 12, flDisabledButton, 0, nullptr, 0},
    {WC_STATIC, GB_SL_LISTFILE, TR_NOOP("List File"), 39, 112, 138, 39, flGroupBox, 0, nullptr, 0},
    {WC_LISTBOX, LB_SL_FILES, "", 8, 10, 139, 91, WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL, 0, nullptr, 0},
    {WC_ENTRYFIELD, EF_SL_FILENAME, "", 47, 133, 120, 7, flEntryField, 0, nullptr, 0},
    {WC_STATIC, GB_SL_SONGLISTS, TR_NOOP("Song Lists"), 5, 3, 212, 155, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, GB_SL_MOVE, TR_NOOP("Move"), 153, 11, 58, 41, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, GB_SL_FILES, TR_NOOP("Files"), 153, 62, 58, 40, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, ST_SL_FILES, TR_NOOP("Files in this List "), 8, 100, 140, 8, flText, 0, nullptr, 0},
};

// ---- 816: the About page

const PRESPARAM_DEF aAboutTitlePP[] = {{PP_FOREGROUNDCOLOR, 0xC81E1E, nullptr}, {PP_FONTNAMESIZE, 0, "20.Helv"}};
// A font parameter carries its value in the string, point size before face name, and leaves the
// number 0. A colour does the reverse: the number holds it and the string is null.
const PRESPARAM_DEF aAboutVersionPP[] = {{PP_FONTNAMESIZE, 0, "15.Helv"}};
const PRESPARAM_DEF aAboutByPP[] = {{PP_FONTNAMESIZE, 0, "12.Helv"}};
// The colour is red, green and blue in one number, a byte each: 0xC80AE6 is 200, 10, 230, a
// violet.
const PRESPARAM_DEF aAboutAuthorPP[] = {{PP_FOREGROUNDCOLOR, 0xC80AE6, nullptr}, {PP_FONTNAMESIZE, 0, "20.Helv"}};
const PRESPARAM_DEF aAboutSmallPrintPP[] = {{PP_FONTNAMESIZE, 0, "8.Helv"}};

// ST_ABOUT_VERSION stands on two rows, the version and the author line, so the number alone does
// not tell them apart. Numbers also repeat between templates: 802 is ST_ABOUT_TITLE here and
// CB_BMP_BG on the General page, so a control has to be looked up in its own dialog. The speaker
// texts "#807" and "#808" name bitmaps whose numbers equal those of the controls.
const DLGITEM_DEF aAboutItems[] = {
    {WC_FRAME, DLG_ABOUT, TR_NOOP("Dialog Title"), 121, -50, 224, 166, flPage, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_TITLE, "Tunedeck", 41, 132, 141, 16, flCentredText, 0, aAboutTitlePP,
     std::size(aAboutTitlePP)},
    {WC_STATIC, BMP_ABOUT_SPEAKER_R, "#807", 15, 134, 20, 16, WS_VISIBLE | SS_BITMAP, 0, nullptr, 0},
    {WC_STATIC, BMP_ABOUT_SPEAKER_L, "#808", 188, 134, 20, 16, WS_VISIBLE | SS_BITMAP, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_VERSION, TR_NOOP("Version 0.86ß"), 44, 111, 136, 13, flCentredText, 0,
     aAboutVersionPP, std::size(aAboutVersionPP)},
    {WC_STATIC, ST_ABOUT_BY, TR_NOOP("by"), 11, 94, 203, 8, flCentredText & ~WS_GROUP, 0, aAboutByPP,
     std::size(aAboutByPP)},
    {WC_STATIC, ST_ABOUT_VERSION, TR_NOOP("Tunedeck authors"), 17, 69, 192, 20, flCentredText, 0,
     aAboutAuthorPP, std::size(aAboutAuthorPP)},
    {WC_STATIC, ST_ABOUT_EMAIL_LABEL, TR_NOOP("E-Mail"), 113, 57, 31, 8,
     WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_EMAIL, "", 113, 39, 100, 8, flText, 0, nullptr, 0},
    {WC_STATIC, GB_ABOUT_MAIL, TR_NOOP("Snail Mail"), 3, 24, 213, 42, flGroupBox, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_ADDR1, "", 9, 46, 81, 8, flText, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_ADDR2, "", 10, 37, 81, 8, flText, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_ADDR3, "", 10, 27, 75, 8, flText, 0, nullptr, 0},
    {WC_STATIC, ST_ABOUT_COPYRIGHT, TR_NOOP("Copyright © Tunedeck authors"), 4, 13, 210, 8, flText, 0,
     aAboutSmallPrintPP, std::size(aAboutSmallPrintPP)},
    {WC_STATIC, ST_ABOUT_RIGHTS, TR_NOOP("All rights reserved."), 5, 4, 195, 8, flText, 0, aAboutSmallPrintPP,
     std::size(aAboutSmallPrintPP)},
};

// The count comes from the array itself and includes the frame: nine here, for the frame and eight
// buttons. A row added to an array needs no other change. The dialog number stands both here and
// in the frame's row, and the two have to be kept the same.
const DLGTEMPLATE_DEF dlgMain = {DLG_MAIN, aMainItems, std::size(aMainItems)};
const DLGTEMPLATE_DEF dlgPlayers = {DLG_PLAYERS, aPlayersItems, std::size(aPlayersItems)};
// The warning reads by position, not by row: y counts upwards, so the player's name at 41 appears
// between the second line at 51 and the third at 25, although its row comes after both.
const DLGTEMPLATE_DEF dlgWarning = {DLG_WARNING, aWarningItems, std::size(aWarningItems)};
// The notebook control starts at y 13 and is 195 high, which fills the frame's 208 and leaves the
// strip below for the OK button, 12 high. The pages are separate templates, and nothing in this
// one names them.
const DLGTEMPLATE_DEF dlgNotebook = {DLG_NOTEBOOK, aNotebookItems, std::size(aNotebookItems)};
// Its rows keep each set of radio buttons directly behind its group box, the queuing choices first
// and the repeat choices later; a new choice belongs inside its run.
const DLGTEMPLATE_DEF dlgGeneral = {DLG_GENERAL, aGeneralItems, std::size(aGeneralItems)};
const DLGTEMPLATE_DEF dlgSongLists = {DLG_SONGLISTS, aSongListsItems, std::size(aSongListsItems)};
const DLGTEMPLATE_DEF dlgAbout = {DLG_ABOUT, aAboutItems, std::size(aAboutItems)};
// The list's text holds the column headings, separated by tabs, so "No.\tTitle\tLength" gives
// three columns.
const DLGTEMPLATE_DEF dlgQueue = {DLG_QUEUE, aQueueItems, std::size(aQueueItems)};

}  // namespace

// The templates and their item arrays are private to this source file, so this table is the way to
// reach them from outside. A new template has to be entered here as well as defined above.
const DLGTEMPLATE_DEF* const apProgramDialogs[] = {&dlgMain,    &dlgPlayers,   &dlgWarning, &dlgNotebook,
                                                   &dlgGeneral, &dlgSongLists, &dlgAbout,   &dlgQueue};
// Counted from the table, so it follows each added entry. Being const, it and the table are
// visible to other source files only through an earlier extern declaration.
const ULONG cProgramDialogs = std::size(apProgramDialogs);
