// WC_BUTTON: push buttons (with a text or a bitmap face), check boxes and
// radio buttons. A push button posts WM_COMMAND to its owner when clicked; a
// check box or radio button changes its check mark when it is automatic and
// then sends WM_CONTROL(BN_CLICKED). The check mark lives here; the toolkit
// only shows it.
#include <algorithm>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/window/presenter.h"

namespace plat::core {

namespace {

struct ButtonData : ControlData {
    static constexpr const char* kClass = WC_BUTTON;
    bool checked = false;
};

ULONG KindOf(ULONG style) { return style & BS_PRIMARYSTYLES; }

bool HasCheckMark(ULONG style) { return KindOf(style) != BS_PUSHBUTTON; }

bool IsRadioLocked(const Window& w, bool automaticOnly) {
    const ULONG kind = KindOf(w.style);
    return w.className == WC_BUTTON &&
           (kind == BS_AUTORADIOBUTTON || (!automaticOnly && kind == BS_RADIOBUTTON));
}

// A group runs from a WS_GROUP window to the next one, in creation
// (template) order. Lock held.
std::vector<Window*> GroupLocked(const Window& w) {
    std::vector<Window*> group;
    const std::vector<HWND>* siblings = ChildListLocked(w.parent);
    if (!siblings) return group;
    auto first = std::find(siblings->begin(), siblings->end(), w.hwnd);
    if (first == siblings->end()) return group;
    while (first != siblings->begin()) {
        const Window* s = FindLocked(*first);
        if (s && (s->style & WS_GROUP)) break;
        --first;
    }
    for (auto it = first; it != siblings->end(); ++it) {
        Window* s = FindLocked(*it);
        if (!s) continue;
        if (it != first && (s->style & WS_GROUP)) break;
        group.push_back(s);
    }
    return group;
}

// The index, counted from the window that begins the group (0), of its
// checked radio button; -1 when none is checked.
LONG CheckIndex(HWND hwnd) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) return -1;
    const std::vector<Window*> group = GroupLocked(*w);
    for (size_t i = 0; i < group.size(); ++i) {
        if (!IsRadioLocked(*group[i], false)) continue;
        const ButtonData* data = ControlDataLocked<ButtonData>(*group[i]);
        if (data && data->checked) return static_cast<LONG>(i);
    }
    return -1;
}

// The other automatic radio buttons of the group.
std::vector<HWND> RadioPartners(HWND hwnd) {
    std::vector<HWND> partners;
    std::lock_guard<std::mutex> lock(TheState().mutex);
    const Window* w = FindLocked(hwnd);
    if (!w) return partners;
    for (const Window* s : GroupLocked(*w)) {
        if (s->hwnd != hwnd && IsRadioLocked(*s, true)) partners.push_back(s->hwnd);
    }
    return partners;
}

// Sets the check mark and gives the one it replaced.
bool SetCheck(HWND hwnd, bool on) {
    bool was = false;
    ChangeControl<ButtonData>(hwnd, [&](Window& w, ButtonData& data) -> ULONG {
        was = data.checked;
        if (!HasCheckMark(w.style) || was == on) return 0u;
        data.checked = on;
        return CHANGE_CHECK;
    });
    return was;
}

// A click by the user or by BM_CLICK; a disabled button takes none.
void Click(HWND hwnd, bool byPointer) {
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (!WinIsWindow(0, hwnd) || (style & WS_DISABLED)) return;
    switch (KindOf(style)) {
        case BS_PUSHBUTTON: {
            const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
            if (owner && owner != HWND_DESKTOP) {
                WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer ? TRUE : FALSE));
            }
            return;
        }
        case BS_AUTOCHECKBOX:
            SetCheck(hwnd, !QueryButtonChecked(hwnd));
            break;
        case BS_AUTORADIOBUTTON:
            SetCheck(hwnd, true);
            for (HWND partner : RadioPartners(hwnd)) SetCheck(partner, false);
            break;
        default:
            break;
    }
    NotifyOwner(hwnd, BN_CLICKED);
}

}  // namespace

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case BM_CLICK:
            Click(hwnd, false);
            return nullptr;
        case WM_INPUT_CLICK:
            Click(hwnd, mp1 != nullptr);
            return nullptr;
        case BM_QUERYCHECK:
            return MRFROMLONG(QueryButtonChecked(hwnd) ? 1 : 0);
        case BM_SETCHECK:
            return MRFROMLONG(SetCheck(hwnd, SHORT1FROMMP(mp1) != 0) ? 1 : 0);
        case BM_QUERYCHECKINDEX:
            return MRFROMLONG(static_cast<ULONG>(CheckIndex(hwnd)));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::core

namespace plat {

bool QueryButtonChecked(HWND hwnd) {
    return core::ReadControl<core::ButtonData>(hwnd, false, [](const core::Window&, const core::ButtonData& data) { return data.checked; });
}

void ReportClick(HWND hwnd, bool byPointer) {
    WinSendMsg(hwnd, core::WM_INPUT_CLICK, MPFROMLONG(byPointer ? TRUE : FALSE), nullptr);
}

}  // namespace plat
