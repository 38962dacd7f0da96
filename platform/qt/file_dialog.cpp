// The standard file dialog: Qt's own (not the desktop's native one, so that
// it behaves the same everywhere and tests can drive it). The record's
// szFullFile may name a directory and then patterns ("*.MP3;*.WAV", matched
// without regard to case) or a file name; "*.EXE" lists executable files,
// since programs here carry no extension. Named filters in papszITypeList
// ("Songs (*.MP3;*.WAV)") are offered in its filter list instead.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/module.h"
#include "platform/qt/qt_presenter.h"
#include "platform/translation.h"

namespace plat::qt {

namespace {

struct FileFilter {
    QString directory;
    QStringList patterns;
    bool executables = false;
    QString name;
};

FileFilter ParseFilter(const FILEDLG& fd) {
    const QString full = QFile::decodeName(QByteArray(fd.szFullFile, static_cast<qsizetype>(strnlen(fd.szFullFile, sizeof fd.szFullFile))));
    FileFilter filter;
    const qsizetype slash = full.lastIndexOf(u'/');
    const QString rest = slash < 0 ? full : full.mid(slash + 1);
    const QString dir = slash < 0 ? QString() : full.left(slash + 1);
    filter.directory = dir.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(dir);
    if (rest.contains(u'*') || rest.contains(u'?')) {
        for (const QString& piece : rest.split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = piece.trimmed();
            if (pattern.compare(u"*.EXE", Qt::CaseInsensitive) == 0) {
                filter.executables = true;
            } else if (!pattern.isEmpty()) {
                filter.patterns << pattern;
            }
        }
        if (filter.executables) filter.patterns.clear();
    } else {
        filter.name = rest;
    }
    return filter;
}

// Executable files and the directories to reach them. (QDir::Executable
// on the dialog's model hides every entry in this Qt.)
class ExecutablesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// The "Open Folder" button of an open dialog that may choose a folder: the
// folder selected in the list, else the one shown, ends the dialog as chosen.
void OfferFolder(QFileDialog& dialog, QString& folder) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons) return;
    QPushButton* button =
        buttons->addButton(QString::fromUtf8(TR("Open &Folder")), QDialogButtonBox::ActionRole);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &folder] {
        folder = dialog.directory().absolutePath();
        for (const QString& file : dialog.selectedFiles()) {
            if (QFileInfo(file).isDir()) {
                folder = QFileInfo(file).absoluteFilePath();
                break;
            }
        }
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
}

// The record's named filters as the dialog takes them: "Songs (*.MP3
// *.WAV)". A filter without patterns in parentheses is taken as one pattern.
QStringList NamedFilters(const FILEDLG& fd) {
    QStringList filters;
    for (PAPSZ p = fd.papszITypeList; p && *p; ++p) {
        const QString filter = QString::fromUtf8(*p);
        const qsizetype open = filter.lastIndexOf(u'(');
        if (open < 0 || !filter.endsWith(u')')) {
            filters << filter;
            continue;
        }
        QStringList patterns;
        const QString inside = filter.mid(open + 1, filter.size() - open - 2);
        for (const QString& pattern : inside.split(u';', Qt::SkipEmptyParts)) patterns << pattern.trimmed();
        filters << filter.left(open).trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

}  // namespace

bool QtPresenter::fileDialog(HWND hwndOwner, const FILEDLG& fd, std::vector<std::string>& chosen) {
    const FileFilter filter = ParseFilter(fd);
    const bool multiple = fd.fl & FDS_MULTIPLESEL;
    const bool save = fd.fl & FDS_SAVEAS_DIALOG;

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(fd.pszTitle ? QString::fromUtf8(PlatText(fd.pszTitle))
                                      : QString::fromUtf8(TR("Open")));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setFont(DialogFont());
    // Without QDir::CaseSensitive the name filters match regardless of case.
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    if (const QStringList named = NamedFilters(fd); !named.isEmpty()) {
        // The names alone: the songs' patterns would make the list too wide.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(named);
    } else if (filter.executables) {
        dialog.setProxyModel(new ExecutablesOnly(&dialog));
        dialog.setNameFilter(QString::fromUtf8(TR("Programs (*)")));
    } else if (!filter.patterns.isEmpty()) {
        dialog.setNameFilter(filter.patterns.join(u' '));
    }
    dialog.setDirectory(filter.directory);
    if (!filter.name.isEmpty()) dialog.selectFile(filter.name);
    // Files that do not match are hidden, not only greyed.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilterDisables(false);
    QString folder;
    if ((fd.fl & FDS_FOLDER_TOO) && !save) OfferFolder(dialog, folder);
    dialog.setWindowModality(KeepAboveOwner(&dialog, hwndOwner) ? Qt::WindowModal : Qt::ApplicationModal);

    const int result = pump_->runNested(dialog);
    if (result != QDialog::Accepted) return false;
    if (!folder.isEmpty()) {
        chosen.push_back(QFile::encodeName(folder).toStdString());
        return true;
    }
    for (const QString& file : dialog.selectedFiles()) {
        chosen.push_back(QFile::encodeName(QFileInfo(file).absoluteFilePath()).toStdString());
    }
    return !chosen.empty();
}

}  // namespace plat::qt
