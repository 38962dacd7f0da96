// Tool tips and the accessible name and description of a window's widget.
// Setting them through the widget lets Qt tell a screen reader of each
// change.
#include <QWidget>

#include "platform/qt/module.h"

namespace plat::qt {

void ShowHint(QWidget* w, const WindowHint& hint) {
    w->setToolTip(FromUtf8(hint.toolTip));
    w->setAccessibleName(FromUtf8(hint.accessibleName));
    w->setAccessibleDescription(FromUtf8(hint.accessibleDescription));
}

}  // namespace plat::qt
