// Reading window records: relations, ids, process, styles, text; and the
// record services the toolkit module uses.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/window/presenter.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

// A window still counts while WinDestroyWindow is sending WM_DESTROY; it stops counting once its
// slot is reset.
BOOL WinIsWindow(HAB, HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    return FindLocked(hwnd) ? TRUE : FALSE;
}

// Looks at direct children only, in list order, so the first of two with the same id wins. No
// match gives 0 without an error; only a bad parent sets one.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const std::vector<HWND>* children = ChildListLocked(hwndParent);
    if (!children) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    for (HWND child : *children) {
        const Window* c = FindLocked(child);
        if (c && c->id == id) return child;
    }
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    // These two need just a child list, which ChildListLocked also gives for parents such as
    // HWND_DESKTOP, so they are answered before the handle is looked up as a window.
    if (cmd == QW_TOP || cmd == QW_BOTTOM) {
        const std::vector<HWND>* children = ChildListLocked(hwnd);
        if (!children) {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        if (children->empty()) return 0;
        return cmd == QW_TOP ? children->front() : children->back();
    }
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    switch (cmd) {
        case QW_PARENT:
            return w->parent;
        case QW_OWNER:
            return w->owner;
        case QW_NEXT:
        case QW_PREV: {
            const std::vector<HWND>* siblings = ChildListLocked(w->parent);
            // A record can outlive its place in the tree: WinDestroyWindow takes a child it could
            // not destroy out of the parent's list and goes on. Such a window has no siblings,
            // which is no error.
            if (!siblings) return 0;
            auto it = std::find(siblings->begin(), siblings->end(), hwnd);
            if (it == siblings->end()) return 0;
            // With children A, B, C, the next of B is C and the previous is A; the next of C and
            // the previous of A are 0.
            if (cmd == QW_NEXT) return it + 1 == siblings->end() ? 0 : *(it + 1);
            return it == siblings->begin() ? 0 : *(it - 1);
        }
        default:
            SetError(PMERR_INVALID_PARAMETER);
            return 0;
    }
}

// A handle of another process names its process; the thread is then 0.
BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid) {
    const PID pid = ProcessOfHandle(hwnd);
    // The process id sits above the slot bits, and slot 0 stands for "none left" when slots are
    // allocated, so a handle with slot 0 names no window.
    if (pid == 0 || (hwnd & (kSlotCount - 1)) == 0) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    TID tid = 0;
    // Only this process's records can be checked. A foreign handle succeeds on its process id
    // alone, even if its window is gone.
    if (!IsForeignHandle(hwnd)) {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        const Window* w = FindLocked(hwnd);
        if (!w) {
            SetError(PMERR_INVALID_HWND);
            return FALSE;
        }
        tid = static_cast<TID>(w->queue->tid);
    }
    if (ppid) *ppid = pid;
    if (ptid) *ptid = tid;
    return TRUE;
}

// A style of 0 looks the same as a failure here; only the error set tells them apart.
ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    if (index == QWL_STYLE) return w->style;
    SetError(PMERR_INVALID_PARAMETER);
    return 0;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    // The low 16 bits are returned: an id created as 0x10005 comes back as 5.
    if (index == QWS_ID) return static_cast<USHORT>(w->id);
    SetError(PMERR_INVALID_PARAMETER);
    return 0;
}

// Copies at most cchBufferMax - 1 bytes, never half a character, and
// terminates; returns the bytes copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer) {
    if (!pchBuffer || cchBufferMax <= 0) return 0;
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        // Leaves an empty string, so a caller that ignores the result does not read stale bytes.
        pchBuffer[0] = '\0';
        return 0;
    }
    return CopyText(w->text, cchBufferMax, pchBuffer);
}

// Counts bytes, not characters, and leaves out the terminator: the whole text needs a buffer one
// larger.
LONG WinQueryWindowTextLength(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    return static_cast<LONG>(w->text.size());
}

namespace plat::core {

// cchBufferMax must be at least 1: at 0 the cast would make the limit huge and the copy would
// overrun the buffer.
LONG CopyText(const std::string& text, LONG cchBufferMax, PSZ pchBuffer) {
    // The cut moves back while the first byte left out is a UTF-8 continuation byte. For 61 C3 A9
    // and a buffer of 3, n starts at 2, sees A9, drops to 1 and only 61 is copied.
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(pchBuffer, text.data(), n);
    pchBuffer[n] = '\0';
    return static_cast<LONG>(n);
}

// Repeating the size already recorded posts nothing, nor does an unknown window.
void NoteWindowSized(HWND hwnd, LONG cx, LONG cy) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(TheState().mutex);
        if (Window* w = FindLocked(hwnd)) {
            changed = w->cx != cx || w->cy != cy;
            w->cx = cx;
            w->cy = cy;
        }
    }
    // Each size is cut to 16 bits in the message, while the record keeps it whole: a width of
    // 70000 arrives as 4464.
    if (changed) WinPostMsg(hwnd, WM_SIZE, nullptr, MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
}

}  // namespace plat::core

namespace plat {

// Fills out under the lock; on false it is left untouched.
bool QueryWindowInfo(HWND hwnd, WindowInfo& out) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) return false;
    out = InfoLocked(*w);
    return true;
}

void SetPresentation(HWND hwnd, void* p) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    if (Window* w = FindLocked(hwnd)) w->presentation = p;
}

// Null means either no such window or nothing set yet.
void* Presentation(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    return w ? w->presentation : nullptr;
}

// Unlike a new size, a new position is only recorded; no message is posted.
void NoteWindowMoved(HWND hwnd, LONG x, LONG y) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    if (Window* w = FindLocked(hwnd)) {
        w->x = x;
        w->y = y;
    }
}

void NoteWindowSized(HWND hwnd, LONG cx, LONG cy) { core::NoteWindowSized(hwnd, cx, cy); }

}  // namespace plat
