#include "ui/notebook/page_helpers.h"

#include <cstring>
#include <string>

#include "ui/refused_names.h"

BOOL ChooseProgram(HWND hwndOwner, PSZ pszTitle, CHAR (&szChosen)[CCHMAXPATH]) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    fd.pszTitle = pszTitle;
    std::strcpy(fd.szFullFile, "*.EXE");
    if (!WinFileDlg(HWND_DESKTOP, hwndOwner, &fd)) return FALSE;
    if (const std::string text = RefusedNamesText(fd); !text.empty()) ShowSetupError(hwndOwner, text.c_str());
    if (fd.lReturn != DID_OK) return FALSE;
    // The dialog leaves a name that does not fit the record only in its
    // list; a shortened name would name another file.
    if (fd.papszFQFilename) {
        WinFreeFileDlgList(fd.papszFQFilename);
        ShowSetupError(hwndOwner, TR("The name of the chosen file is too long to be kept.\n"
                                     "Choose a program whose full name is shorter than 4096 characters."));
        return FALSE;
    }
    std::strcpy(szChosen, fd.szFullFile);
    return TRUE;
}

void ShowSetupError(HWND hwndOwner, PCSZ pszText) {
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, TR_NOOP("Tunedeck: Error!"), 0,
                  MB_OK | MB_MOVEABLE | MB_NOICON);
}
