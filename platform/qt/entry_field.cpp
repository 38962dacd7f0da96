// How WC_ENTRYFIELD windows show: a single-line edit of the record's text.
// The user's edits and focus changes go to the core, which keeps the text
// limit and tells the owner.
#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// Refuses an edit that the core would not take, so that the line stays as
// it was, cursor and all, and the owner is told.
class CoreLimit : public QValidator {
public:
    CoreLimit(QObject* parent, HWND hwnd) : QValidator(parent), hwnd_(hwnd) {}

    State validate(QString& input, int&) const override {
        if (plat::EntryEditStands(hwnd_, input.toUtf8().constData())) return Acceptable;
        plat::ReportOverflow(hwnd_);
        return Invalid;
    }

private:
    HWND hwnd_;
};

class EntryField : public QLineEdit, public Presented {
public:
    EntryField(const WindowInfo& info, QWidget* parent) : QLineEdit(parent), Presented(info.hwnd) {
        setFrame(info.style & ES_MARGIN);
        setAcceptDrops(false);
        setValidator(new CoreLimit(this, info.hwnd));
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (hwnd()) plat::ReportEdit(hwnd(), text.toUtf8().constData());
        });
        showText(info);
        fitLine();
    }

    void showText(const WindowInfo& info) override {
        const QString text = FromUtf8(info.text);
        if (text != this->text()) setText(text);
    }

protected:
    void changeEvent(QEvent* e) override {
        QLineEdit::changeEvent(e);
        if (e->type() == QEvent::FontChange) fitLine();
    }

    // A context menu takes the focus only for a moment; that is no change
    // of focus for the program.
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (hwnd() && e->reason() != Qt::PopupFocusReason) plat::ReportFocus(hwnd(), true);
    }

    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (hwnd() && e->reason() != Qt::PopupFocusReason) plat::ReportFocus(hwnd(), false);
    }

private:
    // A field lower than a line of its font shows it whole all the same,
    // its frame drawn around the rectangle it was given.
    void fitLine() {
        SetLeastHeight(this, minimumSizeHint().height());
        PlaceInParent(this);
    }
};

}  // namespace

QWidget* CreateEntryField(const WindowInfo& info, QWidget* parent) {
    auto* field = new EntryField(info, parent);
    field->setFocusPolicy((info.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return field;
}

}  // namespace plat::qt
