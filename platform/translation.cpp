#include "platform/translation.h"

#include <langinfo.h>
#include <libintl.h>
#include <limits.h>
#include <locale.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

constexpr const char* kDomain = "tunedeck";

// The catalogues' folder as given, until the first text asks for them.
std::atomic<PCSZ> g_localeDir{nullptr};
std::once_flag g_setUp;
bool g_started = false;

// The folder of the running program, with its trailing '/'; "" when
// /proc/self/exe cannot be read.
std::string ProgramFolder() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<size_t>(length) == sizeof self) return {};
    const std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// Finds the catalogues: done on the first text shown, not at the start, so
// that a start that shows nothing (a hand-off that works) reads no locale
// file at all.
void SetUp() {
    const PCSZ pszLocaleDir = g_localeDir.load();
    // Only the language: numbers, dates and the character type stay as the
    // program reads and writes its files.
    setlocale(LC_MESSAGES, "");
    // Linked statically, as the `tunedeck` command is, the C library keeps
    // a locale category only where something reads it: without this read
    // of LC_MESSAGES, setlocale would leave every message untranslated.
    static_cast<void>(nl_langinfo(YESEXPR));
    const std::string folder = ProgramFolder();
    if (folder.empty() || !pszLocaleDir) return;
    bindtextdomain(kDomain, (folder + pszLocaleDir).c_str());
    // The catalogues and every text of the program are UTF-8 whatever the
    // locale's character set: no conversion, so nothing is loaded for one.
    bind_textdomain_codeset(kDomain, "UTF-8");
    g_started = true;
}

}  // namespace

void PlatStartTranslation(PCSZ pszLocaleDir) { g_localeDir = pszLocaleDir ? pszLocaleDir : ""; }

PCSZ PlatText(PCSZ pszText) {
    if (!pszText || !*pszText || !g_localeDir.load()) return pszText;
    std::call_once(g_setUp, SetUp);
    if (!g_started) return pszText;
    return dgettext(kDomain, pszText);
}
