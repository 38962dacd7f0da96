// WC_LISTBOX: a list of text items, single or multiple selection. A change
// of selection, by the user or by LM_SELECTITEM, sends WM_CONTROL(LN_SELECT)
// to the owner; inserting and deleting items never does. The items and the
// selection live here; the toolkit only shows them.
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/window/presenter.h"

namespace plat::core {

namespace {

struct ListItem {
    std::string text;
    bool selected = false;
};

struct ListBoxData : ControlData {
    static constexpr const char* kClass = WC_LISTBOX;
    std::vector<ListItem> items;

    bool valid(LONG index) const { return index >= 0 && index < count(); }
    LONG count() const { return static_cast<LONG>(items.size()); }
};

SHORT IndexOf(MPARAM mp) { return static_cast<SHORT>(SHORT1FROMMP(mp)); }

MRESULT FromIndex(LONG index) { return MRFROMLONG(static_cast<ULONG>(index)); }

// An index outside the list (LIT_END among them) appends. Gives where the
// item went.
LONG Insert(HWND hwnd, SHORT index, const char* text) {
    LONG at = LIT_NONE;
    ChangeControl<ListBoxData>(hwnd, [&](Window&, ListBoxData& data) -> ULONG {
        at = data.valid(index) ? index : data.count();
        data.items.insert(data.items.begin() + at, ListItem{text ? text : "", false});
        return CHANGE_ITEMS;
    });
    return at;
}

// Many items in one change, so that the toolkit shows the list once.
LONG InsertMany(HWND hwnd, const LBOXINFO* pInfo, const PCSZ* apszTexts) {
    if (!pInfo || (!apszTexts && pInfo->ulItemCount)) return 0;
    LONG inserted = 0;
    ChangeControl<ListBoxData>(hwnd, [&](Window&, ListBoxData& data) -> ULONG {
        const LONG at = data.valid(pInfo->lItemIndex) ? pInfo->lItemIndex : data.count();
        std::vector<ListItem> added;
        added.reserve(pInfo->ulItemCount);
        for (ULONG i = 0; i < pInfo->ulItemCount; ++i) {
            added.push_back(ListItem{apszTexts[i] ? apszTexts[i] : "", false});
        }
        data.items.insert(data.items.begin() + at, added.begin(), added.end());
        inserted = static_cast<LONG>(added.size());
        return inserted ? CHANGE_ITEMS : 0u;
    });
    return inserted;
}

// The remaining items keep their selection. Gives the items left.
LONG Delete(HWND hwnd, SHORT index) {
    LONG left = 0;
    ChangeControl<ListBoxData>(hwnd, [&](Window&, ListBoxData& data) -> ULONG {
        const bool valid = data.valid(index);
        if (valid) data.items.erase(data.items.begin() + index);
        left = data.count();
        return valid ? CHANGE_ITEMS : 0u;
    });
    return left;
}

void DeleteAll(HWND hwnd) {
    ChangeControl<ListBoxData>(hwnd, [](Window&, ListBoxData& data) -> ULONG {
        const bool had = !data.items.empty();
        data.items.clear();
        return had ? CHANGE_ITEMS : 0u;
    });
}

// LIT_NONE with `on` FALSE clears the selection; selecting an item of a
// single-selection list clears the others. The owner hears of it even when
// nothing changed, as a program that selects expects.
bool Select(HWND hwnd, SHORT index, bool on) {
    bool done = false;
    ChangeControl<ListBoxData>(hwnd, [&](Window& w, ListBoxData& data) -> ULONG {
        if (index == LIT_NONE && !on) {
            for (ListItem& item : data.items) item.selected = false;
        } else if (data.valid(index)) {
            if (on && !(w.style & LS_MULTIPLESEL)) {
                for (ListItem& item : data.items) item.selected = false;
            }
            data.items[static_cast<size_t>(index)].selected = on;
        } else {
            return 0u;
        }
        done = true;
        return CHANGE_SELECTION;
    });
    if (done) NotifyOwner(hwnd, LN_SELECT);
    return done;
}

// The user's selection; the owner hears of it when it changed.
void SelectByUser(HWND hwnd, const std::vector<SHORT>& selected) {
    bool changed = false;
    ChangeControl<ListBoxData>(hwnd, [&](Window& w, ListBoxData& data) -> ULONG {
        std::vector<bool> next(data.items.size(), false);
        for (SHORT index : selected) {
            if (data.valid(index)) next[static_cast<size_t>(index)] = true;
            if (!(w.style & LS_MULTIPLESEL)) break;
        }
        for (size_t i = 0; i < next.size(); ++i) {
            changed = changed || data.items[i].selected != next[i];
            data.items[i].selected = next[i];
        }
        return changed ? CHANGE_SELECTION : 0u;
    });
    if (changed) NotifyOwner(hwnd, LN_SELECT);
}

// The first selected item after `after` (LIT_FIRST: from the start).
LONG SelectionAfter(HWND hwnd, SHORT after) {
    return ReadControl<ListBoxData>(hwnd, LONG{LIT_NONE}, [after](const Window&, const ListBoxData& data) {
        for (LONG i = after == LIT_FIRST ? 0 : after + 1; data.valid(i); ++i) {
            if (data.items[static_cast<size_t>(i)].selected) return i;
        }
        return LONG{LIT_NONE};
    });
}

// At most cchMax - 1 bytes, never half a character.
LONG ItemText(HWND hwnd, SHORT index, SHORT cchMax, char* buffer) {
    if (!buffer || cchMax <= 0) return 0;
    buffer[0] = '\0';
    return ReadControl<ListBoxData>(hwnd, LONG{0}, [&](const Window&, const ListBoxData& data) {
        return data.valid(index) ? CopyText(data.items[static_cast<size_t>(index)].text, cchMax, buffer) : 0;
    });
}

}  // namespace

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return FromIndex(ReadControl<ListBoxData>(hwnd, LONG{0}, [](const Window&, const ListBoxData& data) { return data.count(); }));
        case LM_INSERTITEM:
            return FromIndex(Insert(hwnd, IndexOf(mp1), static_cast<const char*>(mp2)));
        case LM_INSERTMULTITEMS:
            return FromIndex(
                InsertMany(hwnd, static_cast<const LBOXINFO*>(mp1), static_cast<const PCSZ*>(mp2)));
        case LM_DELETEITEM:
            return FromIndex(Delete(hwnd, IndexOf(mp1)));
        case LM_DELETEALL:
            DeleteAll(hwnd);
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM:
            return MRFROMLONG(Select(hwnd, IndexOf(mp1), SHORT1FROMMP(mp2) != 0) ? TRUE : FALSE);
        case LM_QUERYSELECTION:
            return FromIndex(SelectionAfter(hwnd, IndexOf(mp1)));
        case LM_QUERYITEMTEXT:
            return FromIndex(ItemText(hwnd, IndexOf(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)), static_cast<char*>(mp2)));
        case WM_INPUT_SELECT:
            SelectByUser(hwnd, *static_cast<const std::vector<SHORT>*>(mp1));
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::core

namespace plat {

bool QueryListBox(HWND hwnd, ListBoxView& out) {
    return core::ReadControl<core::ListBoxData>(hwnd, false, [&out](const core::Window&, const core::ListBoxData& data) {
        out.items.clear();
        out.selected.clear();
        for (size_t i = 0; i < data.items.size(); ++i) {
            out.items.push_back(data.items[i].text);
            if (data.items[i].selected) out.selected.push_back(static_cast<SHORT>(i));
        }
        return true;
    });
}

void ReportSelection(HWND hwnd, const std::vector<SHORT>& selected) {
    WinSendMsg(hwnd, core::WM_INPUT_SELECT, MPFROMP(&selected), nullptr);
}

}  // namespace plat
