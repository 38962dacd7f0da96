// Helpers that the notebook and its pages share.
#pragma once

#include "platform/platform.h"

// Asks for a program file with the standard open dialog, which lists
// executable files. TRUE with its fully qualified name in szChosen when the
// user chose one; a name too long to keep is refused with a message.
BOOL ChooseProgram(HWND hwndOwner, PSZ pszTitle, CHAR (&szChosen)[CCHMAXPATH]);

// Tells the user about a failure in a message box owned by hwndOwner.
void ShowSetupError(HWND hwndOwner, PCSZ pszText);
