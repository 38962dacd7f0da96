// The process-wide registry of window classes.
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

// Registering a name again replaces its procedure and styles; windows made
// before keep what they were made with.
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    if (!pszClassName || !*pszClassName || !pfnWndProc) {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(TheState().mutex);
    TheState().classes[pszClassName] = WindowClass{pszClassName, pfnWndProc, flStyle, cbWindowData};
    return TRUE;
}
