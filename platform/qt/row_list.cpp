// How WC_ROWLIST windows show: a table view over a model that asks the
// list's owner for the rows on screen only, with uniform row heights, so
// that a list of any length opens, scrolls and changes at the cost of the
// rows in view. Keys, double clicks, drags of the selection and drops of
// files are reported to the core.
#include <QAbstractTableModel>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// The data under this type stays empty. A drag of the list's own rows is told by its source in
// dropEvent(), and only the target row is handed to the core.
constexpr char kRowsMime[] = "application/x-tunedeck-rows";
// Rows asked for are kept until the list is renewed; a long scroll through
// a huge list does not keep them all.
constexpr size_t kCachedRowsMax = 4096;

// One answer of the owner, converted once, so that the several roles the view asks for in every
// cell of a row share a single query.
struct CachedRow {
    QStringList columns;
    QString spoken;
    bool marked = false;
};

// The row count is pushed in through renew(), while the contents are pulled row by row when the
// view calls data(). Nothing is edited here: changes go to the owner, and the list shows them when
// it is renewed.
class RowModel : public QAbstractTableModel {
public:
    // The list it serves: once its window is gone, no row is asked for.
    explicit RowModel(const Presented* list) : list_(list) {}

    // The headings set the number of columns, so the whole model is reset. A reset also empties
    // the view's selection without a signal, which is why showText() puts the selection back
    // afterwards. The row count is kept.
    void setHeadings(const QStringList& headings) {
        beginResetModel();
        headings_ = headings;
        cache_.clear();
        endResetModel();
    }

    // The count follows by rows added or taken at the end, which keeps the
    // view's place; every row shown is asked for anew.
    void renew(int rows) {
        // Cleared before the view hears of any change, since it may ask for data while rows are
        // being added or removed and would be given old ones.
        cache_.clear();
        if (rows > rows_) {
            // Qt takes the first and the last row, both included: growing from 3 to 5 rows
            // announces 3 to 4, and so does shrinking from 5 to 3. The count has to change between
            // the begin and the end call.
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        // Without rows there is no last index to name. The signal spans the list, but the view
        // fetches again only what it paints.
        if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // At least one column even before headings are set, so that columnCount() - 1 is a valid
        // column wherever a range is built from it.
        return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(headings_.size()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headings_.size()) return {};
        return headings_[section];
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_) return {};
        // The pointer leads into the cache and holds only until a later fetch() empties it, so it
        // is not kept beyond this call.
        const CachedRow* row = fetch(index.row());
        if (!row) return {};
        switch (role) {
            case Qt::DisplayRole:
                return index.column() < row->columns.size() ? row->columns[index.column()] : QString();
            case Qt::AccessibleTextRole:
                // The whole row where a screen reader starts reading it.
                if (index.column() == 0 && !row->spoken.isEmpty()) return row->spoken;
                return index.column() < row->columns.size() ? row->columns[index.column()] : QString();
            case Qt::FontRole:
                if (row->marked) {
                    // layColumns() measures the first and last columns in bold for the sake of
                    // these rows.
                    QFont bold = DialogFont();
                    bold.setBold(true);
                    return bold;
                }
                return {};
            case Qt::TextAlignmentRole:
                return index.column() == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Only the space outside the rows takes drops. For rows without this flag the view puts
        // its indicator above or below a row, never on it, which agrees with rowBefore().
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }

    QStringList mimeTypes() const override { return {QString::fromLatin1(kRowsMime)}; }
    QMimeData* mimeData(const QModelIndexList&) const override {
        // The view starts no drag when it gets a null pointer here, so even an empty payload needs
        // an object. The drag takes ownership of it.
        auto* data = new QMimeData;
        data->setData(kRowsMime, QByteArray());
        return data;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    // Null when the window is gone or the owner has no answer; data() then shows an empty cell. A
    // failed query is not cached, so the row is asked for again at the next paint.
    const CachedRow* fetch(int row) const {
        if (auto it = cache_.find(row); it != cache_.end()) return &it->second;
        if (!list_->hwnd()) return nullptr;
        auto item = std::make_unique<ROWITEM>();
        if (!plat::QueryRowItem(list_->hwnd(), row, *item)) return nullptr;
        // A full cache is dropped whole rather than row by row: the 4097th row fetched leaves
        // itself as the only entry, and the rows in view come back with the next paint.
        if (cache_.size() >= kCachedRowsMax) cache_.clear();
        CachedRow cached;
        for (const CHAR* column : item->aszColumn) cached.columns.push_back(QString::fromUtf8(column));
        cached.spoken = QString::fromUtf8(item->szSpoken);
        cached.marked = (item->flRow & ROWF_MARKED) != 0;
        return &cache_.emplace(row, std::move(cached)).first->second;
    }

    // Not owned: it is the RowList that has this model as a member, and so outlives it.
    const Presented* list_;
    // The count the view has been told, which may lag behind the owner's until the next renew().
    int rows_ = 0;
    QStringList headings_;
    // Filled from the const data(), hence mutable. The keys are row numbers, so any change to the
    // order of the rows makes the entries stale.
    mutable std::unordered_map<int, CachedRow> cache_;
};

// State comes from the core through showText() and showState(); what the user does goes back
// through the plat::Report calls. The quiet_ flag keeps the first direction from echoing into the
// second.
class RowList : public QTableView, public Presented {
public:
    RowList(const WindowInfo& info, QWidget* parent) : QTableView(parent), Presented(info.hwnd), model_(this) {
        setModel(&model_);
        model_.setHeadings(Headings(info.text));
        setSelectionBehavior(QAbstractItemView::SelectRows);
        // The core's state holds one first row and a count, so only an unbroken run of rows can be
        // selected.
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setShowGrid(false);
        setWordWrap(false);
        // Tab leaves the list for the next control instead of walking through its cells.
        setTabKeyNavigation(false);
        setAlternatingRowColors(true);
        setTextElideMode(Qt::ElideRight);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalHeader()->hide();
        // One height for every row: the view then never measures rows.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsClickable(false);
        layColumns();
        // setModel() creates the selection model, so this connection can be made only after it.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { reportSelection(); });
        connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (!hwnd() || !index.isValid()) return;
            // ReportRowEnter() names no row, so the row clicked is first made the selection.
            plat::ReportRowSelection(hwnd(), index.row(), 1);
            plat::ReportRowEnter(hwnd());
        });
    }

    void showText(const WindowInfo& info) override {
        model_.setHeadings(Headings(info.text));
        layColumns();
        showState(CHANGE_SELECTION);
    }

    // The state is queried afresh each time; the change bits only decide whether the rows are
    // renewed as well. If the query fails, the view stays as it was.
    void showState(ULONG changes) override {
        RowListView view;
        if (!hwnd() || !plat::QueryRowList(hwnd(), view)) return;
        // Removing rows and selecting both signal a selection change at once, which
        // reportSelection() would otherwise send back to the core as the user's doing.
        quiet_ = true;
        if (changes & CHANGE_ITEMS) {
            // Comes before showSelection(), which checks the selection against the new row count.
            // The columns follow because the first one's width depends on the number of digits.
            model_.renew(view.rows);
            layColumns();
        }
        showSelection(view);
        quiet_ = false;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!hwnd()) return QTableView::keyPressEvent(e);
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        // A key that is reported is accepted and goes no further. One that breaks out of the
        // switch is left to the table, whose change of selection then reaches the core through
        // reportSelection().
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                plat::ReportRowEnter(hwnd());
                return e->accept();
            case Qt::Key_Delete:
                plat::ReportRowKey(hwnd(), KC_VIRTUALKEY, 0, VK_DELETE);
                return e->accept();
            case Qt::Key_Escape:
                plat::ReportRowKey(hwnd(), KC_VIRTUALKEY, 0, VK_ESC);
                return e->accept();
            case Qt::Key_Home:
            case Qt::Key_End:
                // The first and the last row, as in a list (a table's own
                // Home and End go along the row).
                if (!ctrl) {
                    // With Ctrl the table goes to the first or last row. Shift, if held, is passed
                    // along.
                    QKeyEvent rowKey(e->type(), e->key(), e->modifiers() | Qt::ControlModifier, e->text());
                    QTableView::keyPressEvent(&rowKey);
                    return e->accept();
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (ctrl) {
                    plat::ReportRowKey(hwnd(), KC_VIRTUALKEY | KC_CTRL, 0, e->key() == Qt::Key_Up ? VK_UP : VK_DOWN);
                    return e->accept();
                }
                break;
            default: {
                const QByteArray text = e->text().toUtf8();
                const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
                // One UTF-8 byte above space and other than DEL means '!' to '~'. Space and
                // letters such as 'ä', which takes two bytes, go to the table.
                if (plain && text.size() == 1 && static_cast<unsigned char>(text[0]) > ' ' && text[0] != 0x7F) {
                    plat::ReportRowKey(hwnd(), KC_CHAR, static_cast<unsigned char>(text[0]), 0);
                    return e->accept();
                }
                break;
            }
        }
        QTableView::keyPressEvent(e);
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->source() == this) return QTableView::dragEnterEvent(e);
        answerFiles(e);
    }

    void dragMoveEvent(QDragMoveEvent* e) override {
        if (e->source() == this) return QTableView::dragMoveEvent(e);
        answerFiles(e);
    }

    // A drag of the selection moves it through the owner; the view's own
    // move, which would take the rows out of the model, is declined by
    // answering the drop as a copy.
    void dropEvent(QDropEvent* e) override {
        if (!hwnd()) return e->ignore();
        const QPoint pos = e->position().toPoint();
        if (e->source() == this) {
            plat::ReportRowDragMove(hwnd(), rowBefore(pos));
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return;
        }
        // Reported before the files are delivered, so that the place is known when they arrive.
        plat::ReportDropRow(hwnd(), rowBefore(pos));
        if (DeliverDrop(window(), viewport()->mapTo(window(), pos), e->mimeData())) {
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }

private:
    // The window text carries the headings separated by tabs; two tabs in a row leave an empty
    // heading between them.
    static QStringList Headings(const std::string& text) { return FromUtf8(text).split(u'\t'); }

    // The row before which a drop at pos goes: the one under it, or the
    // next when the pointer is on its lower half; past the rows, the end.
    int rowBefore(const QPoint& pos) const {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid()) return model_.rowCount();
        // With rows 22 pixels high and unscrolled, row 4 spans y 88 to 109 and its centre is 98: y
        // 98 gives 4, y 99 gives 5.
        return index.row() + (pos.y() > visualRect(index).center().y() ? 1 : 0);
    }

    // Serves both entering and moving, as the enter event derives from the move event. The row is
    // reported each time, so that it follows the pointer.
    void answerFiles(QDragMoveEvent* e) {
        const QPoint pos = e->position().toPoint();
        if (hwnd()) plat::ReportDropRow(hwnd(), rowBefore(pos));
        if (hwnd() && OfferDrag(window(), viewport()->mapTo(window(), pos), e->mimeData())) {
            e->acceptProposedAction();
        } else {
            e->ignore();
        }
    }

    // The first and last columns fit their widest text for this many rows;
    // the middle one takes the rest.
    void layColumns() {
        QHeaderView* header = horizontalHeader();
        const int columns = model_.columnCount();
        if (columns < 2) {
            header->setStretchLastSection(true);
            return;
        }
        const QFontMetrics bold = [this] {
            QFont f = font();
            f.setBold(true);
            return QFontMetrics(f);
        }();
        // Two digits more than the count has, and never fewer than for 99: an empty list measures
        // four zeros, 12345 rows seven.
        const QString digits = QString(QString::number(std::max(model_.rowCount(), 99)).size() + 2, u'0');
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, bold.horizontalAdvance(QStringLiteral(u"\u25B6 ") + digits) + 12);
        for (int c = 1; c < columns; ++c) {
            const bool last = c == columns - 1;
            // Of three columns, column 1 stretches and column 2 is fixed; of two, none stretches.
            header->setSectionResizeMode(c, last ? QHeaderView::Fixed : QHeaderView::Stretch);
            if (last) header->resizeSection(c, bold.horizontalAdvance(QStringLiteral("00:00:00")) + 16);
        }
    }

    void showSelection(const RowListView& view) {
        QItemSelection wanted;
        // A selection reaching past the rows shown is treated as none, and whatever was selected
        // is then cleared.
        if (view.count > 0 && view.first + view.count <= model_.rowCount()) {
            wanted.select(model_.index(view.first, 0),
                          model_.index(view.first + view.count - 1, model_.columnCount() - 1));
        }
        if (wanted != selectionModel()->selection()) {
            selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
        }
        if (view.count > 0) {
            const QModelIndex cursor = model_.index(view.first, 0);
            // NoUpdate moves the cursor alone; the selection has just been set.
            if (currentIndex().row() != view.first) selectionModel()->setCurrentIndex(cursor, QItemSelectionModel::NoUpdate);
        }
        // Scrolls once for each new request, so later updates do not pull the user back. A row not
        // in the model yet leaves the request open for the next showState().
        if (view.showRequests != shownRequests_ && view.shownRow >= 0 && view.shownRow < model_.rowCount()) {
            shownRequests_ = view.showRequests;
            scrollTo(model_.index(view.shownRow, 0), QAbstractItemView::EnsureVisible);
        }
    }

    void reportSelection() {
        if (quiet_ || !hwnd()) return;
        int top = -1;
        int bottom = -1;
        // The selection may come in several ranges; 3 to 5 and 6 to 7 are reported as first row 3,
        // count 5. No range at all is reported as 0 and 0.
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            top = top < 0 ? range.top() : std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
        }
        plat::ReportRowSelection(hwnd(), std::max(top, 0), top < 0 ? 0 : bottom - top + 1);
    }

    RowModel model_;
    bool quiet_ = false;
    ULONG shownRequests_ = 0;
};

}  // namespace

// A parent, when given, owns the list and deletes it.
QWidget* CreateRowList(const WindowInfo& info, QWidget* parent) {
    auto* list = new RowList(info, parent);
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

}  // namespace plat::qt
