// The boundary between the window-system core (messages, windows, timers,
// dialogs, processes; no toolkit) and the toolkit module that presents the
// windows on screen. The core loads the module on first need with dlopen and
// calls it only on the main thread (the first thread that makes a window
// that is not an object window), except for wake(), which any thread calls.
//
// Inside the layer only; the program never sees this header.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"
#include "platform/media_controls.h"
#include "platform/resources.h"

namespace plat {

// What the pointer's tool tip and a screen reader tell of a window.
struct WindowHint {
    std::string toolTip;
    std::string accessibleName;
    std::string accessibleDescription;
    bool operator==(const WindowHint&) const = default;
};

// What the media controls show, as PlatSetMediaState gave it.
struct MediaState {
    ULONG status = MEDIA_STOPPED;
    std::string file;  // empty when there is no current song
    ULONG track = 0;
    bool canNext = false;
    bool canPrevious = false;
    bool canPlay = false;
    bool canPause = false;
    std::string title;  // empty where the file names none
    std::string artist;
    std::string album;
    ULONG lengthMs = 0;    // 0 when not known
    LONG positionMs = -1;  // as the state is given; -1 when nothing plays
    bool positionRuns = false;
    bool shuffle = false;
    ULONG loop = MEDIA_LOOP_NONE;
    bool operator==(const MediaState&) const = default;
};

// A snapshot of the core's record of one window, for the module.
struct WindowInfo {
    HWND hwnd = 0;
    HWND hwndParent = 0;     // HWND_DESKTOP for a top-level window
    HWND hwndOwner = 0;
    ULONG id = 0;
    std::string className;   // WC_ names for controls, or a registered class
    ULONG style = 0;         // WS_ and class styles
    ULONG classStyle = 0;    // CS_ styles of a registered class
    ULONG frameFlags = 0;    // FCF_ flags of a frame
    bool isDialog = false;   // a frame made from a dialog template
    std::string text;
    WindowHint hint;
    // Pixels; x, y from the parent's lower left corner (the screen's for a
    // top-level window).
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::vector<PRESPARAM_DEF> presParams;  // pszValue points into presStrings
    std::vector<std::string> presStrings;
};

// What windowChanged() reports.
enum Change : ULONG {
    CHANGE_POSITION = 0x01,
    CHANGE_SIZE = 0x02,
    CHANGE_VISIBLE = 0x04,
    CHANGE_ENABLED = 0x08,
    CHANGE_TEXT = 0x10,
    CHANGE_ZORDER = 0x20,
    CHANGE_ACTIVATE = 0x40,
    CHANGE_FOCUS = 0x80,
    CHANGE_PARENT = 0x100,
    CHANGE_CHECK = 0x200,      // a button's check mark
    CHANGE_ITEMS = 0x400,      // a list box's items
    CHANGE_SELECTION = 0x800,  // a list box's selection
    CHANGE_HINT = 0x1000,      // the tool tip or what a screen reader says
    CHANGE_PAGES = 0x2000,     // a notebook's pages, their texts and windows, its colours and sizes
    CHANGE_PAGE = 0x4000,      // a notebook's current page
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Opens the display. False when there is none; the core then prints one
    // line on standard error and exits with code 1.
    virtual bool open(std::string& error) = 0;

    // ---- The main thread's event pump.
    // Processes toolkit events, returning after at least one event, after
    // wake(), or after timeoutMs (-1: no limit).
    virtual void pumpEvents(int timeoutMs) = 0;
    // Any thread: ends a pumpEvents wait. While the module runs a nested loop
    // of its own (message box, file dialog), it answers a wake by calling
    // plat::DispatchPendingMain() on the main thread, and it calls that again
    // when plat::MainTimeoutMs() runs out, so that sent and posted messages,
    // timers and painting go on meanwhile; the loop ends, with the answer of
    // Escape, when that says a WM_QUIT waits.
    virtual void wake() = 0;

    // ---- Windows. The control classes are the core's (see Controls below).
    virtual void windowCreated(const WindowInfo& w) = 0;
    virtual void windowDestroyed(HWND hwnd) = 0;
    virtual void windowChanged(const WindowInfo& w, ULONG changes) = 0;
    // Default WM_TRACKFRAME with TF_MOVE: let the user drag the frame until
    // the button is released (the window manager's own move where there is
    // one).
    virtual void trackFrame(HWND hwndFrame) = 0;
    // Each screen's work area (what panels leave free) in desktop
    // coordinates, the primary screen first.
    virtual std::vector<RECTL> workAreas() = 0;
    virtual HWND focusWindow() = 0;
    virtual void setFocus(HWND hwnd) = 0;

    // ---- Painting into a window's image (shown on screen). Coordinates are
    // window pixels from the lower left corner. A null clip means the whole
    // window.
    virtual HPS getPS(HWND hwnd, const RECTL* clip) = 0;
    virtual void releasePS(HPS hps) = 0;
    virtual void fillRect(HPS hps, const RECTL& rcl, LONG color) = 0;
    virtual void drawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const POINTL& dst) = 0;
    virtual LONG drawText(HPS hps, const char* text, LONG cch, const RECTL& rcl, LONG fore, LONG back,
                          ULONG flags) = 0;
    virtual void setColor(HPS hps, LONG color) = 0;
    virtual void setCurrentPosition(HPS hps, const POINTL& ptl) = 0;
    virtual void line(HPS hps, const POINTL& ptl) = 0;
    virtual HBITMAP loadBitmap(const BITMAP_RESOURCE& res) = 0;

    // ---- Modal interaction (nested loops, see wake()).
    virtual ULONG messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) = 0;
    // Shows the standard file dialog as fd asks (title, FDS_MULTIPLESEL,
    // the initial name or patterns in szFullFile) and gives the chosen files
    // as full paths in order; false when cancelled. The core fills the
    // record's results from them.
    virtual bool fileDialog(HWND hwndOwner, const FILEDLG& fd, std::vector<std::string>& chosen) = 0;
    virtual void alarm(ULONG type) = 0;

    // ---- The desktop's media controls (platform/media_controls.h). The
    // offer comes once, with the state at that moment; every state after it
    // comes through showMediaState.
    virtual void offerMediaControls(HWND hwnd, ULONG msg, const std::string& name, const std::string& identity,
                                    const MediaState& state) = 0;
    virtual void showMediaState(const MediaState& state) = 0;

    // ---- Desktop notifications (platform/notifications.h).
    virtual void notify(const std::string& summary, const std::string& body) = 0;
};

// The module's entry point, looked up with dlsym.
extern "C" typedef Presenter* (*PFNCREATEPRESENTER)();
#define PLAT_PRESENTER_ENTRY "plat_create_presenter"

// ---- Core services the module calls (main thread). --------------------------

// The presenter, loading the module (and opening the display) on first use.
Presenter& Toolkit();
// The presenter if it has been loaded, else null.
Presenter* ToolkitIfLoaded();
// Stands a presenter in front of the module's, for a process that presents
// through the module but answers some calls itself: wrap is called on the
// main thread with the module's presenter once it has loaded (at once when
// it has) and returns the presenter that the core uses from then on.
typedef Presenter* (*PFNWRAPPRESENTER)(Presenter& module);
void InterposePresenter(PFNWRAPPRESENTER wrap);

// A snapshot of a window's record; false when the handle is not a window.
bool QueryWindowInfo(HWND hwnd, WindowInfo& out);
// The module's own object for a window (its widget), kept by the core.
void SetPresentation(HWND hwnd, void* p);
void* Presentation(HWND hwnd);

// The user moved a frame; the core's record follows.
void NoteWindowMoved(HWND hwnd, LONG x, LONG y);
// The user resized a frame; the core's record follows, and the window is
// posted WM_SIZE (mp2: the new width and height) when its size changed.
void NoteWindowSized(HWND hwnd, LONG cx, LONG cy);

// ---- Controls: WC_FRAME, WC_BUTTON, WC_STATIC, WC_LISTBOX, WC_ENTRYFIELD,
// WC_NOTEBOOK. The core keeps their state and answers their messages. The
// module shows the state, reading it with these calls when windowChanged
// reports CHANGE_CHECK, CHANGE_ITEMS, CHANGE_SELECTION, CHANGE_PAGES,
// CHANGE_PAGE or CHANGE_TEXT, and reports what the user does; the core then
// changes the state and tells the owner (or a notebook's page windows).
// Frames and statics show their record (its text and style) only.

// A check box's or radio button's check mark.
bool QueryButtonChecked(HWND hwnd);
// A push button pressed and released, a check box or radio button clicked.
void ReportClick(HWND hwnd, bool byPointer);

struct ListBoxView {
    std::vector<std::string> items;
    std::vector<SHORT> selected;  // ascending
};
// False when hwnd is no list box.
bool QueryListBox(HWND hwnd, ListBoxView& out);
// The user selected these items (ascending), and only these.
void ReportSelection(HWND hwnd, const std::vector<SHORT>& selected);

// Row lists (WC_ROWLIST): how many rows, the selection (a run), and the
// row last asked to be brought into view, with a count of such requests
// so that the module tells a new one from one it has shown.
struct RowListView {
    LONG rows = 0;
    LONG first = 0;
    LONG count = 0;
    LONG shownRow = -1;
    ULONG showRequests = 0;
};
// False when hwnd is no row list.
bool QueryRowList(HWND hwnd, RowListView& out);
// Asks the owner for a row's texts; false when it gave none.
bool QueryRowItem(HWND hwnd, LONG row, ROWITEM& item);
// The user selected this run of rows (count 0: none).
void ReportRowSelection(HWND hwnd, LONG first, LONG count);
// Enter, or a double click, on the cursor's row.
void ReportRowEnter(HWND hwnd);
// A key the list does not use, for its owner (WM_CHAR's parameters).
void ReportRowKey(HWND hwnd, USHORT flags, USHORT ch, USHORT vkey);
// Where files dragged over the list would go (before this row), and the
// user's drag of the selection let go there.
void ReportDropRow(HWND hwnd, LONG row);
void ReportRowDragMove(HWND hwnd, LONG row);

// Whether an edit by the user that leaves this text in the entry field
// stands (its text limit).
bool EntryEditStands(HWND hwnd, const char* text);
// The user changed the entry field's text; an edit that does not stand is
// undone with CHANGE_TEXT.
void ReportEdit(HWND hwnd, const char* text);
// The entry field gained or lost the focus; for a notebook, the focus came
// into it or left it for another window of the program.
void ReportFocus(HWND hwnd, bool gained);
// The toolkit refused an edit of the entry field that did not stand; the
// owner hears EN_OVERFLOW once the toolkit is done with the edit.
void ReportOverflow(HWND hwnd);

struct NotebookPageView {
    ULONG id = 0;
    HWND window = 0;  // 0 until one is set
    std::string tabText;
    std::string statusText;
    bool hasStatus = false;  // BKA_STATUSTEXTON
    bool autoSize = false;   // BKA_AUTOPAGESIZE: the window fills the page
};
struct NotebookView {
    std::vector<NotebookPageView> pages;  // in tab order
    ULONG current = 0;                    // 0: no page
    bool hasPageColor = false;
    ULONG pageColor = 0;  // 0xRRGGBB
    bool hasTabSize = false;  // else the tabs fit their texts
    USHORT tabCx = 0, tabCy = 0;
    USHORT buttonCx = 0, buttonCy = 0;
};
// False when hwnd is no notebook.
bool QueryNotebook(HWND hwnd, NotebookView& out);
// The user turned to this page (a tab or a page button).
void ReportPageTurn(HWND hwnd, ULONG pageId);
// The notebook was hidden with its dialog, which closes it (not a hide by
// the window system, as when the dialog is minimized).
void ReportHidden(HWND hwnd);

// Drag information for a drop of local files (full paths): each item's
// container name is the file's directory with a trailing '/', its source
// name the bare file name. It stays valid until DestroyDragInfo, which the
// module calls once the DM_DROP or DM_DRAGOVER it was sent with returns;
// DrgFreeDraginfo by the receiver only marks it as done.
PDRAGINFO MakeDragInfo(const std::vector<std::string>& paths, HWND hwndTarget, LONG x, LONG y);
void DestroyDragInfo(PDRAGINFO pdinfo);

// Handles what is pending for the main thread: messages sent by other
// threads and processes, posted messages (WM_QUIT stays queued), due timers
// and paints. Called by the module from its own nested loops. True when a
// WM_QUIT waits: a nested loop then ends, as WinDlgBox's does, so that the
// loop outside takes it.
bool DispatchPendingMain();
// Milliseconds until the main thread's next timer is due; -1 when none.
int MainTimeoutMs();

}  // namespace plat
