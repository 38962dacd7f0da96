// The default window and dialog procedures.
#include "platform/window/presenter.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

// Supplies the behaviour for messages that window and dialog procedures do not handle themselves.
// The dialog procedure deals with its own cases first and passes the rest to the window procedure.
// The helpers hold the shared mutex only while they look up windows, so it is free again before
// messages are sent or the presenter is called.
bool IsPresentedFrame(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    return w && !w->isObject && w->className == WC_FRAME;
}

void TrackFrame(HWND hwnd, MPARAM mp1) {
    // Every bit of TF_MOVE must be set, so a request carrying only some of them is ignored.
    if ((SHORT1FROMMP(mp1) & TF_MOVE) != TF_MOVE || !IsPresentedFrame(hwnd) || !IsMainThread()) return;
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->trackFrame(hwnd);
}

// The nearest dialog above a dialog that is itself a child (a notebook
// page); 0 for a top-level dialog.
HWND AncestorDialog(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    // The walk starts at the parent, so the dialog never finds itself. For a page inside a
    // notebook inside a dialog, it passes the notebook and returns the outer dialog.
    for (const Window* p = w ? FindLocked(w->parent) : nullptr; p; p = FindLocked(p->parent)) {
        if (p->isDialog) return p->hwnd;
    }
    return 0;
}

}  // namespace

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case WM_SYSCOMMAND:
            // Posting WM_CLOSE rather than acting here lets the window's own procedure decide what
            // closing means.
            if (SHORT1FROMMP(mp1) == SC_CLOSE) WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_PAINT: {
            RECTL update;
            // Nothing is drawn, but the begin and end pair marks the update region as painted;
            // without it WM_PAINT would keep coming back.
            WinEndPaint(WinBeginPaint(hwnd, 0, &update));
            return nullptr;
        }
        case WM_TRACKFRAME:
            TrackFrame(hwnd, mp1);
            return nullptr;
        case DM_DRAGOVER:
            return MRFROM2SHORT(DOR_NEVERDROP, 0);
        default:
            return nullptr;
    }
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // FALSE tells WinLoadDlg that focus was not set, so it focuses the first tab stop
            // itself.
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            // A nested dialog hands the command up and returns that answer; only a dialog with no
            // dialog above it is dismissed, with the command id as its result.
            if (HWND dialog = AncestorDialog(hwnd)) return WinSendMsg(dialog, WM_COMMAND, mp1, mp2);
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            WinDismissDlg(hwnd, DID_CANCEL);
            return nullptr;
        case WM_PAINT: {
            RECTL update;
            HPS hps = WinBeginPaint(hwnd, 0, &update);
            WinFillRect(hps, &update, SYSCLR_DIALOGBACKGROUND);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_ACTIVATE:
        case WM_CONTROL:
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
