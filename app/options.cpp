#include "app/options.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: tunedeck [OPTION]... [--] [FILE]\n"
    "A jukebox that plays each song with the player program set up for its type.\n"
    "\n"
    "Starts Tunedeck with FILE queued. While Tunedeck runs, hands FILE to it and\n"
    "ends; without a FILE, brings the running Tunedeck's window to the front.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "  --             end the options: FILE may then begin with '-'\n"
    "\n"
    "Exit codes: 0 queued or closed normally; 1 Tunedeck already runs and no file\n"
    "was given, or a file could not be handed over; 2 nothing was started (an\n"
    "unknown option, or an error that was shown).\n";

}  // namespace

OPTIONS ReadOptions(int argc, char* argv[]) {
    OPTIONS options;
    bool fOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* pszArg = argv[i];
        if (fOptionsEnded || pszArg[0] != '-' || std::strcmp(pszArg, "-") == 0) {
            options.files.push_back(pszArg);
        } else if (std::strcmp(pszArg, "--") == 0) {
            fOptionsEnded = true;
        } else if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
            if (options.action == OPTIONS_ACTION::RUN) options.action = OPTIONS_ACTION::HELP;
        } else if (std::strcmp(pszArg, "--version") == 0) {
            if (options.action == OPTIONS_ACTION::RUN) options.action = OPTIONS_ACTION::VERSION;
        } else if (options.action != OPTIONS_ACTION::UNKNOWN_OPTION) {
            options.action = OPTIONS_ACTION::UNKNOWN_OPTION;
            options.pszUnknown = pszArg;
        }
    }
    return options;
}

int AnswerOptions(const OPTIONS& options) {
    switch (options.action) {
        case OPTIONS_ACTION::RUN:
            return -1;
        case OPTIONS_ACTION::HELP:
            std::fputs(kUsage, stdout);
            return 0;
        case OPTIONS_ACTION::VERSION:
            std::printf("Tunedeck %s\n", TD_VERSION);
            return 0;
        case OPTIONS_ACTION::UNKNOWN_OPTION:
            std::fprintf(stderr, "tunedeck: unknown option '%s' (try --help)\n", options.pszUnknown);
            return kExitUnknownOption;
    }
    return -1;
}
