// Changing window records: position, size, visibility, enabling, focus and
// text. The record changes first; a presented window's toolkit object then
// follows through windowChanged.
#include <algorithm>
#include <functional>

#include "platform/window/presenter.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

// Windows to be painted at once are gathered under the lock but sent their paints after it is
// released: a handler that queries a window takes the same mutex and would otherwise deadlock.
void InvalidateWhole(HWND hwnd, bool includeChildren) {
    std::vector<HWND> syncPaint;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        if (Window* w = FindLocked(hwnd)) InvalidateLocked(*w, nullptr, includeChildren, syncPaint);
    }
    SendSyncPaints(syncPaint);
}

}  // namespace

namespace plat::core {

// The change callback runs with the state mutex held, so it must not call anything that locks it
// again. It edits the record and returns the CHANGE_ bits to pass on; 0 means the toolkit is not
// told.
Outcome ChangeWindow(HWND hwnd, const std::function<ULONG(Window&)>& change) {
    plat::WindowInfo info;
    ULONG changes;
    bool presented;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return Outcome::NoWindow;
        }
        presented = !w->isObject;
        // Object windows may be changed from any thread, presented ones only from the main thread.
        // The test comes before the callback, so a refused call leaves the record as it was.
        if (presented && !IsMainThread()) {
            SetError(PMERR_INVALID_PARAMETER);
            return Outcome::WrongThread;
        }
        changes = change(*w);
        // A copy is taken so that windowChanged can run without the lock and may call back into
        // the record functions.
        if (presented && changes) info = InfoLocked(*w);
    }
    if (presented && changes) {
        // Without a loaded toolkit the record has still changed, and the outcome is still Done.
        if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->windowChanged(info, changes);
    }
    return Outcome::Done;
}

BOOL ShowWindowImpl(HWND hwnd, bool show) {
    const Outcome outcome = ChangeWindow(hwnd, [show](Window& w) -> ULONG {
        const bool was = (w.style & WS_VISIBLE) != 0;
        if (show) {
            w.style |= WS_VISIBLE;
        } else {
            w.style &= ~WS_VISIBLE;
        }
        // The same bit reports showing and hiding; a call that alters nothing reports 0.
        return was == show ? 0u : static_cast<ULONG>(plat::CHANGE_VISIBLE);
    });
    if (outcome != Outcome::Done) return FALSE;
    // Showing repaints the window and its children even when it was already visible.
    if (show) InvalidateWhole(hwnd, true);
    return TRUE;
}

}  // namespace plat::core

BOOL WinShowWindow(HWND hwnd, BOOL fShow) { return ShowWindowImpl(hwnd, fShow != FALSE); }

BOOL WinSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    bool resized = false;
    bool shown = false;
    const Outcome outcome = ChangeWindow(hwnd, [&](Window& w) -> ULONG {
        ULONG changes = 0;
        // Each flag guards its own values: x and y count only with SWP_MOVE, cx and cy only with
        // SWP_SIZE.
        if (fl & SWP_MOVE) {
            w.x = x;
            w.y = y;
            changes |= plat::CHANGE_POSITION;
        }
        if (fl & SWP_SIZE) {
            resized = w.cx != cx || w.cy != cy;
            w.cx = std::max<LONG>(cx, 0);
            w.cy = std::max<LONG>(cy, 0);
            changes |= plat::CHANGE_SIZE;
        }
        // Like SWP_ACTIVATE below, this changes nothing in the record and is only passed on to the
        // presenter.
        if (fl & SWP_ZORDER) changes |= plat::CHANGE_ZORDER;
        if (fl & SWP_SHOW) {
            // Must be read before the style bit is set, or a window just shown would look as if it
            // had been visible. SWP_SHOW wins when SWP_HIDE is given too.
            shown = !(w.style & WS_VISIBLE);
            w.style |= WS_VISIBLE;
            changes |= plat::CHANGE_VISIBLE;
        } else if (fl & SWP_HIDE) {
            w.style &= ~WS_VISIBLE;
            changes |= plat::CHANGE_VISIBLE;
        }
        if (fl & SWP_ACTIVATE) changes |= plat::CHANGE_ACTIVATE;
        return changes;
    });
    if (outcome != Outcome::Done) return FALSE;
    // Children are repainted only when the window has just appeared; a resize alone invalidates
    // the window itself.
    if (shown || resized) InvalidateWhole(hwnd, shown);
    return TRUE;
}

// Returns how many areas exist, not how many were stored. With three areas and cMax 2, two are
// written and 3 is returned; cMax 0 just asks for the count.
ULONG PlatQueryWorkAreas(PRECTL prcl, ULONG cMax) {
    plat::Presenter* presenter = plat::ToolkitIfLoaded();
    if (!presenter) return 0;
    const std::vector<RECTL> areas = presenter->workAreas();
    for (ULONG i = 0; i < cMax && i < areas.size(); ++i) prcl[i] = areas[i];
    return static_cast<ULONG>(areas.size());
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp) {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    *pswp = SWP{};
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    return TRUE;
}

// WM_ENABLE (mp1 = the new state) goes to the window only when its state
// changes.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    const bool enable = fEnable != FALSE;
    bool changed = false;
    const Outcome outcome = ChangeWindow(hwnd, [&](Window& w) -> ULONG {
        // Compares the old state with the wanted one before the bit is touched. For an enabled
        // window and fEnable FALSE, true != false gives changed.
        changed = ((w.style & WS_DISABLED) == 0) != enable;
        if (enable) {
            w.style &= ~WS_DISABLED;
        } else {
            w.style |= WS_DISABLED;
        }
        return changed ? static_cast<ULONG>(plat::CHANGE_ENABLED) : 0u;
    });
    if (outcome != Outcome::Done) return FALSE;
    // Sent after ChangeWindow has released the lock, so the window's procedure can query or change
    // windows while handling it.
    if (changed) WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(enable ? TRUE : FALSE), nullptr);
    return TRUE;
}

// Looks at the window's own bit only; a disabled parent does not count.
BOOL WinIsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

// Only presented windows take the focus; the toolkit keeps it.
BOOL WinSetFocus(HWND, HWND hwndFocus) {
    {
        // The lock covers just this check and is released before setFocus, which may lead to calls
        // that need it.
        std::lock_guard<std::mutex> lock(TheState().mutex);
        const Window* w = FindLocked(hwndFocus);
        if (!w || w->isObject) {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
    }
    plat::Presenter* p = plat::ToolkitIfLoaded();
    if (!p || !IsMainThread()) {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    p->setFocus(hwndFocus);
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    plat::Presenter* p = plat::ToolkitIfLoaded();
    // No toolkit or the wrong thread gives 0 without setting an error.
    if (!p || !IsMainThread()) return 0;
    return p->focusWindow();
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    const std::string text = pszText ? pszText : "";
    const Outcome outcome = ChangeWindow(hwnd, [&](Window& w) -> ULONG {
        w.text = text;
        // Reported even when the text is the same as before.
        return plat::CHANGE_TEXT;
    });
    return outcome == Outcome::Done ? TRUE : FALSE;
}
