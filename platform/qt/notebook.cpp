// How WC_NOTEBOOK windows show (platform/controls/control_notebook.cpp):
// the pages that the core keeps behind major tabs, each page showing its
// page window over the page colour, with a status line, and page buttons
// where the tabs do not all fit. The user's turns, the focus coming and
// going and the dialog closing go to the core, which tells the page windows.
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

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

        connect(this, &QTabWidget::currentChanged, this, [this](int index) {
            if (!showing_) turnedTo(index);
        });
    }

    void showState(ULONG changes) override {
        NotebookView view;
        if (!hwnd() || !QueryNotebook(hwnd(), view)) return;
        const bool wasShowing = std::exchange(showing_, true);
        if (changes & CHANGE_PAGES) showPages(view);
        if (const Page* page = find(view.current); page && currentWidget() != page->container) {
            setCurrentWidget(page->container);
        }
        showing_ = wasShowing;
        showPageButtons();
    }

    void focusLeft() {
        if (hwnd()) ReportFocus(hwnd(), false);
    }

    void focusReturned() {
        if (hwnd()) ReportFocus(hwnd(), true);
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
        if (!event->spontaneous() && hwnd()) ReportHidden(hwnd());
    }

private:
    struct Page {
        QWidget* container = nullptr;
        QVBoxLayout* layout = nullptr;
        QLabel* status = nullptr;
        HWND window = 0;  // the page window shown on the page
    };

    QToolButton* pageButton(Qt::ArrowType arrow, int step) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(20, 20);
        FixButtonFace(button);
        connect(button, &QToolButton::clicked, this, [this, step] { turnedTo(currentIndex() + step); });
        return button;
    }

    void turnedTo(int index) {
        const QWidget* container = widget(index);
        ULONG turned = 0;
        for (const auto& [id, page] : pages_) {
            if (container && page.container == container) turned = id;
        }
        if (turned && hwnd()) ReportPageTurn(hwnd(), turned);
    }

    // Pages are only ever added, each where the core put it.
    void showPages(const NotebookView& view) {
        const QColor color = view.hasPageColor ? Rgb(view.pageColor) : QColor();
        const bool recolor = color != pageColor_;
        pageColor_ = color;
        for (size_t i = 0; i < view.pages.size(); ++i) {
            const NotebookPageView& shown = view.pages[i];
            Page& page = pages_[shown.id];
            if (!page.container) {
                makePage(page, shown);
                insertTab(static_cast<int>(i), page.container, QString());
            }
            setTabText(indexOf(page.container),
                       QString::fromStdString(shown.tabText).replace(QStringLiteral("&"), QStringLiteral("&&")));
            if (page.status) page.status->setText(QString::fromStdString(shown.statusText));
            if (shown.window != page.window) showWindow(page, shown);
            if (recolor && pageColor_.isValid()) paint(page.container);
        }
        if (view.hasTabSize) tabs_->setTabSize(QSize(view.tabCx, view.tabCy));
        previous_->setFixedSize(view.buttonCx, view.buttonCy);
        next_->setFixedSize(view.buttonCx, view.buttonCy);
    }

    void makePage(Page& page, const NotebookPageView& shown) {
        page.container = new QWidget;
        page.container->setAutoFillBackground(true);
        if (pageColor_.isValid()) paint(page.container);
        page.layout = new QVBoxLayout(page.container);
        page.layout->setContentsMargins(0, 0, 0, 0);
        page.layout->setSpacing(0);
        if (shown.hasStatus) {
            page.status = new QLabel(page.container);
            page.status->setTextFormat(Qt::PlainText);
            page.layout->addWidget(page.status, 0, Qt::AlignBottom);
        }
    }

    // The page window's widget moves onto the page; with BKA_AUTOPAGESIZE
    // it fills the page above the status line.
    void showWindow(Page& page, const NotebookPageView& shown) {
        QWidget* w = WidgetOf(shown.window);
        WindowInfo info;
        if (!w || !plat::QueryWindowInfo(shown.window, info)) return;
        page.window = shown.window;
        ClearPlacement(w);
        w->setParent(page.container);
        if (shown.autoSize) {
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            page.layout->insertWidget(0, w, 1);
            page.layout->activate();
        } else {
            w->move(0, 0);
        }
        w->setVisible(info.style & WS_VISIBLE);
        WinInvalidateRect(shown.window, nullptr, TRUE);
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

    TabBar* tabs_ = nullptr;
    QWidget* buttons_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    std::map<ULONG, Page> pages_;
    QColor pageColor_;
    bool showing_ = false;  // the core's state is being shown: no reports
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

}  // namespace plat::qt
