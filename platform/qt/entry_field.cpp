// WC_ENTRYFIELD: a single-line edit. The user's edits reach the window's
// record at once; gaining and losing the focus notify the owner.
#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

constexpr int kDefaultTextLimit = 32;

// The text limit holds for typing only: text that the program sets is kept
// whole (a path cut to the limit would name another file), and the user may
// still shorten it.
class TextLimit : public QValidator {
public:
    explicit TextLimit(QObject* parent) : QValidator(parent) {}

    void setLimit(int limit) { limit_ = limit; }
    void setCurrentLength(int length) { current_ = length; }

    State validate(QString& input, int&) const override {
        const auto length = input.size();
        return length > limit_ && length > current_ ? Invalid : Acceptable;
    }

private:
    int limit_ = kDefaultTextLimit;
    qsizetype current_ = 0;
};

class EntryField : public QLineEdit, public Presented {
public:
    EntryField(const WindowInfo& info, QWidget* parent)
        : QLineEdit(parent), Presented(info.hwnd), limit_(new TextLimit(this)) {
        setFrame(info.style & ES_MARGIN);
        setAcceptDrops(false);
        setValidator(limit_);
        connect(this, &QLineEdit::textChanged, this,
                [this](const QString& text) { limit_->setCurrentLength(static_cast<int>(text.size())); });
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (hwnd()) plat::NoteWindowText(hwnd(), text.toUtf8().constData());
        });
        showText(info);
        fitLine();
    }

    void setLimit(int limit) { limit_->setLimit(limit); }

    void showText(const WindowInfo& info) override {
        const QString text = FromUtf8(info.text);
        if (text == this->text()) return;
        limit_->setCurrentLength(static_cast<int>(text.size()));
        setText(text);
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
        if (hwnd() && e->reason() != Qt::PopupFocusReason) NotifyOwner(hwnd(), EN_SETFOCUS);
    }

    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (hwnd() && e->reason() != Qt::PopupFocusReason) NotifyOwner(hwnd(), EN_KILLFOCUS);
    }

private:
    // A field lower than a line of its font shows it whole all the same,
    // its frame drawn around the rectangle it was given.
    void fitLine() {
        SetLeastHeight(this, minimumSizeHint().height());
        PlaceInParent(this);
    }

    TextLimit* limit_;
};

}  // namespace

QWidget* CreateEntryField(const WindowInfo& info, QWidget* parent) {
    auto* field = new EntryField(info, parent);
    field->setFocusPolicy((info.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return field;
}

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case EM_SETTEXTLIMIT:
            if (auto* field = dynamic_cast<EntryField*>(WidgetOf(hwnd))) {
                field->setLimit(SHORT1FROMMP(mp1));
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::qt
