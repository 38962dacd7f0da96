// Writes a profile until it is killed or told to stop, for the tests that
// kill a writer or make its writes fail:
//   profile_writer generations PATH [FIRST [FILE_SIZE_LIMIT [fail]]]
//       commits generation after generation of the profile PATH, printing
//       each generation's number after its commit. With a file size limit
//       the system kills it (SIGXFSZ) when a write goes past that size, in
//       the middle of a commit; with "fail" that write fails instead, and
//       the writer exits with 1 when its commit reports the failure.
//   profile_writer save-a | save-b
//       saves one of two complete settings with the real settings store;
//       exit 0 when saved, 3 when SaveINI failed
//   profile_writer loop    saves them in turn until it is killed
//   profile_writer show    prints what LoadINI loads
// The two settings differ in every option and in the number of players, so
// that a mix of them is seen.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/profile.h"
#include "settings/settings.h"
#include "tests/support/generation_profile.h"

namespace {

int WriteGenerations(int argc, char** argv) {
    if (argc < 1 || argc > 4) return 2;
    ULONG first = argc > 1 ? static_cast<ULONG>(std::strtoul(argv[1], nullptr, 10)) : 1;
    if (argc > 2) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlim_t limit = std::strtoull(argv[2], nullptr, 10);
        rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 3;
        if (argc > 3 && std::strcmp(argv[3], "fail") == 0) std::signal(SIGXFSZ, SIG_IGN);
    }
    HINI hini = PrfOpenProfile(NULLHANDLE, argv[0]);
    if (hini == NULLHANDLE) return 1;
    for (ULONG g = first;; ++g) {
        tdtest::WriteGeneration(hini, g);
        if (!PrfCommitProfile(hini)) return 1;
        std::printf("%u\n", static_cast<unsigned>(g));
        std::fflush(stdout);
    }
}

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
                static_cast<unsigned long>(GenOptions.fAutoPlay),
                static_cast<unsigned long>(GenOptions.fConfirmDel),
                static_cast<unsigned long>(GenOptions.fBMP_BG));
    for (const PROG_DATA* p = PlayersInfo; p; p = p->next) {
        std::printf("player %s %s %s %s\n", p->pszPlayer, p->pszPath, p->szParams, p->pszExtentions);
    }
}

int WriteSettings(const std::string& mode) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "generations") == 0) return WriteGenerations(argc - 2, argv + 2);
    if (argc != 2) return 2;
    return WriteSettings(argv[1]);
}
