// The test hooks of testing.h that the toolkit carries out. Hooks set before
// the module is loaded are kept and handed over when it loads; input and
// read-backs need presented windows, hence the loaded module.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/testing.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

// Gives tests control of message boxes and file dialogs, simulated input, and a view of what
// windows show, by passing requests to the Presenter. Hooks are stored in one process-wide
// PendingHooks under its mutex, and a presenter that is already loaded also gets them at once.
// Input and read-backs go through MainPresenter, so away from the main thread or before loading
// they do nothing or return FALSE.
struct PendingHooks {
    std::mutex mutex;
    PFNTESTMSGBOX messageBox = nullptr;
    void* messageBoxUser = nullptr;
    PFNTESTFILEDLG fileDlg = nullptr;
    void* fileDlgUser = nullptr;
};

// Never freed, so the hooks and their mutex remain valid while static objects are destroyed at
// exit.
PendingHooks& Hooks() {
    static PendingHooks* hooks = new PendingHooks;
    return *hooks;
}

// The presenter, when the caller is on the main thread and it is loaded.
plat::Presenter* MainPresenter() { return IsMainThread() ? plat::ToolkitIfLoaded() : nullptr; }

void Mouse(HWND hwnd, ULONG button, LONG x, LONG y, bool down) {
    if (plat::Presenter* p = MainPresenter()) p->testMouse(hwnd, button, x, y, down);
}

}  // namespace

namespace plat::core {

// Reads each hook and its user pointer under one lock, so the pair matches. The setters run with
// the mutex held and must not call back into PlatTestOnMessageBox or PlatTestOnFileDlg, which
// would lock it again.
void ApplyTestHooks(plat::Presenter& p) {
    PendingHooks& h = Hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.messageBox) p.testSetMessageBoxHook(h.messageBox, h.messageBoxUser);
    if (h.fileDlg) p.testSetFileDlgHook(h.fileDlg, h.fileDlgUser);
}

}  // namespace plat::core

void PlatTestOnMessageBox(PFNTESTMSGBOX pfn, void* pUser) {
    {
        PendingHooks& h = Hooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        h.messageBox = pfn;
        h.messageBoxUser = pUser;
    }
    // Called after the lock is released. A null pfn is passed on too, whereas ApplyTestHooks skips
    // null hooks.
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->testSetMessageBoxHook(pfn, pUser);
}

void PlatTestOnFileDlg(PFNTESTFILEDLG pfn, void* pUser) {
    {
        PendingHooks& h = Hooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        h.fileDlg = pfn;
        h.fileDlgUser = pUser;
    }
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->testSetFileDlgHook(pfn, pUser);
}

void PlatTestMouseDown(HWND hwnd, ULONG button, LONG x, LONG y) { Mouse(hwnd, button, x, y, true); }

void PlatTestMouseUp(HWND hwnd, ULONG button, LONG x, LONG y) { Mouse(hwnd, button, x, y, false); }

// Presses and releases button 1 at the window's centre, rounded down: a 75 by 21 window is clicked
// at (37, 10).
void PlatTestClick(HWND hwnd) {
    SWP swp;
    if (!WinQueryWindowPos(hwnd, &swp)) return;
    Mouse(hwnd, 1, swp.cx / 2, swp.cy / 2, true);
    Mouse(hwnd, 1, swp.cx / 2, swp.cy / 2, false);
}

void PlatTestKey(HWND hwnd, USHORT vkey, CHAR ch) {
    if (plat::Presenter* p = MainPresenter()) p->testKey(hwnd, vkey, ch);
}

void PlatTestFocus(HWND hwnd) {
    if (plat::Presenter* p = MainPresenter()) p->setFocus(hwnd);
}

// Files go as paths (the module makes the uri-list); other data as a MIME
// type and bytes.
BOOL PlatTestDropFiles(HWND hwnd, PCSZ const* papszPaths, ULONG cPaths) {
    plat::Presenter* p = MainPresenter();
    if (!p) return FALSE;
    std::vector<std::string> paths;
    // A null array gives an empty list; a null entry becomes an empty path, so the count is kept.
    for (ULONG i = 0; papszPaths && i < cPaths; ++i) paths.emplace_back(papszPaths[i] ? papszPaths[i] : "");
    return p->testDrop(hwnd, paths, nullptr, nullptr) ? TRUE : FALSE;
}

BOOL PlatTestDropData(HWND hwnd, PCSZ pszMimeType, PCSZ pszData) {
    plat::Presenter* p = MainPresenter();
    if (!p) return FALSE;
    // Null arguments become empty strings, because null type and data pointers are what
    // PlatTestDropFiles passes for a drop of paths.
    return p->testDrop(hwnd, {}, pszMimeType ? pszMimeType : "", pszData ? pszData : "") ? TRUE : FALSE;
}

BOOL PlatTestGrabWindow(HWND hwnd, ULONG* pPixels, LONG cx, LONG cy) {
    plat::Presenter* p = MainPresenter();
    return p && pPixels && p->testGrab(hwnd, pPixels, cx, cy) ? TRUE : FALSE;
}

BOOL PlatTestBitmapSize(HBITMAP hbm, PLONG pcx, PLONG pcy) {
    plat::Presenter* p = MainPresenter();
    LONG cx = 0, cy = 0;
    // The size goes into locals first, so a failure leaves the caller's variables untouched.
    // Either output pointer may be null.
    if (!p || !hbm || !p->testBitmapSize(hbm, cx, cy)) return FALSE;
    if (pcx) *pcx = cx;
    if (pcy) *pcy = cy;
    return TRUE;
}

BOOL PlatTestBitmapPixels(HBITMAP hbm, ULONG* pPixels, LONG cx, LONG cy) {
    plat::Presenter* p = MainPresenter();
    return p && hbm && pPixels && p->testBitmapPixels(hbm, pPixels, cx, cy) ? TRUE : FALSE;
}

BOOL PlatTestQueryHint(HWND hwnd, PSZ pszToolTip, PSZ pszAccessibleName, PSZ pszAccessibleDescription,
                       ULONG cb) {
    plat::Presenter* p = MainPresenter();
    plat::WindowHint shown;
    // All three buffers are required and share the size cb; 0 is refused as it leaves no room for
    // a terminator.
    if (!p || !pszToolTip || !pszAccessibleName || !pszAccessibleDescription || cb == 0 ||
        !p->testHint(hwnd, shown)) {
        return FALSE;
    }
    // Longer text is cut to cb - 1 bytes and terminated: with cb 8, "Play next" becomes "Play ne".
    std::snprintf(pszToolTip, cb, "%s", shown.toolTip.c_str());
    std::snprintf(pszAccessibleName, cb, "%s", shown.accessibleName.c_str());
    std::snprintf(pszAccessibleDescription, cb, "%s", shown.accessibleDescription.c_str());
    return TRUE;
}

// Skips the main-thread test that MainPresenter makes.
BOOL PlatTestToolkitLoaded() { return plat::ToolkitIfLoaded() ? TRUE : FALSE; }
