// The settings notebook (dialog 500) and its pages: General, Players, Song
// Lists and About.
#pragma once

#include "platform/platform.h"

// One notebook page.
typedef struct stBOOK_FORMAT {
    PFNWP Func;          // the page dialog's procedure
    HWND FrameHwnd;      // the page dialog, filled in when the notebook opens
    LONG PageId;         // the notebook's id for the page, filled in when it opens
    USHORT DialogId;     // the page's dialog template
    USHORT FirstCtl;     // always 0
    USHORT PageType;     // page style bits for the notebook
    PCSZ TabString;
    PCSZ DilString;      // status line text
} BOOK_FORMAT;

extern BOOK_FORMAT BookData1[30];

MRESULT fnNoteBook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT fnGenSetup(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT fnSetup(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT fnWarning(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT fnSongList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Where the notebook (cx by cy pixels) opens beside its owner, whose place
// is swpOwner: on the owner's screen (the work area that holds the owner's
// centre, else the one it overlaps most, else the first), to the owner's
// right where it fits there, else to its left, tops level; always kept inside
// that work area, its top first when it is higher than the area.
POINTL NotebookBeside(const SWP& swpOwner, LONG cx, LONG cy, const RECTL* pAreas, ULONG cAreas);

// The notebook's OK: the list that the Song Lists page edited becomes the
// queue of the main window hwndMain (nothing when the list was not changed).
void ApplySongList(HWND hwndMain);
