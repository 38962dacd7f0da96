// WC_ENTRYFIELD: a single-line edit. Its text is the window's text; the
// user's edits reach the record at once, within the text limit, and gaining
// and losing the focus notify the owner. The toolkit only shows the text and
// reports the edits.
#include <string>

#include "platform/controls/controls.h"
#include "platform/window/presenter.h"

namespace plat::core {

namespace {

constexpr size_t kDefaultTextLimit = 32;

struct EntryFieldData : ControlData {
    static constexpr const char* kClass = WC_ENTRYFIELD;
    size_t limit = kDefaultTextLimit;  // bytes
};

// The limit holds for the user's edits only: text that the program sets is
// kept whole (a path cut to the limit would name another file), and the user
// may still shorten it.
bool StandsLocked(const Window& w, const EntryFieldData& data, const std::string& text) {
    return text.size() <= data.limit || text.size() <= w.text.size();
}

bool SetLimit(HWND hwnd, size_t limit) {
    return ChangeControl<EntryFieldData>(hwnd, [limit](Window&, EntryFieldData& data) -> ULONG {
        data.limit = limit;
        return 0u;
    });
}

// An edit that does not stand leaves the record as it was and the toolkit
// shows that text again.
void Edit(HWND hwnd, const char* typed) {
    const std::string text = typed ? typed : "";
    ChangeControl<EntryFieldData>(hwnd, [&text](Window& w, EntryFieldData& data) -> ULONG {
        if (!StandsLocked(w, data, text)) return CHANGE_TEXT;
        w.text = text;
        return 0u;
    });
}

}  // namespace

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case EM_SETTEXTLIMIT:
            return MRFROMLONG(SetLimit(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
        case WM_INPUT_EDIT:
            Edit(hwnd, static_cast<const char*>(mp1));
            return nullptr;
        case WM_INPUT_FOCUS:
            NotifyOwner(hwnd, mp1 ? EN_SETFOCUS : EN_KILLFOCUS);
            return nullptr;
        case WM_INPUT_OVERFLOW:
            NotifyOwner(hwnd, EN_OVERFLOW);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::core

namespace plat {

bool EntryEditStands(HWND hwnd, const char* text) {
    const std::string proposed = text ? text : "";
    return core::ReadControl<core::EntryFieldData>(
        hwnd, false, [&](const core::Window& w, const core::EntryFieldData& data) {
            return core::StandsLocked(w, data, proposed);
        });
}

void ReportEdit(HWND hwnd, const char* text) { WinSendMsg(hwnd, core::WM_INPUT_EDIT, MPFROMP(text), nullptr); }

void ReportFocus(HWND hwnd, bool gained) {
    WinSendMsg(hwnd, core::WM_INPUT_FOCUS, MPFROMLONG(gained ? TRUE : FALSE), nullptr);
}

// Posted: the owner may answer with a box, which must not run inside the
// toolkit's check of the edit.
void ReportOverflow(HWND hwnd) { WinPostMsg(hwnd, core::WM_INPUT_OVERFLOW, nullptr, nullptr); }

}  // namespace plat
