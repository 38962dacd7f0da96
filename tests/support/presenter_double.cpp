// The presenter double: stands in front of the Qt module's presenter in
// every test process that links it, hands each call on, and answers message
// boxes and file dialogs as the test told it (PlatTestOnMessageBox,
// PlatTestOnFileDlg). The real box or dialog still shows and runs its nested
// loop; the double answers it once it is on screen and what was pending
// meanwhile has been handled, as a user would. It also keeps what a loaded
// bitmap was made from, for PlatTestBitmapSize and PlatTestBitmapPixels.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "tests/support/testing.h"
#include "tests/support/dialog_answers.h"

namespace {

constexpr ULONG kMostChosen = 4096;

// Calls onShow for each top-level widget that shows while it lives, until
// onShow returns true.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<bool(QWidget*)> onShow) : onShow_(std::move(onShow)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            done_ = onShow_(static_cast<QWidget*>(o));
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> onShow_;
    bool done_ = false;
};

// The answer (MBID_) a button of the module's boxes stands for.
ULONG AnswerOf(const QMessageBox& box, QAbstractButton* button) {
    switch (box.buttonRole(button)) {
        case QMessageBox::AcceptRole:
            return MBID_OK;
        case QMessageBox::RejectRole:
            return MBID_CANCEL;
        case QMessageBox::YesRole:
            return MBID_YES;
        case QMessageBox::NoRole:
            return MBID_NO;
        default:
            return 0;
    }
}

bool SameDirectory(const QString& a, const QString& b) {
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// The names the dialog's list shows: its directory's entries that pass the
// filter.
std::vector<QByteArray> ListedNames(const QListView& view) {
    std::vector<QByteArray> names;
    const QModelIndex root = view.rootIndex();
    for (int row = 0; row < view.model()->rowCount(root); ++row) {
        const QModelIndex index = view.model()->index(row, 0, root);
        names.push_back(QFile::encodeName(index.data(QFileSystemModel::FileNameRole).toString()));
    }
    return names;
}

class PresenterDouble final : public plat::Presenter {
public:
    explicit PresenterDouble(plat::Presenter& module) : module_(module) {}

    // What a bitmap that the module loaded was decoded from.
    const QImage* bitmap(HBITMAP hbm) const {
        auto it = bitmaps_.find(hbm);
        return it == bitmaps_.end() || it->second.isNull() ? nullptr : &it->second;
    }

    bool open(std::string& error) override { return module_.open(error); }
    void pumpEvents(int timeoutMs) override { module_.pumpEvents(timeoutMs); }
    void wake() override { module_.wake(); }
    void windowCreated(const plat::WindowInfo& w) override { module_.windowCreated(w); }
    void windowDestroyed(HWND hwnd) override { module_.windowDestroyed(hwnd); }
    void windowChanged(const plat::WindowInfo& w, ULONG changes) override { module_.windowChanged(w, changes); }
    void trackFrame(HWND hwndFrame) override { module_.trackFrame(hwndFrame); }
    std::vector<RECTL> workAreas() override { return module_.workAreas(); }
    HWND focusWindow() override { return module_.focusWindow(); }
    void setFocus(HWND hwnd) override { module_.setFocus(hwnd); }
    HPS getPS(HWND hwnd, const RECTL* clip) override { return module_.getPS(hwnd, clip); }
    void releasePS(HPS hps) override { module_.releasePS(hps); }
    void fillRect(HPS hps, const RECTL& rcl, LONG color) override { module_.fillRect(hps, rcl, color); }
    void drawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const POINTL& dst) override {
        module_.drawBitmap(hps, hbm, src, dst);
    }
    LONG drawText(HPS hps, const char* text, LONG cch, const RECTL& rcl, LONG fore, LONG back,
                  ULONG flags) override {
        return module_.drawText(hps, text, cch, rcl, fore, back, flags);
    }
    void setColor(HPS hps, LONG color) override { module_.setColor(hps, color); }
    void setCurrentPosition(HPS hps, const POINTL& ptl) override { module_.setCurrentPosition(hps, ptl); }
    void line(HPS hps, const POINTL& ptl) override { module_.line(hps, ptl); }
    HBITMAP loadBitmap(const BITMAP_RESOURCE& res) override {
        const HBITMAP hbm = module_.loadBitmap(res);
        if (hbm && res.pData) {
            bitmaps_[hbm] = QImage::fromData(res.pData, static_cast<int>(res.cbData));
        }
        return hbm;
    }
    void alarm(ULONG type) override { module_.alarm(type); }
    void offerMediaControls(HWND hwnd, ULONG msg, const std::string& name, const std::string& identity,
                            const plat::MediaState& state) override {
        module_.offerMediaControls(hwnd, msg, name, identity, state);
    }
    void showMediaState(const plat::MediaState& state) override { module_.showMediaState(state); }
    void notify(const std::string& summary, const std::string& body) override {
        module_.notify(summary, body);
    }

    ULONG messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) override;
    bool fileDialog(HWND hwndOwner, const FILEDLG& fd, std::vector<std::string>& chosen) override;

private:
    plat::Presenter& module_;
    std::map<HBITMAP, QImage> bitmaps_;
};

ULONG PresenterDouble::messageBox(HWND hwndOwner, const char* text, const char* caption, ULONG style) {
    if (!tdtest::CurrentBoxAnswer().pfn) return module_.messageBox(hwndOwner, text, caption, style);
    const std::string textCopy = text ? text : "";
    const std::string captionCopy = caption ? caption : "";
    // An answer that is no button of the box closes it and is returned as
    // it is.
    std::optional<ULONG> beyondButtons;
    ShowWatch watch([&](QWidget* shown) {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(shown);
        if (!box) return false;
        QMetaObject::invokeMethod(
            box,
            [&, box] {
                plat::DispatchPendingMain();
                if (!box) return;
                const tdtest::BoxAnswer answer = tdtest::CurrentBoxAnswer();
                // Without an answer (taken back meanwhile) the box goes as with
                // Escape.
                if (!answer.pfn) {
                    box->done(0);
                    return;
                }
                const ULONG choice = answer.pfn(textCopy.c_str(), captionCopy.c_str(), style, answer.user);
                if (!box) return;
                for (QAbstractButton* button : box->buttons()) {
                    if (AnswerOf(*box, button) == choice) {
                        button->click();
                        return;
                    }
                }
                beyondButtons = choice;
                box->done(0);
            },
            Qt::QueuedConnection);
        return true;
    });
    const ULONG answer = module_.messageBox(hwndOwner, text, caption, style);
    return beyondButtons ? *beyondButtons : answer;
}

bool PresenterDouble::fileDialog(HWND hwndOwner, const FILEDLG& fd, std::vector<std::string>& chosen) {
    if (!tdtest::CurrentFileDlgAnswer().pfn) return module_.fileDialog(hwndOwner, fd, chosen);
    const bool multiple = fd.fl & FDS_MULTIPLESEL;
    // The test chooses once the dialog lists its directory; its choice ends
    // the dialog as the user's would.
    bool asked = false;
    std::vector<std::string> testChoice;
    ShowWatch watch([&](QWidget* shown) {
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(shown);
        if (!dialog) return false;
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!model || !view) return true;
        QObject::connect(
            model, &QFileSystemModel::directoryLoaded, dialog,
            [&, dialog, view](const QString& loaded) {
                if (asked || !dialog || !SameDirectory(loaded, dialog->directory().absolutePath())) return;
                asked = true;
                plat::DispatchPendingMain();
                if (!dialog) return;
                const std::vector<QByteArray> names = ListedNames(*view);
                std::vector<PCSZ> listed;
                for (const QByteArray& name : names) listed.push_back(name.constData());
                const ULONG most = multiple ? kMostChosen : 1;
                std::vector<PCSZ> choice(most, nullptr);
                const tdtest::FileDlgAnswer answer = tdtest::CurrentFileDlgAnswer();
                ULONG n = answer.pfn ? answer.pfn(&fd, listed.data(), static_cast<ULONG>(listed.size()),
                                                  choice.data(), most, answer.user)
                                     : 0;
                n = std::min(n, most);
                if (!dialog) return;
                // The choices go on byte for byte: a name need not be UTF-8.
                for (ULONG i = 0; i < n; ++i) {
                    if (!choice[i]) continue;
                    std::string path = choice[i];
                    if (path.empty() || path[0] != '/') {
                        path = QFile::encodeName(dialog->directory().absolutePath()).toStdString() + "/" + path;
                    }
                    testChoice.push_back(path);
                }
                dialog->reject();
            },
            Qt::QueuedConnection);
        return true;
    });
    std::vector<std::string> byUser;
    const bool accepted = module_.fileDialog(hwndOwner, fd, byUser);
    if (!asked) {
        chosen = byUser;
        return accepted;
    }
    chosen = testChoice;
    return !chosen.empty();
}

PresenterDouble* g_double = nullptr;

plat::Presenter* StandInFront(plat::Presenter& module) {
    static PresenterDouble* presenter = new PresenterDouble(module);
    g_double = presenter;
    return presenter;
}

// Stands in front of the module from the start, so that it sees every
// bitmap the module loads.
const bool g_interposed = [] {
    plat::InterposePresenter(StandInFront);
    return true;
}();

const QImage* BitmapImage(HBITMAP hbm) { return g_double && hbm ? g_double->bitmap(hbm) : nullptr; }

}  // namespace

BOOL PlatTestBitmapSize(HBITMAP hbm, PLONG pcx, PLONG pcy) {
    const QImage* image = BitmapImage(hbm);
    if (!image) return FALSE;
    if (pcx) *pcx = image->width();
    if (pcy) *pcy = image->height();
    return TRUE;
}

BOOL PlatTestBitmapPixels(HBITMAP hbm, ULONG* pPixels, LONG cx, LONG cy) {
    const QImage* image = BitmapImage(hbm);
    if (!image || !pPixels || image->width() != cx || image->height() != cy) return FALSE;
    const QImage argb = image->convertToFormat(QImage::Format_ARGB32);
    for (LONG y = 0; y < cy; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(cy - 1 - y));
        std::copy(row, row + cx, pPixels + static_cast<size_t>(y) * cx);
    }
    return TRUE;
}
