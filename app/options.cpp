#include "app/options.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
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
    "                  song, player and the modes (shuffle, repeat, stop-after),\n"
    "                  one 'key: value' line each\n"
    "      --quit      close Tunedeck as its close button does\n"
    "      --shuffle on|off|toggle\n"
    "                  play the queue in a random order, each song once a round\n"
    "      --repeat off|all|one\n"
    "                  after the last song stop, or begin again; or play the\n"
    "                  current song again until --next\n"
    "      --stop-after  stop when the current song ends (once)\n"
    "\n"
    "Exit codes: 0 queued, done or closed normally; 1 Tunedeck already runs and\n"
    "no file was given, a file could not be handed over, or a remote control\n"
    "found no Tunedeck running; 2 nothing was started (an unknown or misused\n"
    "option, or an error that was shown).\n";

struct REMOTE_OPTION {
    const char* pszName;
    REMOTE_COMMAND command;
};

constexpr REMOTE_OPTION kRemoteOptions[] = {
    {"--play", REMOTE_COMMAND::PLAY},         {"--pause", REMOTE_COMMAND::PAUSE},
    {"--stop", REMOTE_COMMAND::STOP},         {"--next", REMOTE_COMMAND::NEXT},
    {"--previous", REMOTE_COMMAND::PREVIOUS}, {"--status", REMOTE_COMMAND::STATUS},
    {"--quit", REMOTE_COMMAND::QUIT},         {"--stop-after", REMOTE_COMMAND::STOP_AFTER},
};

const REMOTE_OPTION* FindRemoteOption(const char* pszArg) {
    for (const REMOTE_OPTION& option : kRemoteOptions) {
        if (std::strcmp(pszArg, option.pszName) == 0) return &option;
    }
    return nullptr;
}

// The remote controls that take a value: "--shuffle on" or "--shuffle=on".
struct VALUED_OPTION {
    const char* pszName;
    const char* pszValuesWanted;
    struct VALUE {
        const char* pszValue;
        REMOTE_COMMAND command;
    } values[3];
};

constexpr VALUED_OPTION kValuedOptions[] = {
    {"--shuffle",
     "on, off or toggle",
     {{"on", REMOTE_COMMAND::SHUFFLE_ON},
      {"off", REMOTE_COMMAND::SHUFFLE_OFF},
      {"toggle", REMOTE_COMMAND::SHUFFLE_TOGGLE}}},
    {"--repeat",
     "off, all or one",
     {{"off", REMOTE_COMMAND::REPEAT_OFF},
      {"all", REMOTE_COMMAND::REPEAT_ALL},
      {"one", REMOTE_COMMAND::REPEAT_ONE}}},
};

// The valued option pszArg names ("--shuffle" or "--shuffle=..."), with
// pszInlineValue on what follows '=' (null without one).
const VALUED_OPTION* FindValuedOption(const char* pszArg, const char*& pszInlineValue) {
    for (const VALUED_OPTION& option : kValuedOptions) {
        const size_t cch = std::strlen(option.pszName);
        if (std::strncmp(pszArg, option.pszName, cch) != 0) continue;
        if (pszArg[cch] == '\0') {
            pszInlineValue = nullptr;
            return &option;
        }
        if (pszArg[cch] == '=') {
            pszInlineValue = pszArg + cch + 1;
            return &option;
        }
    }
    return nullptr;
}

const VALUED_OPTION::VALUE* FindValue(const VALUED_OPTION& option, const char* pszValue) {
    if (!pszValue) return nullptr;
    for (const VALUED_OPTION::VALUE& value : option.values) {
        if (std::strcmp(pszValue, value.pszValue) == 0) return &value;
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
        } else if (const char* pszInline = nullptr;
                   const VALUED_OPTION* valued = FindValuedOption(pszArg, pszInline)) {
            // The value is the next argument unless given after '='.
            const char* pszValue = pszInline;
            if (!pszInline && i + 1 < argc) pszValue = argv[++i];
            if (cRemote++ == 0) {
                options.pszRemote = valued->pszName;
                if (const VALUED_OPTION::VALUE* value = FindValue(*valued, pszValue)) {
                    options.remote = value->command;
                } else {
                    options.pszValuesWanted = valued->pszValuesWanted;
                }
            }
        } else if (options.action != OPTIONS_ACTION::UNKNOWN_OPTION) {
            options.action = OPTIONS_ACTION::UNKNOWN_OPTION;
            options.pszUnknown = pszArg;
        }
    }
    // Help, version and an unknown option win over a remote control, which
    // takes neither files nor a second one.
    if (cRemote > 0 && options.action == OPTIONS_ACTION::RUN) {
        const bool fAlone = cRemote == 1 && options.files.empty();
        options.action = fAlone && !options.pszValuesWanted ? OPTIONS_ACTION::REMOTE
                                                            : OPTIONS_ACTION::MISUSED_REMOTE;
        if (!fAlone) options.pszValuesWanted = nullptr;
    }
    return options;
}

int AnswerOptions(const OPTIONS& options) {
    switch (options.action) {
        case OPTIONS_ACTION::RUN:
        case OPTIONS_ACTION::REMOTE:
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
        case OPTIONS_ACTION::MISUSED_REMOTE:
            if (options.pszValuesWanted) {
                std::fprintf(stderr, "tunedeck: %s takes %s (try --help)\n", options.pszRemote,
                             options.pszValuesWanted);
                return kExitUnknownOption;
            }
            std::fprintf(stderr, "tunedeck: %s takes no file and no other remote control (try --help)\n",
                         options.pszRemote);
            return kExitUnknownOption;
    }
    return -1;
}
