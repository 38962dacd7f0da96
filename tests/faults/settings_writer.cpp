// A writer of the settings for the fault tests, linked with the real
// settings store:
//   settings_writer save-a | save-b   saves one of two complete settings;
//                                     exit 0 when saved, 3 when SaveINI failed
//   settings_writer loop              saves them in turn until it is killed
//   settings_writer show              prints what LoadINI loads
// The two settings differ in every option and in the number of players, so
// that a mix of them is seen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "settings/settings.h"

namespace {

void Choose(bool second) {
    GenOptions.fNewAction = second ? 2 : 1;
    GenOptions.fAutoPlay = second ? 0 : 1;
    GenOptions.fConfirmDel = second ? 0 : 1;
    GenOptions.fBMP_BG = second ? 0 : 1;
    ClearPlayers();
    const int count = second ? 5 : 3;
    for (int i = 0; i < count; ++i) {
        const std::string name = (second ? "second-" : "first-") + std::to_string(i);
        AppendPlayer(NewPlayer(name.c_str(), second ? "/opt/second" : "/opt/first", second ? "--b" : "--a",
                               second ? "*.OGG;" : "*.MP3;*.WAV;"));
    }
}

void Show() {
    std::printf("options %lu %lu %lu %lu\n", static_cast<unsigned long>(GenOptions.fNewAction),
                static_cast<unsigned long>(GenOptions.fAutoPlay), static_cast<unsigned long>(GenOptions.fConfirmDel),
                static_cast<unsigned long>(GenOptions.fBMP_BG));
    for (const PROG_DATA* p = PlayersInfo; p; p = p->next) {
        std::printf("player %s %s %s %s\n", p->pszPlayer, p->pszPath, p->szParams, p->pszExtentions);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string mode = argv[1];
    hab = WinInitialize(0);
    LoadINI();
    if (mode == "show") {
        Show();
    } else if (mode == "save-a" || mode == "save-b") {
        Choose(mode == "save-b");
        if (!SaveINI()) return 3;
    } else if (mode == "loop") {
        for (bool second = true;; second = !second) {
            Choose(second);
            SaveINI();
        }
    } else {
        return 2;
    }
    ClearPlayers();
    PrfCloseProfile(hINIFile);
    WinTerminate(hab);
    return 0;
}
