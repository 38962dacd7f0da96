// The window system: message queues, windows and dialogs, controls,
// painting, timers, message boxes, the standard file dialog and drag and
// drop, under their Presentation Manager names.
//
// Threads: every thread that calls WinInitialize and WinCreateMsgQueue has
// its own queue. WinSendMsg to a window of the calling thread calls its
// procedure at once; to a window of another thread it hands the message to
// that thread and waits for the result, handling meanwhile what other threads
// send to the caller's own windows. To a window of another process of the
// same user it travels over a per-user local socket, and fails when the
// receiver is gone or does not answer within five seconds (WinGetLastError
// then gives PMERR_NO_REPLY or PMERR_INVALID_HWND). Only top-level windows
// take messages from other processes, and only messages from WM_USER on with
// an mp1 that is 0 or points into a block given to the receiver (which must
// hold a zero byte) and an mp2 below 0x10000; anything else is dropped, so no
// other process can make a receiver follow a pointer of its choosing.
// WinPostMsg queues.
//
// The toolkit is loaded, and the display opened, only when the first window
// that is not an object window, message box, file dialog or bitmap is made.
// A program that then finds no display prints one line on standard error and
// exits with code 1.
#pragma once

#include "platform/types.h"

// ---- Messages -------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_TRACKFRAME 0x0048
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_CHAR 0x007A
#define WM_USER 0x1000

#define DM_DRAGOVER 0x032E
#define DM_DROP 0x032F

// WM_COMMAND sources (low word of mp2).
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

#define SC_CLOSE 0x8004

// WM_TRACKFRAME
#define TF_MOVE 0x000F

// WM_CHAR: mp1 = MPFROM2SHORT(flags, repeat << 0), mp2 = MPFROM2SHORT(char, vkey)
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_KEYUP 0x0040
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_ESC 0x0F
#define VK_SPACE 0x0C
#define VK_ENTER 0x1E
#define VK_UP 0x16
#define VK_DOWN 0x18
#define VK_DELETE 0x1B
#define KC_CTRL 0x0010
// The media keys (XF86AudioPlay, XF86AudioPause, ...).
#define VK_MEDIA_PLAY 0x60
#define VK_MEDIA_PAUSE 0x61
#define VK_MEDIA_STOP 0x62
#define VK_MEDIA_NEXT 0x63
#define VK_MEDIA_PREV 0x64

// ---- Window styles and classes ------------------------------------------------

#define WS_VISIBLE 0x80000000u
#define WS_DISABLED 0x40000000u
#define WS_CLIPCHILDREN 0x20000000u
#define WS_CLIPSIBLINGS 0x10000000u
#define WS_PARENTCLIP 0x08000000u
#define WS_SAVEBITS 0x04000000u
#define WS_SYNCPAINT 0x02000000u
#define WS_GROUP 0x00010000u
#define WS_TABSTOP 0x00020000u

#define CS_SIZEREDRAW 0x00000004u
#define CS_SYNCPAINT 0x02000000u

// Frame styles (flStyle of a dialog frame).
#define FS_SYSMODAL 0x00000040u
#define FS_DLGBORDER 0x00000080u
#define FS_BORDER 0x00000100u

// Frame creation flags (flCreateFlags of a dialog frame).
#define FCF_TITLEBAR 0x00000001u
#define FCF_SYSMENU 0x00000002u
#define FCF_SIZEBORDER 0x00000008u
#define FCF_MINBUTTON 0x00000010u
#define FCF_MAXBUTTON 0x00000020u
#define FCF_DLGBORDER 0x00000100u
#define FCF_TASKLIST 0x00000800u
#define FCF_ICON 0x00004000u

// Push buttons, check boxes and radio buttons.
#define BS_PUSHBUTTON 0x0000u
#define BS_CHECKBOX 0x0001u
#define BS_AUTOCHECKBOX 0x0002u
#define BS_RADIOBUTTON 0x0003u
#define BS_AUTORADIOBUTTON 0x0004u
#define BS_BITMAP 0x0040u
#define BS_DEFAULT 0x0400u
#define BS_NOPOINTERFOCUS 0x0800u
#define BS_PRIMARYSTYLES 0x000Fu

#define BN_CLICKED 1

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125

// Static controls. Text alignment uses the DT_ flags in the style.
#define SS_TEXT 0x0001u
#define SS_GROUPBOX 0x0002u
#define SS_BITMAP 0x0004u
#define SS_PRIMARYSTYLES 0x000Fu

// Entry fields.
#define ES_LEFT 0x0000u
#define ES_AUTOSCROLL 0x0004u
#define ES_MARGIN 0x0008u
#define EN_SETFOCUS 1
#define EN_KILLFOCUS 2
#define EN_CHANGE 4
#define EN_OVERFLOW 0x0020  // an edit by the user was refused for the text limit
#define EM_SETTEXTLIMIT 0x0143

// List boxes.
#define LS_MULTIPLESEL 0x0001u
#define LS_HORZSCROLL 0x0008u
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_QUERYITEMTEXT 0x0168
#define LM_DELETEALL 0x016E
// Inserts many items with one change of the list (mp1 a PLBOXINFO, mp2 an
// array of ulItemCount texts); answers the number inserted.
#define LM_INSERTMULTITEMS 0x016F
typedef struct _LBOXINFO {
    LONG lItemIndex;  // where the first goes; LIT_END or past the end appends
    ULONG ulItemCount;
    ULONG reserved;
    ULONG reserved2;
} LBOXINFO;
typedef LBOXINFO* PLBOXINFO;
#define LIT_END (-1)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_ENTER 5

// Row lists (WC_ROWLIST, this layer's own class): a list of any length
// whose rows the owner gives on demand, so that a list of 100,000 rows
// costs what one of 30 does. The window text names the columns, separated
// by tabs. The selection is one run of rows. Keys the list does not use
// itself (characters; Delete; Ctrl with Up or Down) go to the owner as
// WM_CHAR.
#define RLM_SETROWS 0x0180       // mp1: the number of rows; every row is asked for anew
#define RLM_SELECTROWS 0x0181    // mp1: the first row, mp2: how many (0: none); the first becomes the cursor, in view
#define RLM_QUERYSELECTION 0x0182  // mp1: a PLONG that gets the first selected row; answers how many
#define RLM_SHOWROW 0x0183       // mp1: a row to bring into view
#define RLM_QUERYROWS 0x0184     // answers the number of rows
#define RLM_QUERYDROPROW 0x0185  // answers the row that files dropped now go before (the row count: at the end)
// Notifications, WM_CONTROL(id, code) to the owner. RLN_QUERYROW's mp2 is
// a PROWITEM to fill; the others' mp2 is the list's window.
#define RLN_SELECT 1     // the user changed the selection
#define RLN_ENTER 5      // Enter or a double click on the cursor's row
#define RLN_QUERYROW 20  // the list needs a row's texts
#define RLN_DRAGMOVE 21  // the user dragged the selection; RLM_QUERYDROPROW says where to
#define ROW_COLUMNS_MAX 4
#define ROW_TEXT_MAX 512
#define ROWF_MARKED 0x0001u  // shown in bold: the row stands out from the others
typedef struct _ROWITEM {
    HWND hwndList;
    LONG lRow;
    ULONG flRow;                                    // out: ROWF_ flags
    CHAR aszColumn[ROW_COLUMNS_MAX][ROW_TEXT_MAX];  // out: what each column shows, UTF-8
    CHAR szSpoken[ROW_TEXT_MAX * 2];                // out: what a screen reader reads of the row
} ROWITEM;
typedef ROWITEM* PROWITEM;

// Notebooks.
#define BKS_BACKPAGESBR 0x00000001u
#define BKS_BACKPAGESBL 0x00000002u
#define BKS_BACKPAGESTR 0x00000004u
#define BKS_BACKPAGESTL 0x00000008u
#define BKS_MAJORTABRIGHT 0x00000010u
#define BKS_MAJORTABLEFT 0x00000020u
#define BKS_MAJORTABTOP 0x00000040u
#define BKS_MAJORTABBOTTOM 0x00000080u
#define BKS_ROUNDEDTABS 0x00000100u
#define BKS_SPIRALBIND 0x00000400u
#define BKS_TABBEDDIALOG 0x00000800u
#define BKS_TABTEXTCENTER 0x00008000u
#define BKM_INSERTPAGE 0x0355
#define BKM_TURNTOPAGE 0x0357
#define BKM_SETDIMENSIONS 0x035E
#define BKM_SETPAGEDATA 0x035F
#define BKM_SETPAGEWINDOWHWND 0x0360
#define BKM_SETSTATUSLINETEXT 0x0361
#define BKM_SETTABTEXT 0x0363
#define BKM_SETNOTEBOOKCOLORS 0x0364
#define BKA_STATUSTEXTON 0x0001
#define BKA_LAST 0x0002
#define BKA_FIRST 0x0004
#define BKA_MAJOR 0x0040
#define BKA_MINOR 0x0080
#define BKA_AUTOPAGESIZE 0x0100
#define BKA_MAJORTAB 0x0001
#define BKA_MINORTAB 0x0002
#define BKA_PAGEBUTTON 0x0100
#define BKA_BACKGROUNDPAGECOLOR 2

// Window classes of the controls, as dialog templates and WinCreateWindow
// name them.
#define WC_FRAME "#1"
#define WC_BUTTON "#3"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_NOTEBOOK "#40"
#define WC_ROWLIST "#90"

// Presentation parameters. Colours are 0xRRGGBB; a font is "N.Face".
#define PP_FOREGROUNDCOLOR 1
#define PP_BACKGROUNDCOLOR 3
#define PP_FONTNAMESIZE 15

// ---- Window relations and positions ------------------------------------------

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

#define QWS_ID (-1)
#define QWL_STYLE (-2)

#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_ACTIVATE 0x0080

// ---- Colours and drawing -----------------------------------------------------

// The dialog background of the desktop's colour scheme.
#define SYSCLR_DIALOGBACKGROUND (-30)

#define CLR_WHITE (-2)
#define CLR_BLACK (-1)
#define CLR_BACKGROUND 0
#define CLR_BLUE 1
#define CLR_RED 2
#define CLR_PINK 3
#define CLR_GREEN 4
#define CLR_CYAN 5
#define CLR_YELLOW 6
#define CLR_NEUTRAL 7
#define CLR_DARKGRAY 8
#define CLR_DARKBLUE 9
#define CLR_DARKRED 10
#define CLR_DARKPINK 11
#define CLR_DARKGREEN 12
#define CLR_DARKCYAN 13
#define CLR_BROWN 14
#define CLR_PALEGRAY 15

#define DT_LEFT 0x0000u
#define DT_TOP 0x0000u
#define DT_CENTER 0x0100u
#define DT_RIGHT 0x0200u
#define DT_VCENTER 0x0400u
#define DT_BOTTOM 0x0800u
#define DT_MNEMONIC 0x2000u
#define DT_WORDBREAK 0x4000u
#define DT_ERASERECT 0x8000u

#define DBM_NORMAL 0x0000

// ---- Message boxes, alarms ----------------------------------------------------

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_YESNO 0x0004
#define MB_NOICON 0x0000
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ERROR 0xFFFF

#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2

// ---- Errors ------------------------------------------------------------------

typedef ULONG ERRORID;
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_PARAMETER 0x1208
// A message to a window of another process got no answer in time.
#define PMERR_NO_REPLY 0x1F01
// There was no memory for the block a message carries.
#define PMERR_NO_MEMORY 0x1F02

// Returns the calling thread's last window-system error and clears it.
ERRORID WinGetLastError(HAB hab);

// ---- Anchor blocks and message queues ---------------------------------------------

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
// The anchor block of the thread whose queue owns hwnd; for HWND_DESKTOP,
// the calling thread's. NULLHANDLE for a window that does not exist.
HAB WinQueryAnchorBlock(HWND hwnd);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

// Takes the next message of the calling thread's queue, handling messages
// sent by other threads meanwhile. WM_PAINT for windows with an update region
// and WM_TIMER come when nothing else is queued. FALSE for WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSendMsg with mp1 pointing to a copy of the cb bytes at pb in a block
// given to the receiving process to read. The receiver gets the same, but to
// another process up to a few KB travel in the message itself, and no block
// is made on either side. Fails with PMERR_NO_MEMORY when a block is needed
// and cannot be made.
MRESULT PlatSendMsgWithCopy(HWND hwnd, ULONG msg, const void* pb, ULONG cb, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Windows ---------------------------------------------------------------------

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);

// Creates a window; position and size in pixels from the parent's lower left
// corner. A window whose parent is HWND_OBJECT is an object window: it has
// messages only and needs no display. WM_CREATE is sent before it returns.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid);

// Which messages other processes (of the same user) may send to this
// process's windows: the function sees each one before it is delivered,
// with whether mp1 is a given block, and answers with one of these. Until
// one is set, every message from WM_USER on is taken (REMOTE_TAKE).
#define REMOTE_REFUSE 0  // refused: the sender's WinSendMsg fails
#define REMOTE_TAKE 1    // delivered; the sender waits for the procedure's result
// Delivered, and the sender is answered (result 0) as soon as the message
// is queued for its live window, without waiting for the procedure: for
// messages whose result means nothing and whose work cannot fail.
#define REMOTE_TAKE_AT_ONCE 2
typedef ULONG (*PFNACCEPTREMOTE)(ULONG msg, BOOL fGivenBlock, MPARAM mp2);
void PlatAcceptFromProcesses(PFNACCEPTREMOTE pfnAccept);
// For a message taken at once (REMOTE_TAKE_AT_ONCE): runs on the receiving
// thread once its given block (mp1, or null) is in this process, before the
// message is queued and its sender answered, so that what it carries can be
// made to last first. mp1 stays valid, and the same, until the window's
// procedure has handled the message.
typedef void (*PFNKEEPREMOTE)(ULONG msg, PVOID mp1, MPARAM mp2);
void PlatKeepFromProcesses(PFNKEEPREMOTE pfnKeep);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);

// The part of each screen that windows may take (what panels leave free),
// in desktop coordinates (from the lower left corner): up to cMax of them
// into prcl, the primary screen first. Returns how many screens there are;
// 0 before the display is open. Main thread.
ULONG PlatQueryWorkAreas(PRECTL prcl, ULONG cMax);
// What the pointer's tool tip and a screen reader tell of a window: the tool
// tip, the accessible name (what the window is) and the accessible
// description (what it shows now); null or empty for none; each shows in
// the user's language where the catalogue has it. Main thread for
// a presented window.
BOOL PlatSetWindowHint(HWND hwnd, PCSZ pszToolTip, PCSZ pszAccessibleName, PCSZ pszAccessibleDescription);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// The default procedures. WinDefDlgProc dismisses a dialog on WM_COMMAND
// (with the command as the result) and on Escape (DID_CANCEL); a dialog that
// is a notebook page passes these on to the dialog that holds the notebook.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Dialogs ---------------------------------------------------------------------

// Creates a dialog from template idDlg of the program's resources (hmod
// NULLHANDLE): the frame, then its controls in template order, which is the
// tab order. Dialog units are 2 pixels each way. Their texts show in the
// user's language where the catalogue has them. WM_INITDLG goes to pfnDlgProc
// with mp2 = pCreateParams before the dialog shows.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Loads the dialog, disables its owner and runs a nested loop that goes on
// dispatching every other message, until WinDismissDlg; then destroys it.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);

// ---- Painting ----------------------------------------------------------------------

// Invalidating a window leads to WM_PAINT: at once for a class with
// CS_SYNCPAINT, otherwise when the queue is empty.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);

// Presentation spaces draw into the window's image, which shows on screen.
// Coordinates are pixels from the window's lower left corner, y upward.
// WinBeginPaint clips to the update region, gives it in *prclPaint and
// validates the window.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
// Draws the bitmap's source rectangle (the whole bitmap when null) with its
// lower left corner at the destination point.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const POINTL* pptlDst, LONG clrFore, LONG clrBack,
                   ULONG fl);
// Draws a single line of text in the rectangle (DT_ alignment); with
// DT_ERASERECT the rectangle is first filled with clrBack. cchText -1 means
// the text is zero-terminated. Returns the number of characters drawn.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);
BOOL GpiSetColor(HPS hps, LONG lColor);
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl);
// Draws from the current position to pptl, both ends included, and makes
// pptl the current position.
LONG GpiLine(HPS hps, const POINTL* pptl);

// Loads bitmap idBitmap of the program's resources at its natural size (cx
// and cy 0). NULLHANDLE when there is no such bitmap. Bitmaps live as long as
// the process.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG cx, LONG cy);

// ---- Timers ------------------------------------------------------------------------

// WM_TIMER (mp1 = the timer id) once per period, at most one pending per
// timer, without drift over a long run.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---- Message boxes and the alarm --------------------------------------------------------

// Shows a modal message box; the text splits into lines at "\n". The text
// and the caption show in the user's language where the catalogue has
// them (platform/translation.h). Callable
// from any thread: the box appears, and is answered, while the main thread
// goes on dispatching. Returns the MBID_ of the button pressed.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// ---- The standard file dialog ------------------------------------------------------------

#define FDS_CENTER 0x00000001u
#define FDS_OPEN_DIALOG 0x00000100u
#define FDS_SAVEAS_DIALOG 0x00000200u
#define FDS_MULTIPLESEL 0x00000400u
// An open dialog that also offers to choose a folder (this layer's own
// flag): its "Open Folder" button chooses the folder selected in the list,
// else the one the dialog shows.
#define FDS_FOLDER_TOO 0x00010000u

struct FILEDLG {
    ULONG cbSize;
    ULONG fl;
    ULONG ulUser;
    LONG lReturn;   // DID_OK or DID_CANCEL
    LONG lSRC;
    PSZ pszTitle;
    PSZ pszOKButton;
    PFNWP pfnDlgProc;
    PSZ pszIType;
    // In, for an open dialog: the filters it offers, null-terminated, each
    // "Name (*.MP3;*.WAV)" (patterns without regard to case; "*" is every
    // file); the first is chosen. With filters, szFullFile names only the
    // initial folder or file.
    PAPSZ papszITypeList;
    PSZ pszIDrive;
    PAPSZ papszIDriveList;
    HMODULE hMod;
    // In: the initial name or patterns ("*.MP3;*.WAV", without regard to
    // case; "*.EXE" lists executable files). Out: the chosen file.
    CHAR szFullFile[CCHMAXPATH];
    // Out, with FDS_MULTIPLESEL: the chosen files in order, or null when
    // one file was chosen (it is then in szFullFile).
    PAPSZ papszFQFilename;
    ULONG ulFQFCount;
    // Out: how many chosen files were left out because their names are not
    // valid text (the dialog shows such a name changed, and the changed name
    // would be another file), and the first of them as the dialog showed it.
    // When every chosen file was left out, lReturn is DID_CANCEL.
    ULONG ulRefusedCount;
    CHAR szRefused[CCHMAXPATH];
    USHORT usDlgId;
    SHORT x;
    SHORT y;
    SHORT sEAType;
};
typedef FILEDLG* PFILEDLG;

// A chosen name that does not fit szFullFile is never cut: the dialog gives
// it only in papszFQFilename.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
BOOL WinFreeFileDlgList(PAPSZ papszFQFilename);

// ---- Drag and drop ----------------------------------------------------------------------

#define DOR_NODROP 0x0000
#define DOR_DROP 0x0001
#define DOR_NEVERDROP 0x0003
#define DO_UNKNOWN 0xBFFF
#define DO_DEFAULT 0xBFFE
#define DO_COPY 0x0010
#define DO_MOVE 0x0020

struct DRAGITEM {
    HWND hwndItem;
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName;  // the file's directory with a trailing '/'
    HSTR hstrSourceName;     // the bare file name
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
};
typedef DRAGITEM* PDRAGITEM;

struct DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;
    HWND hwndSource;
    SHORT xDrop;
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
};
typedef DRAGINFO* PDRAGINFO;

// Files dragged from any application reach the window under the pointer as
// DM_DRAGOVER and DM_DROP with mp1 = the PDRAGINFO. Drags that carry no
// local files are refused before the window sees them.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
// Copies the string into pBuffer, cut to cbBuffer - 1 bytes; returns the
// number of bytes copied without the terminator.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
