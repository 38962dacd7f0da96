// Desktop notifications (org.freedesktop.Notifications on the session bus):
// one that tells which song has started, each taking the place of the one
// before.
#pragma once

#include "platform/types.h"

// Main thread: shows pszSummary, with pszBody under it (null or "" for
// none) and the program's icon, in place of the notification this call
// showed last. Returns at once and tells nothing: without a session bus, a
// bus that does not answer or no notification server, nothing is shown.
void PlatNotify(PCSZ pszSummary, PCSZ pszBody);
