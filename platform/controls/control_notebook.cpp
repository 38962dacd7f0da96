// WC_NOTEBOOK: pages behind major tabs, each page showing a page window (a
// dialog), with a status line, a page colour and page buttons. The pages,
// their texts and windows, and which page is current live here; the toolkit
// only shows them and reports the user's turns.
//
// The current page's window is told when it stops being the page the user
// works on (WM_ACTIVATE FALSE) and when it becomes it again (TRUE): when the
// page is turned, when the focus leaves the notebook for another window of
// the dialog (the OK button) or comes back, so that a page stores its values
// before OK acts on them, and when the dialog closes, however it closes.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/window/presenter.h"

namespace plat::core {

namespace {

struct NotebookPage {
    ULONG id = 0;
    HWND window = 0;
    uint64_t windowSerial = 0;  // the record the handle named when it was set
    ULONG data = 0;
    std::string tabText;
    std::string statusText;
    bool hasStatus = false;
    bool autoSize = false;
};

struct NotebookData : ControlData {
    static constexpr const char* kClass = WC_NOTEBOOK;
    std::vector<NotebookPage> pages;  // in tab order
    ULONG nextId = 1;
    ULONG current = 0;
    ULONG active = 0;  // the page whose window last got WM_ACTIVATE(TRUE)
    bool hasPageColor = false;
    ULONG pageColor = 0;  // 0xRRGGBB
    bool hasTabSize = false;
    USHORT tabCx = 0, tabCy = 0;
    USHORT buttonCx = 20, buttonCy = 20;

    NotebookPage* find(ULONG id) {
        auto it =
            std::find_if(pages.begin(), pages.end(), [id](const NotebookPage& p) { return p.id == id; });
        return it == pages.end() ? nullptr : &*it;
    }
};

// What the page windows are told once a change is made, the lock released.
struct Activation {
    HWND off = 0;
    HWND on = 0;
};

void Tell(const Activation& a) {
    if (a.off) WinSendMsg(a.off, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(a.off));
    if (a.on) WinSendMsg(a.on, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(a.on));
}

// A page window that was destroyed meanwhile gets nothing (its handle may
// name another window by now). Lock held.
HWND LivingWindowLocked(const NotebookPage* page) {
    if (!page || !page->window) return 0;
    const Window* w = FindLocked(page->window);
    return w && !w->destroying && w->serial == page->windowSerial ? page->window : 0;
}

// The active page stops being the one the user works on. Lock held.
HWND DeactivateLocked(NotebookData& data) {
    const ULONG id = std::exchange(data.active, 0u);
    return LivingWindowLocked(data.find(id));
}

// The current page becomes the one the user works on, unless it is. Lock
// held.
HWND ActivateCurrentLocked(NotebookData& data) {
    NotebookPage* page = data.find(data.current);
    const HWND window = LivingWindowLocked(page);
    if (!window || data.active == data.current) return 0;
    data.active = data.current;
    return window;
}

// Calls change(NotebookData&, Activation&, ULONG& changes) under the lock,
// then tells the page windows. Gives change's answer; `none` for a window
// that is no notebook.
template <class Change>
MRESULT ChangeNotebook(HWND hwnd, MRESULT none, Change change) {
    MRESULT result = none;
    Activation activation;
    ChangeControl<NotebookData>(hwnd, [&](Window&, NotebookData& data) -> ULONG {
        ULONG changes = 0;
        result = change(data, activation, changes);
        return changes;
    });
    Tell(activation);
    return result;
}

MRESULT FromBool(bool b) { return MRFROMLONG(b ? TRUE : FALSE); }

// After the reference page, or first or last; the first page becomes the
// current one. Gives the new page's id.
MRESULT InsertPage(HWND hwnd, ULONG reference, USHORT style, USHORT order) {
    return ChangeNotebook(hwnd, nullptr, [&](NotebookData& data, Activation&, ULONG& changes) {
        NotebookPage page;
        page.id = data.nextId++;
        page.hasStatus = style & BKA_STATUSTEXTON;
        page.autoSize = style & BKA_AUTOPAGESIZE;
        auto at = data.pages.end();
        if (order & BKA_FIRST) at = data.pages.begin();
        if (NotebookPage* ref = data.find(reference); ref && !(order & (BKA_FIRST | BKA_LAST))) {
            at = data.pages.begin() + (ref - data.pages.data()) + 1;
        }
        data.pages.insert(at, page);
        changes = CHANGE_PAGES;
        if (!data.current) {
            data.current = page.id;
            changes |= CHANGE_PAGE;
        }
        return MRFROMLONG(page.id);
    });
}

// A turn to the current page changes nothing.
MRESULT TurnTo(HWND hwnd, ULONG id) {
    return ChangeNotebook(hwnd, FromBool(false), [&](NotebookData& data, Activation& a, ULONG& changes) {
        if (!data.find(id)) return FromBool(false);
        if (data.current == id) return FromBool(true);
        data.current = id;
        changes = CHANGE_PAGE;
        a.off = DeactivateLocked(data);
        a.on = ActivateCurrentLocked(data);
        return FromBool(true);
    });
}

MRESULT SetDimensions(HWND hwnd, USHORT cx, USHORT cy, ULONG which) {
    return ChangeNotebook(hwnd, FromBool(false), [&](NotebookData& data, Activation&, ULONG& changes) {
        if (which == BKA_MAJORTAB) {
            data.hasTabSize = true;
            data.tabCx = cx;
            data.tabCy = cy;
        } else if (which == BKA_PAGEBUTTON) {
            data.buttonCx = cx;
            data.buttonCy = cy;
        } else if (which != BKA_MINORTAB) {
            return FromBool(false);
        }
        changes = CHANGE_PAGES;
        return FromBool(true);
    });
}

// Calls change(NotebookPage&) for the page `id`; FALSE when there is none.
template <class Change>
MRESULT ChangePage(HWND hwnd, ULONG id, ULONG changes, Change change) {
    return ChangeNotebook(hwnd, FromBool(false), [&](NotebookData& data, Activation&, ULONG& out) {
        NotebookPage* page = data.find(id);
        if (!page || !change(*page)) return FromBool(false);
        out = changes;
        return FromBool(true);
    });
}

// The page window must be a window.
MRESULT SetPageWindow(HWND hwnd, ULONG id, HWND window) {
    return ChangePage(hwnd, id, CHANGE_PAGES, [window](NotebookPage& page) {
        const Window* w = window ? FindLocked(window) : nullptr;
        if (!w) return false;
        page.window = window;
        page.windowSerial = w->serial;
        return true;
    });
}

MRESULT SetText(HWND hwnd, ULONG id, const char* text, std::string NotebookPage::*which) {
    return ChangePage(hwnd, id, CHANGE_PAGES, [&](NotebookPage& page) {
        page.*which = text ? text : "";
        return true;
    });
}

MRESULT SetColors(HWND hwnd, ULONG color, ULONG area) {
    return ChangeNotebook(hwnd, FromBool(false), [&](NotebookData& data, Activation&, ULONG& changes) {
        if (area != BKA_BACKGROUNDPAGECOLOR) return FromBool(false);
        data.hasPageColor = true;
        data.pageColor = color & 0xFFFFFFu;
        changes = CHANGE_PAGES;
        return FromBool(true);
    });
}

// The focus came into the notebook or left it for another window; the
// notebook was hidden or is going.
void FocusChanged(HWND hwnd, bool gained) {
    ChangeNotebook(hwnd, nullptr, [gained](NotebookData& data, Activation& a, ULONG&) -> MRESULT {
        if (gained) {
            a.on = ActivateCurrentLocked(data);
        } else {
            a.off = DeactivateLocked(data);
        }
        return nullptr;
    });
}

}  // namespace

MRESULT NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case BKM_INSERTPAGE:
            return InsertPage(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case BKM_TURNTOPAGE:
            return TurnTo(hwnd, LONGFROMMP(mp1));
        case BKM_SETDIMENSIONS:
            return SetDimensions(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), SHORT1FROMMP(mp2));
        case BKM_SETPAGEDATA: {
            const ULONG value = LONGFROMMP(mp2);
            return ChangePage(hwnd, LONGFROMMP(mp1), 0u, [value](NotebookPage& page) {
                page.data = value;
                return true;
            });
        }
        case BKM_SETPAGEWINDOWHWND:
            return SetPageWindow(hwnd, LONGFROMMP(mp1), HWNDFROMMP(mp2));
        case BKM_SETSTATUSLINETEXT:
            return SetText(hwnd, LONGFROMMP(mp1), static_cast<const char*>(mp2), &NotebookPage::statusText);
        case BKM_SETTABTEXT:
            return SetText(hwnd, LONGFROMMP(mp1), static_cast<const char*>(mp2), &NotebookPage::tabText);
        case BKM_SETNOTEBOOKCOLORS:
            return SetColors(hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2));
        case WM_INPUT_TURN:
            TurnTo(hwnd, LONGFROMMP(mp1));
            return nullptr;
        case WM_INPUT_FOCUS:
            FocusChanged(hwnd, mp1 != nullptr);
            return nullptr;
        case WM_INPUT_HIDE:
        case WM_DESTROY:
            FocusChanged(hwnd, false);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::core

namespace plat {

bool QueryNotebook(HWND hwnd, NotebookView& out) {
    return core::ReadControl<core::NotebookData>(
        hwnd, false, [&out](const core::Window&, const core::NotebookData& data) {
            out.pages.clear();
            for (const core::NotebookPage& page : data.pages) {
                out.pages.push_back(NotebookPageView{page.id, page.window, page.tabText, page.statusText,
                                                     page.hasStatus, page.autoSize});
            }
            out.current = data.current;
            out.hasPageColor = data.hasPageColor;
            out.pageColor = data.pageColor;
            out.hasTabSize = data.hasTabSize;
            out.tabCx = data.tabCx;
            out.tabCy = data.tabCy;
            out.buttonCx = data.buttonCx;
            out.buttonCy = data.buttonCy;
            return true;
        });
}

void ReportPageTurn(HWND hwnd, ULONG pageId) {
    WinSendMsg(hwnd, core::WM_INPUT_TURN, MPFROMLONG(pageId), nullptr);
}

void ReportHidden(HWND hwnd) { WinSendMsg(hwnd, core::WM_INPUT_HIDE, nullptr, nullptr); }

}  // namespace plat
