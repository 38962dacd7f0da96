#include "platform/qt/font_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>
#include <thread>

namespace plat::qt {

// Reading the system's font configuration and caches, and then listing the
// fonts, takes longer than connecting to the display and building the
// windows, and the toolkit does it only when it first lays out text. Done
// here in parallel, that first text finds the work done. Both libraries
// guard their shared state, so the main thread may ask at any moment.
void StartFontConfigWarmUp() {
    std::thread([] { FcInit(); }).detach();
}

void StartFontDatabaseWarmUp() {
    std::thread([] { QFontDatabase::families(); }).detach();
}

}  // namespace plat::qt
