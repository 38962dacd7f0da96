/*
 * Hands notifications to the presenter; while none is loaded they are dropped, not queued.
 */
#include "platform/notifications.h"

#include "platform/window/presenter.h"

void PlatNotify(PCSZ pszSummary, PCSZ pszBody) {
    if (plat::Presenter* p = plat::ToolkitIfLoaded())
        p->notify(pszSummary ? pszSummary : "", pszBody ? pszBody : "");
}
