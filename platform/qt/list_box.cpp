// WC_LISTBOX: a list of text items, single or multiple selection. A change
// of selection, by the user or by LM_SELECTITEM, sends WM_CONTROL(LN_SELECT)
// to the owner; inserting and deleting items never does.
#include <QListWidget>

#include <cstring>
#include <vector>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

SHORT IndexOf(MPARAM mp) { return static_cast<SHORT>(SHORT1FROMMP(mp)); }

MRESULT FromIndex(LONG index) { return MRFROMLONG(static_cast<ULONG>(index)); }

class ListBox : public QListWidget, public Presented {
public:
    ListBox(const WindowInfo& info, QWidget* parent) : QListWidget(parent), Presented(info.hwnd) {
        setSelectionMode((info.style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                        : QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy((info.style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setAcceptDrops(false);
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            if (!quiet_ && hwnd()) NotifyOwner(hwnd(), LN_SELECT);
        });
    }

    LONG insert(SHORT index, const char* text) {
        const Quiet quiet(this);
        const int at = (index < 0 || index > count()) ? count() : index;
        insertItem(at, QString::fromUtf8(text ? text : ""));
        return at;
    }

    // The remaining items keep their selection exactly; Qt would otherwise
    // select a neighbour of a deleted selected item.
    LONG remove(SHORT index) {
        if (index < 0 || index >= count()) return count();
        const Quiet quiet(this);
        std::vector<QListWidgetItem*> selected;
        for (QListWidgetItem* item : selectedItems()) {
            if (row(item) != index) selected.push_back(item);
        }
        delete takeItem(index);
        clearSelection();
        for (QListWidgetItem* item : selected) item->setSelected(true);
        return count();
    }

    void removeAll() {
        const Quiet quiet(this);
        clear();
    }

    bool select(SHORT index, bool on) {
        if (index == LIT_NONE && !on) {
            {
                const Quiet quiet(this);
                clearSelection();
            }
            notifySelection();
            return true;
        }
        if (index < 0 || index >= count()) return false;
        {
            const Quiet quiet(this);
            QListWidgetItem* it = item(index);
            if (on && selectionMode() == QAbstractItemView::SingleSelection) {
                setCurrentItem(it, QItemSelectionModel::ClearAndSelect);
            } else {
                it->setSelected(on);
            }
            if (on) scrollToItem(it);
        }
        notifySelection();
        return true;
    }

    LONG selectionAfter(SHORT after) const {
        for (int i = after == LIT_FIRST ? 0 : after + 1; i >= 0 && i < count(); ++i) {
            if (item(i)->isSelected()) return i;
        }
        return LIT_NONE;
    }

    // At most cchMax - 1 bytes, never half a character.
    LONG text(SHORT index, SHORT cchMax, char* buffer) const {
        if (!buffer || cchMax <= 0) return 0;
        buffer[0] = '\0';
        if (index < 0 || index >= count()) return 0;
        const QByteArray utf8 = item(index)->text().toUtf8();
        qsizetype n = std::min<qsizetype>(utf8.size(), cchMax - 1);
        while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
        std::memcpy(buffer, utf8.constData(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return static_cast<LONG>(n);
    }

private:
    class Quiet {
    public:
        explicit Quiet(ListBox* box) : box_(box), was_(box->quiet_) { box->quiet_ = true; }
        ~Quiet() { box_->quiet_ = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        ListBox* box_;
        bool was_;
    };

    void notifySelection() {
        if (hwnd()) NotifyOwner(hwnd(), LN_SELECT);
    }

    bool quiet_ = false;
};

}  // namespace

QWidget* CreateListBox(const WindowInfo& info, QWidget* parent) {
    auto* box = new ListBox(info, parent);
    box->setFocusPolicy((info.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return box;
}

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* box = dynamic_cast<ListBox*>(WidgetOf(hwnd));
    if (!box) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return MRFROMLONG(static_cast<ULONG>(box->count()));
        case LM_INSERTITEM:
            return FromIndex(box->insert(IndexOf(mp1), static_cast<const char*>(mp2)));
        case LM_DELETEITEM:
            return FromIndex(box->remove(IndexOf(mp1)));
        case LM_DELETEALL:
            box->removeAll();
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM:
            return MRFROMLONG(box->select(IndexOf(mp1), SHORT1FROMMP(mp2) != 0) ? TRUE : FALSE);
        case LM_QUERYSELECTION:
            return FromIndex(box->selectionAfter(IndexOf(mp1)));
        case LM_QUERYITEMTEXT:
            return FromIndex(box->text(static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)),
                                       static_cast<char*>(mp2)));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::qt
