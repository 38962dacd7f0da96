// Dialogs from templates, modal loops and the dialog item helpers.
#include "platform/resources.h"
#include "platform/translation.h"
#include "platform/window.h"
#include "platform/window/presenter.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

// Dialog units are 2 pixels each way.
constexpr LONG kPixelsPerUnit = 2;

// A null array gives an empty list whatever the count says. The hasString flag keeps a missing
// string apart from an empty one.
std::vector<PresParam> PresParamsOf(const DLGITEM_DEF& item) {
    std::vector<PresParam> params;
    for (ULONG i = 0; item.pPresParams && i < item.cPresParams; ++i) {
        const PRESPARAM_DEF& def = item.pPresParams[i];
        PresParam p;
        p.id = def.id;
        p.ulValue = def.ulValue;
        p.hasString = def.pszValue != nullptr;
        if (def.pszValue) p.value = def.pszValue;
        params.push_back(std::move(p));
    }
    return params;
}

// Turns one template item into a creation request, with null class and text becoming empty
// strings. Positions and sizes are doubled: an item at x 10 with cx 50 is created at pixel 20, 100
// pixels wide.
CreateRequest RequestFor(const DLGITEM_DEF& item, HWND parent, HWND owner) {
    CreateRequest req;
    req.parent = parent;
    req.className = item.pszClass ? item.pszClass : "";
    req.text = item.pszText ? PlatText(item.pszText) : "";
    req.style = item.flStyle;
    req.x = item.x * kPixelsPerUnit;
    req.y = item.y * kPixelsPerUnit;
    req.cx = item.cx * kPixelsPerUnit;
    req.cy = item.cy * kPixelsPerUnit;
    req.owner = owner;
    req.id = item.id;
    req.presParams = PresParamsOf(item);
    return req;
}

// Looks at direct children only, in the order of the children list, and returns 0 when none has
// WS_TABSTOP.
HWND FirstTabStop(HWND hwndDlg) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* dlg = FindLocked(hwndDlg);
    if (!dlg) return 0;
    for (HWND child : dlg->children) {
        const Window* c = FindLocked(child);
        if (c && (c->style & WS_TABSTOP)) return child;
    }
    return 0;
}

bool IsPresented(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    return w && !w->isObject;
}

// Whether the dialog is done, with its result; a dialog destroyed without
// WinDismissDlg ends with DID_ERROR.
bool DismissedLocked(HWND hwnd, ULONG& result) {
    const Window* w = FindLocked(hwnd);
    if (!w) {
        result = DID_ERROR;
        return true;
    }
    // The result is written even when the dialog is still open, so callers may rely on it only
    // when true is returned.
    result = w->dialogResult;
    return w->dismissed;
}

}  // namespace

// Item 0 of the template is the frame and the others become its children, which it both parents
// and owns. Returns 0 if any window cannot be created or the dialog does not outlive WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, PVOID pCreateParams) {
    const DLGTEMPLATE_DEF* tmpl = PlatFindDialog(idDlg);
    if (!tmpl || tmpl->cItems == 0 || !pfnDlgProc) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    const DLGITEM_DEF& frameItem = tmpl->pItems[0];
    CreateRequest frameReq = RequestFor(frameItem, hwndParent, hwndOwner);
    frameReq.className = WC_FRAME;
    // The frame starts hidden whatever the template says; its own WS_VISIBLE is honoured only
    // after WM_INITDLG, so the procedure can fill the items before they are seen.
    frameReq.style &= ~WS_VISIBLE;
    frameReq.procOverride = pfnDlgProc;
    frameReq.isDialog = true;
    frameReq.frameFlags = frameItem.flCreateFlags;
    const HWND frame = CreateWindowImpl(frameReq);
    if (!frame) return 0;
    for (ULONG i = 1; i < tmpl->cItems; ++i) {
        if (!CreateWindowImpl(RequestFor(tmpl->pItems[i], frame, frame))) {
            WinDestroyWindow(frame);
            return 0;
        }
    }
    const HWND firstTabStop = FirstTabStop(frame);
    const MRESULT focusSet = WinSendMsg(frame, WM_INITDLG, MPFROMHWND(firstTabStop), pCreateParams);
    // The procedure may have destroyed the dialog while handling WM_INITDLG.
    if (!WinIsWindow(0, frame)) return 0;
    if (frameItem.flStyle & WS_VISIBLE) ShowWindowImpl(frame, true);
    // A nonzero reply means the procedure has placed the focus itself. The tab stop is checked
    // again because the procedure could have destroyed it.
    if (!focusSet && firstTabStop && IsPresented(firstTabStop) && WinIsWindow(0, firstTabStop)) {
        WinSetFocus(HWND_DESKTOP, firstTabStop);
    }
    return frame;
}

// A WM_QUIT met in the loop ends it and is posted again for the loop
// outside.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    const HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    // An owner that was already disabled is left out, so that it is not wrongly enabled at the
    // end.
    const bool disableOwner = WinIsWindow(0, hwndOwner) && WinIsWindowEnabled(hwndOwner);
    if (disableOwner) WinEnableWindow(hwndOwner, FALSE);
    ULONG result = DID_ERROR;
    bool done;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        // The procedure can dismiss the dialog during WM_INITDLG; then it is neither shown nor is
        // the loop entered, and its result stands.
        done = DismissedLocked(dlg, result);
    }
    if (!done) WinShowWindow(dlg, TRUE);
    while (!done) {
        QMSG qmsg;
        if (!WinGetMsg(0, &qmsg, 0, 0, 0)) {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            if (ThreadQueuePtr q = CurrentQueue()) PostLocked(*q, qmsg);
            // DismissedLocked has overwritten the result with that of an open dialog, so it must
            // be set back to DID_ERROR here.
            if (!DismissedLocked(dlg, result)) result = DID_ERROR;
            break;
        }
        WinDispatchMsg(0, &qmsg);
        // Locked only after the dispatch, as the procedure may call WinDismissDlg, which takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(TheState().mutex);
        done = DismissedLocked(dlg, result);
    }
    if (disableOwner && WinIsWindow(0, hwndOwner)) WinEnableWindow(hwndOwner, TRUE);
    // The result was copied out while the window existed, so destroying it now loses nothing.
    if (WinIsWindow(0, dlg)) WinDestroyWindow(dlg);
    return result;
}

// Only marks the dialog and hides it. WinDlgBox sees the mark after its current dispatch, ends its
// loop and destroys the window; a dialog from WinLoadDlg alone stays in existence, hidden.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwndDlg);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        w->dismissed = true;
        w->dialogResult = usResult;
    }
    ShowWindowImpl(hwndDlg, false);
    return TRUE;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    return WinSetWindowText(item, pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        SetError(PMERR_INVALID_HWND);
        // The buffer is terminated on failure too, so a caller that ignores the error reads an
        // empty string.
        if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(item, cchBufferMax, pchBuffer));
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    return WinQueryWindowTextLength(item);
}
