#include "platform/qt/warm_up.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPainter>
#include <QStringList>

#include <cstdlib>
#include <future>
#include <map>
#include <thread>
#include <utility>

#include "platform/qt/module.h"
#include "platform/resources.h"

namespace plat::qt {

namespace {

// Enough room for the line drawn to warm the dialog font up.
constexpr QSize kWarmUpLine(160, 20);

// By where the image file lies in the program and its size.
using DecodedImages = std::map<std::pair<const BYTE*, ULONG>, QImage>;

std::thread g_fontConfig;
std::future<DecodedImages> g_decoding;
DecodedImages g_decoded;  // main thread, once the decoding has ended

DecodedImages DecodeAll(const RESOURCE_TABLE* table) {
    DecodedImages images;
    for (ULONG i = 0; i < table->cBitmaps; ++i) {
        const BITMAP_RESOURCE& res = table->pBitmaps[i];
        QImage image = DecodePng(res.pData, res.cbData);
        if (!image.isNull()) images.emplace(std::pair(res.pData, res.cbData), std::move(image));
    }
    QImage icon = DecodePng(table->pIcon, table->cbIcon);
    if (!icon.isNull()) images.emplace(std::pair(table->pIcon, table->cbIcon), std::move(icon));
    return images;
}

// The X11 platform plugin that the toolkit loads first thing, loaded here
// instead, so that the font configuration is read while the toolkit waits
// for the display's answers, not while it maps libraries: the two slow
// each other down. The toolkit then finds the plugin loaded; a plugin path
// of the user's own is left to the toolkit.
void LoadX11PluginAhead() {
    if (std::getenv("QT_PLUGIN_PATH") || std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH")) return;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so");
    dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY | RTLD_LOCAL);
}

}  // namespace

// Reading the font configuration and caches, and then listing the fonts,
// takes longer than connecting to the display and building the windows;
// the toolkit would do it when it first lays out text. Only PNG images are
// decoded ahead: the toolkit's image reader must wait for the application
// object.
void StartWarmUpBeforeToolkit(bool x11) {
    if (x11) LoadX11PluginAhead();
    g_fontConfig = std::thread([] { FcInit(); });
    if (const RESOURCE_TABLE* table = PlatResources()) {
        g_decoding = std::async(std::launch::async, DecodeAll, table);
    }
}

void FinishWarmUpBeforeToolkit() {
    if (g_fontConfig.joinable()) g_fontConfig.join();
}

// The font database guards its state, so the main thread may ask it at any
// moment. Drawing a line in the dialog font, as the windows' first drawing
// does, also makes the database find that font's fallbacks and has the
// font's file and the text shaping tables read; the font's own engine is
// the drawing thread's, so the main thread's is made again, but quickly.
// The font goes to the thread as a description: a copy of the main
// thread's would share its state. The screen reader's bridge, made when
// the first window gets its accessible name, waits for the session bus
// connection, which is shared by every thread: made here, it is there by
// then.
void StartWarmUpWithToolkit() {
    std::thread([font = DialogFont().toString()] {
        QFontDatabase::families();
        QFont dialogFont;
        dialogFont.fromString(font);
        QImage line(kWarmUpLine, QImage::Format_RGB32);
        QPainter painter(&line);
        painter.setFont(dialogFont);
        painter.drawText(line.rect(), Qt::TextSingleLine, QStringLiteral("Tunedeck 0:00"));
    }).detach();
    std::thread([] { QDBusConnection::sessionBus(); }).detach();
}

QImage TakeDecodedImage(const BYTE* pData, ULONG cbData) {
    if (g_decoding.valid()) g_decoded = g_decoding.get();
    if (auto node = g_decoded.extract(std::pair(pData, cbData))) return std::move(node.mapped());
    return DecodeImage(pData, cbData);
}

}  // namespace plat::qt
