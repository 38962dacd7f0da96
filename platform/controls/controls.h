// The control classes, all kept by the core: frames (WC_FRAME), push
// buttons, check boxes and radio buttons (WC_BUTTON), statics (WC_STATIC),
// entry fields (WC_ENTRYFIELD), list boxes (WC_LISTBOX), notebooks
// (WC_NOTEBOOK) and row lists (WC_ROWLIST). Each keeps its state in its window record and answers its
// messages in one procedure; the toolkit module only shows that state and
// reports the user's input as the messages below. Inside the core only.
#pragma once

#include <mutex>

#include "platform/window.h"
#include "platform/window/window_core.h"

namespace plat::core {

// The user's input, reported by the module to the control's procedure
// (numbers of the layer's own, below WM_USER).
constexpr ULONG WM_INPUT_CLICK = 0x0F00;   // mp1: TRUE when by the pointer
constexpr ULONG WM_INPUT_SELECT = 0x0F01;  // mp1: const std::vector<SHORT>*, the selected items
constexpr ULONG WM_INPUT_EDIT = 0x0F02;    // mp1: const char*, the text as the user left it
constexpr ULONG WM_INPUT_FOCUS = 0x0F03;   // mp1: TRUE gained, FALSE lost
constexpr ULONG WM_INPUT_OVERFLOW = 0x0F04;  // an edit was refused for the text limit
constexpr ULONG WM_INPUT_TURN = 0x0F05;    // mp1: the page the user turned to
constexpr ULONG WM_INPUT_HIDE = 0x0F06;    // the control was hidden with its dialog

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT RowListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Puts the core's control classes into a new registry. No lock needed.
void RegisterControlClasses(State& state);

// The control data of a window of the class Data::kClass, made on first
// use; null for a window of another class. Lock held.
template <class Data>
Data* ControlDataLocked(Window& w) {
    if (w.className != Data::kClass) return nullptr;
    if (!w.control) w.control = std::make_unique<Data>();
    return static_cast<Data*>(w.control.get());
}

// Calls read(const Window&, const Data&) under the lock and gives its
// result; `none` when hwnd is no window with such data.
template <class Data, class Result, class Read>
Result ReadControl(HWND hwnd, Result none, Read read) {
    std::lock_guard<std::mutex> lock(TheState().mutex);
    Window* w = FindLocked(hwnd);
    const Data* data = w ? ControlDataLocked<Data>(*w) : nullptr;
    return data ? read(static_cast<const Window&>(*w), *data) : none;
}

// Calls change(Window&, Data&) under the lock; the CHANGE_ bits it returns
// reach the presenter. False when hwnd is no window with such data.
template <class Data, class Change>
bool ChangeControl(HWND hwnd, Change change) {
    bool found = false;
    ChangeWindow(hwnd, [&](Window& w) -> ULONG {
        Data* data = ControlDataLocked<Data>(w);
        found = data != nullptr;
        return data ? change(w, *data) : 0u;
    });
    return found;
}

// WM_CONTROL(id, code) sent to the control's owner.
void NotifyOwner(HWND hwnd, USHORT code);

}  // namespace plat::core
