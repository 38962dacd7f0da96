// A window's tool tip and what a screen reader tells of it. The record keeps
// them; a presented window's toolkit object follows only when they change,
// so that a caller may set them whenever it redraws.
#include "platform/translation.h"
#include "platform/window.h"
#include "platform/window/presenter.h"
#include "platform/window/window_core.h"

using namespace plat::core;

BOOL PlatSetWindowHint(HWND hwnd, PCSZ pszToolTip, PCSZ pszAccessibleName, PCSZ pszAccessibleDescription) {
    const plat::WindowHint hint = {pszToolTip ? PlatText(pszToolTip) : "",
                                   pszAccessibleName ? PlatText(pszAccessibleName) : "",
                                   pszAccessibleDescription ? PlatText(pszAccessibleDescription) : ""};
    const Outcome outcome = ChangeWindow(hwnd, [&](Window& w) -> ULONG {
        if (w.hint == hint) return 0;
        w.hint = hint;
        return plat::CHANGE_HINT;
    });
    return outcome == Outcome::Done ? TRUE : FALSE;
}
