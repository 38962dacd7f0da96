#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "platform/translation.h"

namespace {

constexpr const char* kUsage = TR_NOOP(
    "Usage: tunedeck [OPTION]... [--] [FILE]...\n"
    "A jukebox that plays each song with the player program set up for its type.\n"
    "\n"
    "Starts Tunedeck with the FILEs queued, in order. While Tunedeck runs, hands\n"
    "them to it and ends; without a FILE, brings the running Tunedeck's window to\n"
    "the front.\n"
    "\n"
    "  -h, --help      show this help and end\n"
    "      --version   show the version and end\n"
    "  --              end the options: a FILE may then begin with '-'\n"
    "\n"
    "Remote control of the running Tunedeck (one at a time, without FILEs):\n"
    "      --play      play the current song\n"
    "      --pause     pause the playing song, or go on with it\n"
    "      --stop      stop the song (a second stop empties the queue)\n"
    "      --next      go to the next song\n"
    "      --previous  go to the previous song\n"
    "      --status    print the state, queue position and length, playing time,\n"
    "                  song and player, one 'key: value' line each\n"
    "      --quit      close Tunedeck as its close button does\n"
    "\n"
    "Exit codes: 0 queued, done or closed normally; 1 Tunedeck already runs and\n"
    "no file was given, a file could not be handed over, or a remote control\n"
    "found no Tunedeck running; 2 nothing was started (an unknown or misused\n"
    "option, or an error that was shown).\n");

struct REMOTE_OPTION {
    const char* pszName;
    REMOTE_COMMAND command;
};

constexpr REMOTE_OPTION kRemoteOptions[] = {
    {"--play", REMOTE_COMMAND::PLAY},         {"--pause", REMOTE_COMMAND::PAUSE},
    {"--stop", REMOTE_COMMAND::STOP},         {"--next", REMOTE_COMMAND::NEXT},
    {"--previous", REMOTE_COMMAND::PREVIOUS}, {"--status", REMOTE_COMMAND::STATUS},
    {"--quit", REMOTE_COMMAND::QUIT},
};

const REMOTE_OPTION* FindRemoteOption(const char* pszArg) {
    for (const REMOTE_OPTION& option : kRemoteOptions) {
        if (std::strcmp(pszArg, option.pszName) == 0) return &option;
    }
    return nullptr;
}

}  // namespace

OPTIONS ReadOptions(int argc, char* argv[]) {
    OPTIONS options;
    bool fOptionsEnded = false;
    int cRemote = 0;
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
        } else if (const REMOTE_OPTION* remote = FindRemoteOption(pszArg)) {
            if (cRemote++ == 0) {
                options.remote = remote->command;
                options.pszRemote = pszArg;
            }
        } else if (options.action != OPTIONS_ACTION::UNKNOWN_OPTION) {
            options.action = OPTIONS_ACTION::UNKNOWN_OPTION;
            options.pszUnknown = pszArg;
        }
    }
    // Help, version and an unknown option win over a remote control, which
    // takes neither files nor a second one.
    if (cRemote > 0 && options.action == OPTIONS_ACTION::RUN) {
        options.action = cRemote == 1 && options.files.empty() ? OPTIONS_ACTION::REMOTE
                                                               : OPTIONS_ACTION::MISUSED_REMOTE;
    }
    return options;
}

int AnswerOptions(const OPTIONS& options) {
    switch (options.action) {
        case OPTIONS_ACTION::RUN:
        case OPTIONS_ACTION::REMOTE:
            return -1;
        case OPTIONS_ACTION::HELP:
            std::fputs(TR(kUsage), stdout);
            return 0;
        case OPTIONS_ACTION::VERSION:
            std::printf("Tunedeck %s\n", TD_VERSION);
            return 0;
        case OPTIONS_ACTION::UNKNOWN_OPTION:
            std::fprintf(stderr, TR("tunedeck: unknown option '%s' (try --help)\n"), options.pszUnknown);
            return kExitUnknownOption;
        case OPTIONS_ACTION::MISUSED_REMOTE:
            std::fprintf(stderr, TR("tunedeck: %s takes no file and no other remote control (try --help)\n"),
                         options.pszRemote);
            return kExitUnknownOption;
    }
    return -1;
}
