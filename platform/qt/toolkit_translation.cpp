// The toolkit's own texts (the file dialog's labels and buttons, the
// entry fields' menus) in the user's language, from the toolkit's
// catalogues where they are installed; without them, and under an English
// or C locale, they stay as the toolkit writes them.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/qt/qt_presenter.h"

namespace plat::qt {

void TranslateToolkitTexts() {
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::English || language == QLocale::C) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace plat::qt
