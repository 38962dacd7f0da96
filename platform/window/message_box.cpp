// Message boxes and the alarm. Both need the toolkit, so they run on the
// main thread; a box asked for on another thread is carried there while the
// asking thread waits.
#include <string>

#include "platform/translation.h"
#include "platform/window.h"
#include "platform/window/presenter.h"
#include "platform/window/window_core.h"

using namespace plat::core;

// The owner, when it is a window, is disabled while the box is up.
ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
    const std::string text = pszText ? PlatText(pszText) : "";
    const std::string caption = pszCaption ? PlatText(pszCaption) : "";
    auto show = [=]() -> MRESULT {
        const bool disableOwner = WinIsWindow(0, hwndOwner) && WinIsWindowEnabled(hwndOwner);
        if (disableOwner) WinEnableWindow(hwndOwner, FALSE);
        const ULONG answer = plat::Toolkit().messageBox(hwndOwner, text.c_str(), caption.c_str(), flStyle);
        if (disableOwner && WinIsWindow(0, hwndOwner)) WinEnableWindow(hwndOwner, TRUE);
        return MRFROMLONG(answer);
    };
    return LONGFROMMR(RunOnMainThread(show, MRFROMLONG(MBID_ERROR)));
}

// Sounds only once the toolkit is up; it is not loaded for a beep alone.
BOOL WinAlarm(HWND, ULONG rgfType) {
    if (!plat::ToolkitIfLoaded()) return FALSE;
    auto beep = [rgfType]() -> MRESULT {
        plat::Toolkit().alarm(rgfType);
        return MRFROMLONG(TRUE);
    };
    return LONGFROMMR(RunOnMainThread(beep, MRFROMLONG(FALSE)));
}
