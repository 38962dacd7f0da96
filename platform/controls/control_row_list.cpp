// WC_ROWLIST: a list whose rows its owner gives on demand. Only the number
// of rows, the selection and the drop row live here; the texts stay with
// the owner, which is asked for a row (RLN_QUERYROW) when the toolkit shows
// it, so that renewing a list of any length is one change.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/window/presenter.h"

namespace plat::core {

namespace {

// The selection is one run of rows, `first` to `first + count - 1`; a count of 0 means nothing is
// selected, whatever `first` holds.
struct RowListData : ControlData {
    static constexpr const char* kClass = WC_ROWLIST;
    LONG rows = 0;
    LONG first = 0;
    LONG count = 0;
    LONG shownRow = -1;
    // Goes up with each accepted request to show a row, so that asking for the same row twice can
    // still be told apart from asking once.
    ULONG showRequests = 0;
    // From 0 to `rows` inclusive; `rows` itself is the place after the last row.
    LONG dropRow = 0;

    // The selection kept inside the rows.
    void clampSelection() {
        // The inner max keeps the upper bound from falling below the lower one in an empty list,
        // which std::clamp does not allow.
        first = std::clamp<LONG>(first, 0, std::max<LONG>(rows - 1, 0));
        // Needs `first` already clamped, so that `rows - first` is not negative. With 5 rows,
        // first 3 and count 4 become 3 and 2; first 9 and count 2 become 4 and 1.
        count = std::clamp<LONG>(count, 0, rows - first);
    }
};

LONG LongOf(MPARAM mp) { return static_cast<LONG>(LONGFROMMP(mp)); }

void SetRows(HWND hwnd, LONG rows) {
    ChangeControl<RowListData>(hwnd, [&](Window&, RowListData& data) -> ULONG {
        data.rows = std::max<LONG>(rows, 0);
        data.clampSelection();
        data.dropRow = std::min(data.dropRow, data.rows);
        // Reported even when the number is the same, since the owner's texts may differ.
        return CHANGE_ITEMS | CHANGE_SELECTION;
    });
}

// The owner hears of a change only when it came from the user.
bool SelectRows(HWND hwnd, LONG first, LONG count, bool byUser) {
    bool changed = false;
    ChangeControl<RowListData>(hwnd, [&](Window&, RowListData& data) -> ULONG {
        const LONG oldFirst = data.first;
        const LONG oldCount = data.count;
        data.first = first;
        data.count = count;
        data.clampSelection();
        // Compared after clamping: a request that clamps back to the old selection counts as no
        // change.
        changed = data.first != oldFirst || data.count != oldCount;
        // Leaves before the show request below, so a selection made by the user does not ask for a
        // row to be shown.
        if (byUser) return 0u;
        if (data.count > 0) {
            data.shownRow = data.first;
            ++data.showRequests;
        }
        return CHANGE_SELECTION;
    });
    return changed;
}

void ShowRow(HWND hwnd, LONG row) {
    ChangeControl<RowListData>(hwnd, [&](Window&, RowListData& data) -> ULONG {
        // A row outside the list is ignored here, not clamped as a selection is.
        if (row < 0 || row >= data.rows) return 0u;
        data.shownRow = row;
        ++data.showRequests;
        return CHANGE_SELECTION;
    });
}

LONG QuerySelection(HWND hwnd, LONG* pFirst) {
    return ReadControl<RowListData>(hwnd, LONG{0}, [&](const Window&, const RowListData& data) {
        if (pFirst) *pFirst = data.first;
        return data.count;
    });
}

// Sent, not posted, so the owner has handled it on return. Call it outside ChangeControl's
// callback, which runs under the lock: the owner may query the list while it answers.
void NotifyRowOwner(HWND hwnd, USHORT code) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner || owner == HWND_DESKTOP) return;
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code), MPFROMHWND(hwnd));
}

}  // namespace

MRESULT RowListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case RLM_SETROWS:
            SetRows(hwnd, LongOf(mp1));
            return MRFROMLONG(TRUE);
        case RLM_SELECTROWS:
            SelectRows(hwnd, LongOf(mp1), LongOf(mp2), false);
            return MRFROMLONG(TRUE);
        case RLM_QUERYSELECTION:
            return MRFROMLONG(static_cast<ULONG>(QuerySelection(hwnd, static_cast<LONG*>(mp1))));
        case RLM_SHOWROW:
            ShowRow(hwnd, LongOf(mp1));
            return MRFROMLONG(TRUE);
        case RLM_QUERYROWS:
            return MRFROMLONG(static_cast<ULONG>(
                ReadControl<RowListData>(hwnd, LONG{0}, [](const Window&, const RowListData& data) { return data.rows; })));
        case RLM_QUERYDROPROW:
            return MRFROMLONG(static_cast<ULONG>(ReadControl<RowListData>(
                hwnd, LONG{0}, [](const Window&, const RowListData& data) { return data.dropRow; })));
        case DM_DRAGOVER:
        case DM_DROP: {
            // The owner decides about files dropped on the list; it asks
            // RLM_QUERYDROPROW where they go.
            const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
            if (owner && owner != HWND_DESKTOP) return WinSendMsg(owner, msg, mp1, mp2);
            // With no owner to decide, the drop is refused.
            return MRFROM2SHORT(DOR_NEVERDROP, 0);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::core

namespace plat {

bool QueryRowList(HWND hwnd, RowListView& out) {
    return core::ReadControl<core::RowListData>(hwnd, false, [&out](const core::Window&, const core::RowListData& data) {
        out = RowListView{data.rows, data.first, data.count, data.shownRow, data.showRequests};
        return true;
    });
}

// The texts are emptied first, so that columns the owner leaves alone read as empty. Sending keeps
// `item` valid while the owner fills it; a null answer gives false.
bool QueryRowItem(HWND hwnd, LONG row, ROWITEM& item) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner || owner == HWND_DESKTOP) return false;
    item.hwndList = hwnd;
    item.lRow = row;
    item.flRow = 0;
    for (CHAR* column : item.aszColumn) column[0] = '\0';
    item.szSpoken[0] = '\0';
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), RLN_QUERYROW),
                      MPFROMP(&item)) != nullptr;
}

void ReportRowSelection(HWND hwnd, LONG first, LONG count) {
    if (core::SelectRows(hwnd, first, count, true)) core::NotifyRowOwner(hwnd, RLN_SELECT);
}

void ReportRowEnter(HWND hwnd) { core::NotifyRowOwner(hwnd, RLN_ENTER); }

void ReportRowKey(HWND hwnd, USHORT flags, USHORT ch, USHORT vkey) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner && owner != HWND_DESKTOP) WinPostMsg(owner, WM_CHAR, MPFROM2SHORT(flags, 1), MPFROM2SHORT(ch, vkey));
}

// With 5 rows, row 9 is stored as 5 and row -1 as 0.
void ReportDropRow(HWND hwnd, LONG row) {
    core::ChangeControl<core::RowListData>(hwnd, [&](core::Window&, core::RowListData& data) -> ULONG {
        data.dropRow = std::clamp<LONG>(row, 0, data.rows);
        return 0u;
    });
}

// The row is stored before the owner is told, so that an RLM_QUERYDROPROW from its handler gets
// the new one.
void ReportRowDragMove(HWND hwnd, LONG row) {
    ReportDropRow(hwnd, row);
    core::NotifyRowOwner(hwnd, RLN_DRAGMOVE);
}

}  // namespace plat
