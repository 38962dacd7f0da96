// Commits generation after generation of a profile until it is killed;
// after each commit it prints the generation's number.
//   profile_writer PATH [FIRST [FILE_SIZE_LIMIT [fail]]]
// With a file size limit the system kills it (SIGXFSZ) when a write goes
// past that size, in the middle of a commit; with "fail" that write fails
// instead, and the writer exits with 1 when its commit reports the failure.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "tests/profile/generation_profile.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) return 2;
    ULONG first = argc > 2 ? static_cast<ULONG>(std::strtoul(argv[2], nullptr, 10)) : 1;
    if (argc > 3) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlim_t limit = std::strtoull(argv[3], nullptr, 10);
        rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 3;
        if (argc > 4 && std::strcmp(argv[4], "fail") == 0) std::signal(SIGXFSZ, SIG_IGN);
    }
    HINI hini = PrfOpenProfile(NULLHANDLE, argv[1]);
    if (hini == NULLHANDLE) return 1;
    for (ULONG g = first;; ++g) {
        tdtest::WriteGeneration(hini, g);
        if (!PrfCommitProfile(hini)) return 1;
        std::printf("%u\n", static_cast<unsigned>(g));
        std::fflush(stdout);
    }
}
