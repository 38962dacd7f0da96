// Tool tips and the accessible name and description of a window's widget.
// Setting them through the widget lets Qt tell a screen reader of each
// change; the test hook reads them back the way a screen reader does.
#include <QAccessible>
#include <QWidget>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"

namespace plat::qt {

void ShowHint(QWidget* w, const WindowHint& hint) {
    w->setToolTip(FromUtf8(hint.toolTip));
    w->setAccessibleName(FromUtf8(hint.accessibleName));
    w->setAccessibleDescription(FromUtf8(hint.accessibleDescription));
}

bool QtPresenter::testHint(HWND hwnd, WindowHint& shown) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return false;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    if (!accessible) return false;
    shown.toolTip = w->toolTip().toStdString();
    shown.accessibleName = accessible->text(QAccessible::Name).toStdString();
    shown.accessibleDescription = accessible->text(QAccessible::Description).toStdString();
    return true;
}

}  // namespace plat::qt
