// How WC_LISTBOX windows show: the items and the selection that the core
// keeps, and the user's selection reported back to it.
#include <QListWidget>

#include <vector>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// State runs both ways between the core and the widget. showState pulls items and selection from
// the core and applies them with quiet_ set; a selection change at any other time goes back
// through ReportSelection as the full list of selected rows. Row numbers serve as the core's
// indexes, so the items must be in place before the selection is applied.
class ListBox : public QListWidget, public Presented {
public:
    ListBox(const WindowInfo& info, QWidget* parent) : QListWidget(parent), Presented(info.hwnd) {
        setSelectionMode((info.style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                        : QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy((info.style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setAcceptDrops(false);
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            // Qt emits this signal for changes made in code too; without quiet_, showState would
            // report the core's own selection back to it.
            if (quiet_ || !hwnd()) return;
            std::vector<SHORT> selected;
            for (int i = 0; i < count(); ++i) {
                if (item(i)->isSelected()) selected.push_back(static_cast<SHORT>(i));
            }
            plat::ReportSelection(hwnd(), selected);
        });
    }

    void showState(ULONG changes) override {
        ListBoxView view;
        if (!hwnd() || !plat::QueryListBox(hwnd(), view)) return;
        quiet_ = true;
        if (changes & CHANGE_ITEMS) showItems(view.items);
        showSelection(view.selected);
        quiet_ = false;
    }

private:
    // Only the items that changed are replaced, so that the others keep
    // their place on screen.
    void showItems(const std::vector<std::string>& items) {
        const int n = static_cast<int>(items.size());
        const auto same = [&](int row, int index) { return item(row)->text() == FromUtf8(items[static_cast<size_t>(index)]); };
        int prefix = 0;
        while (prefix < count() && prefix < n && same(prefix, prefix)) ++prefix;
        // The suffix stops where the prefix ends, so no row is counted twice. Going from A B C D
        // to A X D gives prefix 1 and suffix 1: rows 2 and 1 go, then X is inserted at 1.
        int suffix = 0;
        while (suffix < count() - prefix && suffix < n - prefix && same(count() - 1 - suffix, n - 1 - suffix)) ++suffix;
        // Runs from the bottom up so that the rows still to be removed keep their numbers.
        // takeItem gives up ownership, hence the delete.
        for (int row = count() - suffix - 1; row >= prefix; --row) delete takeItem(row);
        for (int index = prefix; index < n - suffix; ++index) insertItem(index, FromUtf8(items[static_cast<size_t>(index)]));
    }

    // A newly selected item is brought into view.
    void showSelection(const std::vector<SHORT>& selected) {
        QListWidgetItem* shown = nullptr;
        if (selectionMode() == QAbstractItemView::SingleSelection) {
            // item() returns null for an index out of range, which then clears the selection just
            // as an empty list does.
            shown = selected.empty() ? nullptr : item(selected.front());
            if (!shown) {
                clearSelection();
            } else if (!shown->isSelected() || currentItem() != shown) {
                setCurrentItem(shown, QItemSelectionModel::ClearAndSelect);
            }
        } else {
            // Indexes outside the list are dropped here, since they would write past the end of
            // the vector.
            std::vector<bool> wanted(static_cast<size_t>(count()), false);
            for (SHORT index : selected) {
                if (index >= 0 && index < count()) wanted[static_cast<size_t>(index)] = true;
            }
            for (int row = 0; row < count(); ++row) {
                QListWidgetItem* it = item(row);
                if (it->isSelected() == wanted[static_cast<size_t>(row)]) continue;
                it->setSelected(wanted[static_cast<size_t>(row)]);
                // Keeps the topmost row that became selected; if none did, the list does not
                // scroll.
                if (!shown && it->isSelected()) shown = it;
            }
        }
        if (shown) scrollToItem(shown);
    }

    bool quiet_ = false;
};

}  // namespace

QWidget* CreateListBox(const WindowInfo& info, QWidget* parent) {
    auto* box = new ListBox(info, parent);
    box->setFocusPolicy((info.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return box;
}

}  // namespace plat::qt
