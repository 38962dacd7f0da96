// Hooks for tests: answer modal boxes and file dialogs, synthesize real
// input, read back what windows show, and control time and failures. Only
// the tests' support libraries (tests/support: tdtestsupport, tdtestsupport_qt
// and the presenter double) define them; the shipped program has none of them.
#pragma once

#include "platform/kernel.h"
#include "platform/types.h"
#include "platform/window.h"

// Called on the main thread once a message box is on screen; the box then
// closes as if the returned button (MBID_) had been pressed. Null restores
// interactive boxes.
typedef ULONG (*PFNTESTMSGBOX)(PCSZ pszText, PCSZ pszCaption, ULONG flStyle, void* pUser);
void PlatTestOnMessageBox(PFNTESTMSGBOX pfn, void* pUser);

// Called on the main thread once a file dialog is on screen, with the
// dialog's record as the caller filled it and the names the dialog lists (its
// current directory's entries that pass the filter). It returns the files to
// choose as full paths (count 0 cancels): the dialog then ends as if the user
// had chosen them.
typedef ULONG (*PFNTESTFILEDLG)(const FILEDLG* pfd, PCSZ const* papszListed, ULONG cListed, PCSZ* papszChoose,
                                ULONG cChooseMax, void* pUser);
void PlatTestOnFileDlg(PFNTESTFILEDLG pfn, void* pUser);

// Real input through the toolkit, delivered by the next message processing.
// Positions are window pixels from the lower left corner.
void PlatTestMouseDown(HWND hwnd, ULONG button, LONG x, LONG y);  // button 1 or 2
void PlatTestMouseUp(HWND hwnd, ULONG button, LONG x, LONG y);
void PlatTestClick(HWND hwnd);                                    // press and release at the centre
void PlatTestKey(HWND hwnd, USHORT vkey, CHAR ch);                // vkey VK_ or 0 for a character
void PlatTestFocus(HWND hwnd);
// A key (VK_UP, VK_DOWN, ...) with Ctrl held.
void PlatTestCtrlKey(HWND hwnd, USHORT vkey);

// Row lists (WC_ROWLIST), as the toolkit shows them: a row's text in a
// column (fSpoken: what a screen reader reads of that cell); whether a row
// shows in the list's view; a double click on a row; files dropped on the
// upper half of a row (before it), or below the last row with row -1.
BOOL PlatTestQueryRowText(HWND hwnd, LONG row, LONG column, BOOL fSpoken, PSZ pszText, ULONG cb);
BOOL PlatTestRowInView(HWND hwnd, LONG row);
void PlatTestDoubleClickRow(HWND hwnd, LONG row);
BOOL PlatTestDropFilesOnRow(HWND hwnd, LONG row, PCSZ const* papszPaths, ULONG cPaths);
// A top-level window resized as the user resizes it, delivered at once.
void PlatTestResizeWindow(HWND hwnd, LONG cx, LONG cy);

// A drop of local files (full paths) on a window, through the toolkit's
// drag-and-drop path, as another application would make it. Returns whether
// the drop was accepted.
BOOL PlatTestDropFiles(HWND hwnd, PCSZ const* papszPaths, ULONG cPaths);
// A drop of data that is not files (a MIME type and bytes): refused.
BOOL PlatTestDropData(HWND hwnd, PCSZ pszMimeType, PCSZ pszData);

// The window's image as it shows on screen, children included: cx * cy
// pixels 0xAARRGGBB, row 0 at the bottom. FALSE when cx or cy do not match
// the window's size.
BOOL PlatTestGrabWindow(HWND hwnd, ULONG* pPixels, LONG cx, LONG cy);
// A bitmap's pixels, the same layout, at its natural size.
BOOL PlatTestBitmapSize(HBITMAP hbm, PLONG pcx, PLONG pcy);
BOOL PlatTestBitmapPixels(HBITMAP hbm, ULONG* pPixels, LONG cx, LONG cy);

// What the toolkit shows of a window's hint: its tool tip, and the name and
// description a screen reader gets, each into a buffer of cb bytes. FALSE
// when the window is not presented.
BOOL PlatTestQueryHint(HWND hwnd, PSZ pszToolTip, PSZ pszAccessibleName, PSZ pszAccessibleDescription,
                       ULONG cb);

// Replaces the clock that timers follow (milliseconds, monotonic); null
// restores the system clock. Timers then fire as the injected time passes.
typedef uint64_t (*PFNTESTCLOCK)();
void PlatTestSetClock(PFNTESTCLOCK pfn);
// How many timers of the window run; for NULLHANDLE, how many of the calling
// thread's windows run altogether.
ULONG PlatTestRunningTimers(HWND hwnd);

// Makes the next DosCreateThread fail with ERROR_NOT_ENOUGH_MEMORY (a
// stand-in for the platform's, linked into the tests whose code starts
// threads).
void PlatTestFailNextThread();
// How many threads DosCreateThread has started with the function pfn in
// this process (the same stand-in).
ULONG PlatTestThreadsStarted(PFNTHREAD pfn);

// Whether the toolkit module has been loaded into this process.
BOOL PlatTestToolkitLoaded();
