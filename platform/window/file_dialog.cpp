// The standard file dialog: the module shows it, the core fills the record.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/window.h"
#include "platform/window/window_core.h"

using namespace plat::core;

namespace {

// A null-terminated array of malloc'd copies, freed by WinFreeFileDlgList.
PAPSZ MakeNameList(const std::vector<std::string>& names) {
    auto list = static_cast<PAPSZ>(std::calloc(names.size() + 1, sizeof(PSZ)));
    if (!list) return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        list[i] = strdup(names[i].c_str());
        if (!list[i]) {
            WinFreeFileDlgList(list);
            return nullptr;
        }
    }
    return list;
}

// The toolkit shows a name that is not valid text with U+FFFD in place of
// what it could not read, and gives it back so.
bool ShownChanged(const std::string& name) { return name.find("\xEF\xBF\xBD") != std::string::npos; }

void FillRecord(FILEDLG& fd, bool chosenOk, std::vector<std::string> chosen) {
    fd.papszFQFilename = nullptr;
    fd.ulFQFCount = 0;
    fd.ulRefusedCount = 0;
    fd.szRefused[0] = '\0';
    fd.lReturn = DID_CANCEL;
    if (!chosenOk) return;
    std::erase_if(chosen, [&fd](const std::string& name) {
        if (!ShownChanged(name)) return false;
        if (fd.ulRefusedCount++ == 0 && name.size() < sizeof fd.szRefused) {
            std::memcpy(fd.szRefused, name.c_str(), name.size() + 1);
        }
        return true;
    });
    if (chosen.empty()) return;
    if (chosen.size() == 1 && chosen[0].size() < sizeof fd.szFullFile) {
        std::memcpy(fd.szFullFile, chosen[0].c_str(), chosen[0].size() + 1);
        fd.ulFQFCount = 1;
        fd.lReturn = DID_OK;
        return;
    }
    // Several names, or one too long for szFullFile: only the list holds
    // them, and szFullFile is emptied so that no pattern passes for a name.
    PAPSZ list = MakeNameList(chosen);
    if (!list) return;
    fd.szFullFile[0] = '\0';
    fd.papszFQFilename = list;
    fd.ulFQFCount = static_cast<ULONG>(chosen.size());
    fd.lReturn = DID_OK;
}

}  // namespace

// Returns the owner (HWND_DESKTOP when there is none) once the dialog has
// run, whether it was cancelled or not; 0 when it could not be shown.
HWND WinFileDlg(HWND, HWND hwndOwner, PFILEDLG pfild) {
    if (!pfild) {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    auto run = [hwndOwner, pfild]() -> MRESULT {
        const bool disableOwner = WinIsWindow(0, hwndOwner) && WinIsWindowEnabled(hwndOwner);
        if (disableOwner) WinEnableWindow(hwndOwner, FALSE);
        std::vector<std::string> chosen;
        const bool ok = plat::Toolkit().fileDialog(hwndOwner, *pfild, chosen);
        if (disableOwner && WinIsWindow(0, hwndOwner)) WinEnableWindow(hwndOwner, TRUE);
        FillRecord(*pfild, ok, chosen);
        return MRFROMLONG(TRUE);
    };
    if (!RunOnMainThread(run, nullptr)) return 0;
    return hwndOwner ? hwndOwner : HWND_DESKTOP;
}

BOOL WinFreeFileDlgList(PAPSZ papszFQFilename) {
    if (!papszFQFilename) return FALSE;
    for (PAPSZ p = papszFQFilename; *p; ++p) std::free(*p);
    std::free(papszFQFilename);
    return TRUE;
}
