// Message boxes: the caption as title, the text's lines, the buttons of the
// style and no icon. The box runs as a nested loop that keeps the program's
// messages going; Escape answers with the box's "no" button.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"
#include "platform/translation.h"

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
            return {{TR("OK"), MBID_OK, QMessageBox::AcceptRole},
                    {TR("Cancel"), MBID_CANCEL, QMessageBox::RejectRole}};
        case MB_YESNO:
            return {{TR("Yes"), MBID_YES, QMessageBox::YesRole}, {TR("No"), MBID_NO, QMessageBox::NoRole}};
        default:
            return {{TR("OK"), MBID_OK, QMessageBox::AcceptRole}};
    }
}

// How wide a frame must be for the window manager to show its whole title:
// the title in a bold face of the desktop's font, as title bars draw it,
// beside the frame's icon and its three buttons, each about a line high.
int TitleWidth(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int cxButton = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * cxButton + 2 * metrics.averageCharWidth() * 2;
}

// A box at least as wide as its title needs. The toolkit sizes a box to its
// text and leaves only a little room for the title, so that a short text
// showed its caption cut ("Tu… or!"); it sizes the box again at each layout.
class MessageBox : public QMessageBox {
protected:
    bool event(QEvent* e) override {
        const bool handled = QMessageBox::event(e);
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::LayoutRequest:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::WindowTitleChange:
                widenForTitle();
                break;
            default:
                break;
        }
        return handled;
    }

private:
    void widenForTitle() {
        int cx = TitleWidth(windowTitle());
        const int cxFrame = frameGeometry().width() - width();
        if (const QScreen* s = screen()) cx = std::min(cx, s->availableGeometry().width() - cxFrame);
        if (width() < cx) setFixedWidth(cx);
    }
};

}  // namespace

ULONG QtPresenter::messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) {
    MessageBox box;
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
