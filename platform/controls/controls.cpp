// What the core's control classes share: their registration and the one
// helper that tells a control's owner.
#include "platform/controls/controls.h"

#include <utility>

namespace plat::core {

void RegisterControlClasses(State& state) {
    const std::pair<const char*, PFNWP> classes[] = {
        {WC_FRAME, FrameProc},         {WC_BUTTON, ButtonProc},     {WC_STATIC, StaticProc},
        {WC_ENTRYFIELD, EntryFieldProc}, {WC_LISTBOX, ListBoxProc}, {WC_NOTEBOOK, NotebookProc},
        {WC_ROWLIST, RowListProc}};
    for (const auto& [name, proc] : classes) state.classes[name] = WindowClass{name, proc, 0, 0};
}

void NotifyOwner(HWND hwnd, USHORT code) {
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner || owner == HWND_DESKTOP) return;
    const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
}

}  // namespace plat::core
