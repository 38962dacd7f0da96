// Making and destroying windows.
#include <unistd.h>

#include <algorithm>

#include "platform/window/presenter.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

bool FindClassLocked(const std::string& name, WindowClass& out) {
    auto it = TheState().classes.find(name);
    if (it == TheState().classes.end()) return false;
    out = it->second;
    return true;
}

// Object windows have parent HWND_OBJECT or an object window above them.
// -1 when the parent is no window.
int IsObjectParentLocked(HWND parent) {
    if (parent == HWND_OBJECT) return 1;
    if (parent == HWND_DESKTOP) return 0;
    const Window* p = FindLocked(parent);
    if (!p) return -1;
    return p->isObject ? 1 : 0;
}

// Slots are handed out in order first, then reused oldest-freed first, so
// that a stale handle names a new window as late as possible.
ULONG AllocateSlotLocked() {
    State& s = TheState();
    if (s.slots.empty()) s.slots.resize(kSlotCount);
    if (s.nextSlot < kSlotCount) return s.nextSlot++;
    if (s.freeSlots.empty()) return 0;
    const ULONG slot = s.freeSlots.front();
    s.freeSlots.pop_front();
    return slot;
}

}  // namespace

namespace plat::core {

HWND CreateWindowImpl(const CreateRequest& req) {
    if (!CurrentQueue()) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    int object;
    WindowClass cls;
    bool haveClass;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        object = IsObjectParentLocked(req.parent);
        haveClass = FindClassLocked(req.className, cls);
    }
    if (object < 0) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    const bool presented = object == 0;
    if (presented) {
        // Presented windows live on the main thread, which owns the toolkit.
        if (!ClaimMainThread()) {
            SetError(PMERR_INVALID_PARAMETER);
            return 0;
        }
        plat::Toolkit();
    }
    if (!haveClass) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }

    HWND hwnd;
    plat::WindowInfo info;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        std::vector<HWND>* siblings = ChildListLocked(req.parent);
        const ULONG slot = siblings ? AllocateSlotLocked() : 0;
        if (!slot) {
            SetError(siblings ? PMERR_INVALID_PARAMETER : PMERR_INVALID_HWND);
            return 0;
        }
        hwnd = (static_cast<HWND>(getpid()) << kSlotBits) | slot;
        auto w = std::make_unique<Window>();
        w->hwnd = hwnd;
        w->serial = TheState().nextSerial++;
        w->queue = CurrentQueue();
        w->className = req.className;
        w->proc = req.procOverride ? req.procOverride : cls.proc;
        w->classStyle = cls.style;
        w->style = req.style & ~WS_VISIBLE;
        w->frameFlags = req.frameFlags;
        w->isDialog = req.isDialog;
        w->isObject = !presented;
        w->text = req.text;
        w->x = req.x;
        w->y = req.y;
        w->cx = std::max<LONG>(req.cx, 0);
        w->cy = std::max<LONG>(req.cy, 0);
        w->parent = req.parent;
        w->owner = (req.owner == HWND_DESKTOP || FindLocked(req.owner)) ? req.owner : 0;
        w->id = req.id;
        w->presParams = req.presParams;
        siblings->push_back(hwnd);
        if (presented) info = InfoLocked(*w);
        TheState().slots[slot] = std::move(w);
    }
    StartListener();
    if (presented) plat::Toolkit().windowCreated(info);
    // A dialog's procedure gets WM_INITDLG instead.
    if (!req.isDialog) {
        MRESULT refused = WinSendMsg(hwnd, WM_CREATE, req.ctlData, nullptr);
        if (refused) {
            WinDestroyWindow(hwnd);
            return 0;
        }
        if (!WinIsWindow(0, hwnd)) return 0;
    }
    if (req.style & WS_VISIBLE) ShowWindowImpl(hwnd, true);
    return hwnd;
}

}  // namespace plat::core

// Presentation parameters come only from dialog templates here; a
// pPresParams given directly is not read.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND, ULONG id, PVOID pCtlData, PVOID) {
    if (!pszClass) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    CreateRequest req;
    req.parent = hwndParent;
    req.className = pszClass;
    req.text = pszName ? pszName : "";
    req.style = flStyle;
    req.x = x;
    req.y = y;
    req.cx = cx;
    req.cy = cy;
    req.owner = hwndOwner;
    req.id = id;
    req.ctlData = pCtlData;
    return CreateWindowImpl(req);
}

// Children first, each with WM_DESTROY (sent on its own thread), then the
// window itself. Pending sends to it complete with 0 and PMERR_INVALID_HWND,
// its timers and queued messages (but WM_QUIT) go, and its slot is freed.
BOOL WinDestroyWindow(HWND hwnd) {
    bool presented;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        presented = !w->isObject;
        if (presented && !IsMainThread()) {
            SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
    }
    // Children made meanwhile (by a WM_DESTROY handler) go as well.
    bool destroyedSelf = false;
    for (;;) {
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            Window* w = FindLocked(hwnd);
            if (!w) return TRUE;
            // One being destroyed already (further up this stack) removes
            // itself when done.
            for (HWND child : w->children) {
                const Window* c = FindLocked(child);
                if (c && !c->destroying) children.push_back(child);
            }
        }
        if (children.empty() && destroyedSelf) break;
        for (HWND child : children) {
            if (!WinDestroyWindow(child)) {
                // A child that cannot go the regular way leaves the tree anyway.
                std::lock_guard<std::mutex> lock(TheState().mutex);
                if (Window* w = FindLocked(hwnd)) std::erase(w->children, child);
            }
        }
        if (!destroyedSelf) {
            WinSendMsg(hwnd, WM_DESTROY, nullptr, nullptr);
            if (presented) {
                if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->windowDestroyed(hwnd);
            }
            destroyedSelf = true;
        }
    }

    std::vector<PendingSendPtr> completed;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) return TRUE;
        ThreadQueue& q = *w->queue;
        RemoveTimersLocked(q, hwnd);
        // WM_QUIT ends the thread's loop, whichever window it was posted to.
        std::erase_if(q.posted, [hwnd](const QMSG& m) { return m.hwnd == hwnd && m.msg != WM_QUIT; });
        std::erase_if(q.sent, [&](const PendingSendPtr& s) {
            if (s->call || s->hwnd != hwnd) return false;
            FailSendLocked(s, PMERR_INVALID_HWND, completed);
            return true;
        });
        if (std::vector<HWND>* siblings = ChildListLocked(w->parent)) std::erase(*siblings, hwnd);
        const ULONG slot = hwnd & (kSlotCount - 1);
        TheState().slots[slot].reset();
        TheState().freeSlots.push_back(slot);
    }
    RunCompletions(completed);
    return TRUE;
}
