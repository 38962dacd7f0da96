// Drops of files from any application (text/uri-list). Only local files
// count: a drag that carries none is refused before any window sees it. The
// deepest presented window under the pointer is asked and takes the drop.
#include <QMimeData>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"

namespace plat::qt {

namespace {

constexpr char kUriList[] = "text/uri-list";

// The local files of a text/uri-list, read from its bytes: a file name need
// not be valid UTF-8, and going through text would change it.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasFormat(kUriList)) return paths;
    for (QByteArray line : data->data(kUriList).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file:")) continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            const qsizetype slash = rest.indexOf('/', 2);
            const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2).toLower();
            if (slash < 0 || !(host.isEmpty() || host == "localhost")) continue;
            rest = rest.mid(slash);
        }
        const QByteArray path = QByteArray::fromPercentEncoding(rest);
        if (path.startsWith('/') && !path.contains('\0')) paths.push_back(path.toStdString());
    }
    return paths;
}

// DM_DRAGOVER or DM_DROP to the window under pos, with drag information
// that lives until the message returns. The drop point is on the desktop,
// from its lower left corner.
MRESULT Ask(ULONG msg, QWidget* top, const QPoint& pos, const std::vector<std::string>& paths) {
    QWidget* under = top->childAt(pos);
    const HWND target = WindowAt(under ? under : top);
    if (!target) return MRFROM2SHORT(DOR_NEVERDROP, 0);
    const QPoint global = top->mapToGlobal(pos);
    const LONG x = global.x();
    const LONG y = FlipRow(global.y(), ScreenHeight());
    PDRAGINFO info = plat::MakeDragInfo(paths, target, x, y);
    const MRESULT result =
        WinSendMsg(target, msg, MPFROMP(info), MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y)));
    plat::DestroyDragInfo(info);
    return result;
}

}  // namespace

bool OfferDrag(QWidget* top, const QPoint& pos, const QMimeData* data) {
    const std::vector<std::string> paths = LocalFiles(data);
    if (paths.empty() || !top->isEnabled()) return false;
    return SHORT1FROMMR(Ask(DM_DRAGOVER, top, pos, paths)) == DOR_DROP;
}

bool DeliverDrop(QWidget* top, const QPoint& pos, const QMimeData* data) {
    const std::vector<std::string> paths = LocalFiles(data);
    if (paths.empty() || !top->isEnabled()) return false;
    Ask(DM_DROP, top, pos, paths);
    return true;
}

}  // namespace plat::qt
