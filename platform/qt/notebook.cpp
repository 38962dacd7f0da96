// WC_NOTEBOOK: pages behind major tabs, each page showing a page window (a
// dialog) over the page colour, with a status line and page buttons.
//
// The current page's window is told when it stops being the page the user
// works on (WM_ACTIVATE FALSE) and when it becomes it again (TRUE): when the
// page is turned, when the focus leaves the notebook for another window of
// the dialog (the OK button) or comes back, so that a page stores its values
// before OK acts on them, and when the dialog closes, however it closes.
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "platform/qt/module.h"

namespace plat::qt {

namespace {

// A tab's height runs from its outer edge to the line where the tabs meet
// the page. The style draws a tab that is not the current one short of the
// outer edge of its rectangle (the current one stands out there), and lays
// that line on the page side of the rectangle: the rectangle grows by both.
QSize TabRectGrowth(const QTabBar* bar) {
    constexpr int kProbe = 100;
    QStyleOptionTab option;
    option.initFrom(bar);
    option.shape = bar->shape();
    option.rect = QRect(0, 0, kProbe, kProbe);
    option.state &= ~QStyle::State_Selected;
    option.position = QStyleOptionTab::Middle;
    QImage probe(kProbe, kProbe, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter painter(&probe);
        bar->style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, bar);
    }
    QRect painted;
    for (int y = 0; y < kProbe; ++y) {
        for (int x = 0; x < kProbe; ++x) {
            if (qAlpha(probe.pixel(x, y))) painted |= QRect(x, y, 1, 1);
        }
    }
    if (painted.isEmpty()) return QSize(0, 0);
    // The line is the first of the rows that the page's edge lays over the
    // tabs; the rest lie beyond it.
    const int pageSide = std::max(0, bar->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, bar) - 1);
    switch (bar->shape()) {
        case QTabBar::RoundedNorth:
        case QTabBar::TriangularNorth:
            return QSize(0, painted.top() + pageSide);
        case QTabBar::RoundedSouth:
        case QTabBar::TriangularSouth:
            return QSize(0, kProbe - 1 - painted.bottom() + pageSide);
        case QTabBar::RoundedWest:
        case QTabBar::TriangularWest:
            return QSize(painted.left() + pageSide, 0);
        default:
            return QSize(kProbe - 1 - painted.right() + pageSide, 0);
    }
}

// Tabs at the size the notebook was given, as they show on the screen.
class TabBar : public QTabBar {
public:
    explicit TabBar(QWidget* parent) : QTabBar(parent) { setUsesScrollButtons(false); }

    void setTabSize(const QSize& size) {
        tabSize_ = size;
        updateGeometry();
        update();
    }

    // How long the row of tabs is at their full size, along the row.
    int fullLength() const {
        const bool across = shape() == RoundedNorth || shape() == RoundedSouth ||
                            shape() == TriangularNorth || shape() == TriangularSouth;
        int length = 0;
        for (int i = 0; i < count(); ++i) {
            const QSize size = tabSizeHint(i);
            length += across ? size.width() : size.height();
        }
        return length;
    }

protected:
    void changeEvent(QEvent* e) override {
        QTabBar::changeEvent(e);
        if (e->type() == QEvent::StyleChange) growthShape_ = -1;
    }

    QSize tabSizeHint(int index) const override {
        if (!tabSize_.isValid()) return QTabBar::tabSizeHint(index);
        if (growthShape_ != shape()) {
            growth_ = TabRectGrowth(this);
            growthShape_ = shape();
        }
        return tabSize_ + growth_;
    }
    // Where the tabs do not fit at their size, they shrink to their text.
    QSize minimumTabSizeHint(int index) const override {
        const QSize least = QTabBar::minimumTabSizeHint(index);
        if (!tabSize_.isValid()) return least;
        const QSize full = tabSizeHint(index);
        return QSize(std::min(least.width(), full.width()), full.height());
    }

private:
    QSize tabSize_;
    mutable QSize growth_;
    mutable int growthShape_ = -1;
};

QTabWidget::TabPosition TabPositionOf(ULONG style) {
    if (style & BKS_MAJORTABBOTTOM) return QTabWidget::South;
    if (style & BKS_MAJORTABLEFT) return QTabWidget::West;
    if (style & BKS_MAJORTABTOP) return QTabWidget::North;
    return QTabWidget::East;
}

class Notebook : public QTabWidget, public Presented {
public:
    Notebook(const WindowInfo& info, QWidget* parent) : QTabWidget(parent), Presented(info.hwnd) {
        tabs_ = new TabBar(this);
        setTabBar(tabs_);
        setTabPosition(TabPositionOf(info.style));
        tabs_->setFocusPolicy((info.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        tabs_->setDrawBase(true);

        buttons_ = new QWidget(this);
        auto* row = new QHBoxLayout(buttons_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        previous_ = pageButton(Qt::LeftArrow, -1);
        next_ = pageButton(Qt::RightArrow, +1);
        row->addWidget(previous_);
        row->addWidget(next_);
        showPageButtons();

        connect(this, &QTabWidget::currentChanged, this, [this](int index) { turned(index); });
    }

    ULONG insertPage(ULONG reference, USHORT style, USHORT order) {
        const ULONG id = nextId_++;
        Page& page = pages_[id];
        page.container = new QWidget;
        page.container->setAutoFillBackground(true);
        if (pageColor_.isValid()) paint(page.container);
        page.layout = new QVBoxLayout(page.container);
        page.layout->setContentsMargins(0, 0, 0, 0);
        page.layout->setSpacing(0);
        page.autoSize = style & BKA_AUTOPAGESIZE;
        if (style & BKA_STATUSTEXTON) {
            page.status = new QLabel(page.container);
            page.status->setTextFormat(Qt::PlainText);
            page.layout->addWidget(page.status, 0, Qt::AlignBottom);
        }
        int at = count();
        if (order & BKA_FIRST) at = 0;
        if (const Page* ref = find(reference); ref && !(order & (BKA_FIRST | BKA_LAST))) at = indexOf(ref->container) + 1;
        insertTab(at, page.container, QString());
        showPageButtons();
        return id;
    }

    bool turnTo(ULONG id) {
        const Page* page = find(id);
        if (!page) return false;
        setCurrentWidget(page->container);
        return true;
    }

    bool setDimensions(USHORT cx, USHORT cy, ULONG which) {
        if (which == BKA_MAJORTAB) {
            tabs_->setTabSize(QSize(cx, cy));
        } else if (which == BKA_PAGEBUTTON) {
            previous_->setFixedSize(cx, cy);
            next_->setFixedSize(cx, cy);
        } else if (which != BKA_MINORTAB) {
            return false;
        }
        showPageButtons();
        return true;
    }

    bool setPageData(ULONG id, ULONG value) {
        Page* page = find(id);
        if (page) page->data = value;
        return page != nullptr;
    }

    bool setPageWindow(ULONG id, HWND hwnd) {
        Page* page = find(id);
        QWidget* w = WidgetOf(hwnd);
        WindowInfo info;
        if (!page || !w || !plat::QueryWindowInfo(hwnd, info)) return false;
        page->window = hwnd;
        page->widget = w;
        ClearPlacement(w);
        w->setParent(page->container);
        if (page->autoSize) {
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            page->layout->insertWidget(0, w, 1);
            page->layout->activate();
        } else {
            w->move(0, 0);
        }
        w->setVisible(info.style & WS_VISIBLE);
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return true;
    }

    bool setStatusText(ULONG id, const char* text) {
        Page* page = find(id);
        if (!page) return false;
        if (page->status) page->status->setText(QString::fromUtf8(text ? text : ""));
        return true;
    }

    bool setTabTextOf(ULONG id, const char* text) {
        Page* page = find(id);
        if (!page) return false;
        setTabText(indexOf(page->container), QString::fromUtf8(text ? text : "").replace(QStringLiteral("&"), QStringLiteral("&&")));
        showPageButtons();
        return true;
    }

    // Colours here are 0xRRGGBB.
    bool setColors(ULONG color, ULONG area) {
        if (area != BKA_BACKGROUNDPAGECOLOR) return false;
        pageColor_ = Rgb(color);
        for (auto& [id, page] : pages_) paint(page.container);
        return true;
    }

    void focusLeft() { deactivate(); }

    void focusReturned() {
        const ULONG id = currentId();
        const Page* page = find(id);
        if (page && alive(*page) && active_ != id) {
            active_ = id;
            WinSendMsg(page->window, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(page->window));
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTabWidget::resizeEvent(event);
        showPageButtons();
    }

    // The dialog is hidden when it is dismissed, before its windows go. A
    // hide from the window system (the dialog minimized) is no closing.
    void hideEvent(QHideEvent* event) override {
        QTabWidget::hideEvent(event);
        if (!event->spontaneous()) deactivate();
    }

private:
    struct Page {
        QWidget* container = nullptr;
        QVBoxLayout* layout = nullptr;
        QLabel* status = nullptr;
        HWND window = 0;
        QPointer<QWidget> widget;
        ULONG data = 0;
        bool autoSize = false;
    };

    QToolButton* pageButton(Qt::ArrowType arrow, int step) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(20, 20);
        FixButtonFace(button);
        connect(button, &QToolButton::clicked, this, [this, step] {
            const int to = currentIndex() + step;
            if (to >= 0 && to < count()) setCurrentIndex(to);
        });
        return button;
    }

    // The page buttons turn to the tabs that have no room in the row: they
    // show only when the tabs do not all fit at their full size. (A hidden
    // corner widget would still take its room from the tabs.)
    void showPageButtons() {
        const bool across = tabPosition() == North || tabPosition() == South;
        const bool fit = tabs_->fullLength() <= (across ? width() : height());
        const Qt::Corner corner = tabPosition() == South ? Qt::BottomRightCorner : Qt::TopRightCorner;
        QWidget* wanted = fit ? nullptr : buttons_;
        if (cornerWidget(corner) != wanted) setCornerWidget(wanted, corner);
        buttons_->setVisible(!fit);
    }

    // The status line is drawn on the page colour.
    void paint(QWidget* container) const {
        QPalette pal = container->palette();
        pal.setColor(QPalette::Window, pageColor_);
        container->setPalette(pal);
        FixTextColour(container, pageColor_, {QPalette::WindowText});
    }

    Page* find(ULONG id) {
        auto it = pages_.find(id);
        return it == pages_.end() ? nullptr : &it->second;
    }

    ULONG currentId() const {
        for (const auto& [id, page] : pages_) {
            if (page.container == currentWidget()) return id;
        }
        return 0;
    }

    // A page window that was destroyed meanwhile gets nothing (its handle
    // may name another window by now).
    static bool alive(const Page& page) {
        return page.window && page.widget && PresentedOf(page.widget) &&
               PresentedOf(page.widget)->hwnd() == page.window;
    }

    void deactivate() {
        const Page* page = find(active_);
        active_ = 0;
        if (page && alive(*page)) WinSendMsg(page->window, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(page->window));
    }

    void turned(int) {
        deactivate();
        focusReturned();
    }

    TabBar* tabs_ = nullptr;
    QWidget* buttons_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    std::map<ULONG, Page> pages_;
    ULONG nextId_ = 1;
    QColor pageColor_;
    ULONG active_ = 0;  // the page whose window last got WM_ACTIVATE(TRUE)
};

Notebook* NotebookHolding(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (auto* notebook = dynamic_cast<Notebook*>(w)) return notebook;
    }
    return nullptr;
}

}  // namespace

QWidget* CreateNotebook(const WindowInfo& info, QWidget* parent) { return new Notebook(info, parent); }

void NotebookFocusChanged(QWidget* old, QWidget* now) {
    Notebook* from = NotebookHolding(old);
    Notebook* to = NotebookHolding(now);
    if (from == to) return;
    if (from && now) from->focusLeft();
    if (to) to->focusReturned();
}

MRESULT NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* notebook = dynamic_cast<Notebook*>(WidgetOf(hwnd));
    if (!notebook) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case BKM_INSERTPAGE:
            return MRFROMLONG(notebook->insertPage(LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
        case BKM_TURNTOPAGE:
            return MRFROMLONG(notebook->turnTo(LONGFROMMP(mp1)) ? TRUE : FALSE);
        case BKM_SETDIMENSIONS:
            return MRFROMLONG(notebook->setDimensions(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), SHORT1FROMMP(mp2)) ? TRUE
                                                                                                              : FALSE);
        case BKM_SETPAGEDATA:
            return MRFROMLONG(notebook->setPageData(LONGFROMMP(mp1), LONGFROMMP(mp2)) ? TRUE : FALSE);
        case BKM_SETPAGEWINDOWHWND:
            return MRFROMLONG(notebook->setPageWindow(LONGFROMMP(mp1), HWNDFROMMP(mp2)) ? TRUE : FALSE);
        case BKM_SETSTATUSLINETEXT:
            return MRFROMLONG(notebook->setStatusText(LONGFROMMP(mp1), static_cast<const char*>(mp2)) ? TRUE : FALSE);
        case BKM_SETTABTEXT:
            return MRFROMLONG(notebook->setTabTextOf(LONGFROMMP(mp1), static_cast<const char*>(mp2)) ? TRUE : FALSE);
        case BKM_SETNOTEBOOKCOLORS:
            return MRFROMLONG(notebook->setColors(LONGFROMMP(mp1), LONGFROMMP(mp2)) ? TRUE : FALSE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace plat::qt
