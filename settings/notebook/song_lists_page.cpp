// The Song Lists page (dialog 700), whose buttons nothing enables, and the
// About page (816): both leave everything to the default procedure.
#include "settings/notebook/notebook.h"

MRESULT fnSongList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
