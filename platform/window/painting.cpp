// Update regions and WM_PAINT, presentation spaces and the drawing calls,
// which the toolkit module carries out on the window's image. Colours reach
// the module as 0xRRGGBB.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/window/presenter.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

RECTL WholeWindow(const Window& w) { return RECTL{0, 0, w.cx, w.cy}; }

// A rectangle without width or height is empty, and so is an inverted one, which is what Intersect
// gives for areas that do not meet: x ranges 0 to 10 and 20 to 30 yield left 20, right 10.
bool IsEmpty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}

// The smallest rectangle around both, which can cover ground in neither: {0,0,10,10} and
// {20,20,30,30} give {0,0,30,30}.
RECTL Bounds(const RECTL& a, const RECTL& b) {
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

bool SyncPaints(const Window& w) { return ((w.classStyle | w.style) & CS_SYNCPAINT) != 0; }

// The presenter for drawing: presentation spaces exist only on the main
// thread.
plat::Presenter* DrawingPresenter(HPS hps) {
    // On another thread this gives null, so the drawing calls built on it report failure without
    // touching the module.
    if (!hps || !IsMainThread()) return nullptr;
    return plat::ToolkitIfLoaded();
}

// CLR_ indices and SYSCLR_DIALOGBACKGROUND as RGB; values from 16 up are
// taken as RGB already.
LONG RgbOfColor(LONG color) {
    switch (color) {
        case CLR_WHITE:
        case CLR_BACKGROUND:
            return 0xFFFFFF;
        case CLR_BLACK:
        case CLR_NEUTRAL:
            return 0x000000;
        case CLR_BLUE:
            return 0x0000FF;
        case CLR_RED:
            return 0xFF0000;
        case CLR_PINK:
            return 0xFF00FF;
        case CLR_GREEN:
            return 0x00FF00;
        case CLR_CYAN:
            return 0x00FFFF;
        case CLR_YELLOW:
            return 0xFFFF00;
        case CLR_DARKGRAY:
            return 0x808080;
        case CLR_DARKBLUE:
            return 0x000080;
        case CLR_DARKRED:
            return 0x800000;
        case CLR_DARKPINK:
            return 0x800080;
        case CLR_DARKGREEN:
            return 0x008000;
        case CLR_DARKCYAN:
            return 0x008080;
        case CLR_BROWN:
            return 0x808000;
        case CLR_PALEGRAY:
        case SYSCLR_DIALOGBACKGROUND:
            return 0xCCCCCC;
        default:
            // Only the low 24 bits of a larger value count, so 0x12345678 becomes 0x345678; a
            // smaller value with no case above, negative ones included, becomes black.
            return color > CLR_PALEGRAY ? (color & 0xFFFFFF) : 0x000000;
    }
}

}  // namespace

namespace plat::core {

// Appends the windows of this queue that are due for painting, in slot order; a limit of 0 means
// no limit. A window that is not showing is passed over but keeps its update region. The caller
// holds the state mutex.
void PendingPaintsLocked(const ThreadQueue& q, std::vector<HWND>& out, size_t limit) {
    for (const auto& w : TheState().slots) {
        if (!w || w->queue.get() != &q || !w->hasUpdate || w->isObject || !IsShowingLocked(*w)) continue;
        out.push_back(w->hwnd);
        if (limit && out.size() >= limit) return;
    }
}

// Takes nothing off the window: it stays due until hasUpdate is cleared, as WinBeginPaint does, so
// a procedure that leaves it set gets WM_PAINT again on a later fetch.
bool TakePaintLocked(const ThreadQueue& q, QMSG& out) {
    std::vector<HWND> first;
    PendingPaintsLocked(q, first, 1);
    if (first.empty()) return false;
    out = QMSG{};
    out.hwnd = first.front();
    out.msg = WM_PAINT;
    out.time = static_cast<ULONG>(NowMs());
    return true;
}

// Adds an area, or the whole window for a null prcl, to the update region. The caller holds the
// state mutex, so synchronous paints are only collected in syncPaint; pass them to SendSyncPaints
// once the mutex is released.
void InvalidateLocked(Window& w, const RECTL* prcl, bool includeChildren, std::vector<HWND>& syncPaint) {
    if (w.isObject) return;
    const RECTL area = prcl ? Intersect(*prcl, WholeWindow(w)) : WholeWindow(w);
    // An area wholly outside the window ends here, before the children are looked at.
    if (IsEmpty(area)) return;
    if (HasImage(w)) {
        // One rectangle is kept per window, so separate areas merge into their bounds.
        w.update = w.hasUpdate ? Bounds(w.update, area) : area;
        w.hasUpdate = true;
        if (SyncPaints(w) && IsShowingLocked(w)) syncPaint.push_back(w.hwnd);
        WakeMainIfQueueLocked(*w.queue);
    }
    // A window without an image records nothing for itself but still passes the area on.
    if (!includeChildren) return;
    for (HWND hwndChild : w.children) {
        Window* c = FindLocked(hwndChild);
        if (!c) continue;
        // Moves the area into the child's coordinates: {10,10,50,50} over a child at (20,5)
        // becomes {-10,5,30,45}, which the call below clips to the child. A null prcl stays null,
        // so each child is invalidated whole.
        const RECTL inChild{area.xLeft - c->x, area.yBottom - c->y, area.xRight - c->x, area.yTop - c->y};
        InvalidateLocked(*c, prcl ? &inChild : nullptr, true, syncPaint);
    }
}

// Must be called without the state mutex, which it takes itself and which window procedures need
// for their own calls.
void SendSyncPaints(const std::vector<HWND>& syncPaint) {
    for (HWND hwnd : syncPaint) {
        bool due;
        {
            std::lock_guard<std::mutex> lock(TheState().mutex);
            const Window* w = FindLocked(hwnd);
            // Looked up afresh for each window, since an earlier paint may have destroyed this one
            // or made it valid.
            due = w && w->hasUpdate;
        }
        if (due) WinSendMsg(hwnd, WM_PAINT, nullptr, nullptr);
    }
}

// The main thread may be waiting in pumpEvents, which ends on wake() and not on a change to the
// queue.
void WakeMainIfQueueLocked(const ThreadQueue& q) {
    if (q.tid != MainThreadTid()) return;
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->wake();
}

}  // namespace plat::core

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    std::vector<HWND> syncPaint;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        InvalidateLocked(*w, prcl, fIncludeChildren != FALSE, syncPaint);
    }
    SendSyncPaints(syncPaint);
    return TRUE;
}

// The update rectangle goes to *prclPaint (the whole window when there is
// none) and the window is valid again.
HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    RECTL update;
    bool presented;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        update = w->hasUpdate ? w->update : WholeWindow(*w);
        // Cleared before any drawing, so an invalidation made during the paint counts as a new one
        // and is not lost.
        w->hasUpdate = false;
        presented = !w->isObject;
    }
    if (prclPaint) *prclPaint = update;
    plat::Presenter* p = plat::ToolkitIfLoaded();
    // By this point the rectangle is filled in and the window is valid, even if no presentation
    // space can be given.
    if (!presented || !p || !IsMainThread()) return 0;
    return p->getPS(hwnd, &update);
}

BOOL WinEndPaint(HPS hps) { return WinReleasePS(hps); }

HPS WinGetPS(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        const Window* w = FindLocked(hwnd);
        if (!w || w->isObject) {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
    }
    plat::Presenter* p = plat::ToolkitIfLoaded();
    if (!p || !IsMainThread()) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    // No clip, and the update region is left as it is.
    return p->getPS(hwnd, nullptr);
}

BOOL WinReleasePS(HPS hps) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p) return FALSE;
    p->releasePS(hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p || !prcl) return FALSE;
    p->fillRect(hps, *prcl, RgbOfColor(lColor));
    return TRUE;
}

// A null bitmap draws nothing and is no error.
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const POINTL* pptlDst, LONG, LONG, ULONG) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p || !pptlDst) return FALSE;
    if (hbm) p->drawBitmap(hps, hbm, prclSrc, *pptlDst);
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p || !prcl || !lpchText) return 0;
    // A negative length means the text is null-terminated.
    const LONG cch = cchText < 0 ? static_cast<LONG>(std::strlen(lpchText)) : cchText;
    return p->drawText(hps, lpchText, cch, *prcl, RgbOfColor(clrFore), RgbOfColor(clrBack), flCmd);
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p) return FALSE;
    p->setColor(hps, RgbOfColor(lColor));
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p || !pptl) return FALSE;
    p->setCurrentPosition(hps, *pptl);
    return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* pptl) {
    plat::Presenter* p = DrawingPresenter(hps);
    if (!p || !pptl) return 0;
    p->line(hps, *pptl);
    return 1;
}

// Each bitmap is decoded once, on the main thread, and kept for the life of
// the process.
HBITMAP GpiLoadBitmap(HPS, HMODULE, ULONG idBitmap, LONG, LONG) {
    // An unknown id fails here, before the toolkit would be loaded.
    const BITMAP_RESOURCE* res = PlatFindBitmap(idBitmap);
    if (!res) return 0;
    static std::mutex cacheMutex;
    static std::map<ULONG, HBITMAP>* cache = new std::map<ULONG, HBITMAP>;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache->find(idBitmap);
        if (it != cache->end()) return it->second;
    }
    // The cache mutex is not held across this call: the main thread may itself be waiting for it
    // in this function, and neither side could then go on.
    MRESULT loaded = RunOnMainThread(
        [res]() -> MRESULT { return reinterpret_cast<MRESULT>(plat::Toolkit().loadBitmap(*res)); }, nullptr);
    const HBITMAP hbm = reinterpret_cast<HBITMAP>(loaded);
    // A failed load is not cached, so the next call tries again.
    if (hbm) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        cache->emplace(idBitmap, hbm);
    }
    return hbm;
}
