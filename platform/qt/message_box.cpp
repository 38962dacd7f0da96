// Message boxes: the caption as title, the text's lines, the buttons of the
// style and no icon. The box runs as a nested loop that keeps the program's
// messages going; Escape answers with the box's "no" button.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <vector>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"

namespace plat::qt {

namespace {

struct ButtonDef {
    const char* text;
    ULONG answer;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonDef> ButtonsOf(ULONG style) {
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            return {{"OK", MBID_OK, QMessageBox::AcceptRole}, {"Cancel", MBID_CANCEL, QMessageBox::RejectRole}};
        case MB_YESNO:
            return {{"Yes", MBID_YES, QMessageBox::YesRole}, {"No", MBID_NO, QMessageBox::NoRole}};
        default:
            return {{"OK", MBID_OK, QMessageBox::AcceptRole}};
    }
}

}  // namespace

ULONG QtPresenter::messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) {
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text));
    box.setIcon(QMessageBox::NoIcon);
    std::map<QAbstractButton*, ULONG> answers;
    const std::vector<ButtonDef> defs = ButtonsOf(style);
    for (const ButtonDef& def : defs) answers[box.addButton(QString::fromUtf8(def.text), def.role)] = def.answer;
    auto buttonFor = [&](ULONG answer) -> QAbstractButton* {
        for (const auto& [button, value] : answers) {
            if (value == answer) return button;
        }
        return nullptr;
    };
    box.setDefaultButton(static_cast<QPushButton*>(buttonFor(defs.front().answer)));
    QAbstractButton* escape = buttonFor(defs.back().answer);
    box.setEscapeButton(escape);
    box.setWindowModality(KeepAboveOwner(&box, hwndOwner) ? Qt::WindowModal : Qt::ApplicationModal);

    // The box takes the keyboard focus as it shows, so that Enter answers it
    // under a window manager that would leave the focus where it was.
    QMetaObject::invokeMethod(&box, [&box] { ActivateWindow(&box); }, Qt::QueuedConnection);

    pump_->runNested(box);
    auto it = answers.find(box.clickedButton());
    return it != answers.end() ? it->second : answers[escape];
}

void QtPresenter::alarm(ULONG) { QApplication::beep(); }

}  // namespace plat::qt
