/*
 * Turns the command line into one OPTIONS record and answers from it whatever needs no running
 * Tunedeck. ReadOptions goes through the arguments once, gathers plain ones as files and notes the
 * first remote control. Only after the last argument does CheckRemote judge the combination, since
 * files may stand before or after the option. Reading prints nothing: AnswerOptions does that
 * later, or returns -1 to let the start go on. The record holds pointers into argv, which
 * therefore has to outlive it.
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/translation.h"

namespace {

// TR_NOOP only marks the text; AnswerOptions translates it when printing, after the translation
// has been started. The text is written by hand, so a change to the option tables or the exit
// codes has to be made here as well.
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
    "Remote control of the running Tunedeck (one at a time; FILEs and numbers only\n"
    "where shown):\n"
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
    "      --list      print the queue, one path a line, '> ' before the current\n"
    "                  song and two blanks before the others, escaped as --status\n"
    "      --jump N    play entry N of the queue (1 is the first)\n"
    "      --append FILE...\n"
    "                  add the FILEs at the end of the queue\n"
    "      --insert FILE...\n"
    "                  put the FILEs right after the current song\n"
    "      --replace FILE...\n"
    "                  make the FILEs the queue\n"
    "      --remove N...\n"
    "                  take entries N... out of the queue\n"
    "      --clear     empty the queue (what plays stops)\n"
    "      --wait      wait until the song or the state changes, then print the\n"
    "                  state as --status does\n"
    "      --json      with --status, --list or --wait: print one JSON object\n"
    "\n"
    "Exit codes: 0 queued, done or closed normally; 1 Tunedeck already runs and\n"
    "no file was given, a file could not be handed over, or a remote control\n"
    "found no Tunedeck running or no such entry; 2 nothing was started (an\n"
    "unknown or misused option, or an error that was shown).\n");

// What a remote control takes after it.
enum class REMOTE_ARGS { NONE, FILES, ONE_NUMBER, NUMBERS };

// The defaults describe a control that takes no arguments and no --json, so such a row gives just
// its name and command. ReadOptions also builds one of these for a valued option, to have it
// checked by the same code.
struct REMOTE_OPTION {
    const char* pszName;
    REMOTE_COMMAND command;
    REMOTE_ARGS args = REMOTE_ARGS::NONE;
    bool fJson = false;  // --json goes with it
};

// Names are compared whole, so "--stop" and "--stop-after" do not get in each other's way and the
// order of the rows is free. A row only makes an option readable; RemoteControl has to carry it
// out.
constexpr REMOTE_OPTION kRemoteOptions[] = {
    {"--play", REMOTE_COMMAND::PLAY},
    {"--pause", REMOTE_COMMAND::PAUSE},
    {"--stop", REMOTE_COMMAND::STOP},
    {"--next", REMOTE_COMMAND::NEXT},
    {"--previous", REMOTE_COMMAND::PREVIOUS},
    {"--status", REMOTE_COMMAND::STATUS, REMOTE_ARGS::NONE, true},
    {"--quit", REMOTE_COMMAND::QUIT},
    {"--stop-after", REMOTE_COMMAND::STOP_AFTER},
    {"--list", REMOTE_COMMAND::LIST, REMOTE_ARGS::NONE, true},
    {"--jump", REMOTE_COMMAND::JUMP, REMOTE_ARGS::ONE_NUMBER},
    {"--append", REMOTE_COMMAND::APPEND, REMOTE_ARGS::FILES},
    {"--insert", REMOTE_COMMAND::INSERT, REMOTE_ARGS::FILES},
    {"--replace", REMOTE_COMMAND::REPLACE, REMOTE_ARGS::FILES},
    {"--remove", REMOTE_COMMAND::REMOVE, REMOTE_ARGS::NUMBERS},
    {"--clear", REMOTE_COMMAND::CLEAR},
    {"--wait", REMOTE_COMMAND::WAIT, REMOTE_ARGS::NONE, true},
};

// The largest entry number taken: a queue is counted in a LONG.
constexpr unsigned long kMaxEntryNumber = 0x7FFFFFFF;

// An entry number: decimal digits only, from 1 up to kMaxEntryNumber.
bool ReadEntryNumber(const char* psz, unsigned long& ulNumber) {
    if (!*psz) return false;
    ulNumber = 0;
    for (; *psz; ++psz) {
        if (*psz < '0' || *psz > '9') return false;
        ulNumber = ulNumber * 10 + static_cast<unsigned long>(*psz - '0');
        // Tested after every digit, so a long run of digits stops early. With 2147483648, the
        // first nine digits give 214748364, and the tenth makes the number one more than the
        // limit, so it is refused.
        if (ulNumber > kMaxEntryNumber) return false;
    }
    // Zero is refused because entries count from 1; leading zeros do no harm, and "007" reads as
    // 7.
    return ulNumber > 0;
}

// Checks what a remote control was given and fills in its numbers; returns
// what is wrong, or "" when nothing is.
std::string CheckRemote(const REMOTE_OPTION& remote, int cRemote, bool fJson, OPTIONS& options) {
    const std::string name = remote.pszName;
    // The first control on the command line decides the message: "--play --append a.ogg" is told
    // that --play takes no file and no other control, while "--append a.ogg --play" gets the
    // shorter message below.
    if (remote.args == REMOTE_ARGS::NONE && (cRemote > 1 || !options.files.empty())) {
        return name + TR(" takes no file and no other remote control");
    }
    if (cRemote > 1) return name + TR(" takes no other remote control");
    if (fJson && !remote.fJson) return TR("--json goes with --status, --list or --wait only");
    switch (remote.args) {
        case REMOTE_ARGS::NONE:
            break;
        case REMOTE_ARGS::FILES:
            if (options.files.empty()) return name + TR(" takes one FILE or more");
            break;
        case REMOTE_ARGS::ONE_NUMBER:
        case REMOTE_ARGS::NUMBERS:
            // ReadOptions has put the numbers among the files, as it does with each argument that
            // is not an option. "--jump 2 4" is refused here for its second number.
            if (options.files.empty() ||
                (remote.args == REMOTE_ARGS::ONE_NUMBER && options.files.size() > 1)) {
                return name + (remote.args == REMOTE_ARGS::ONE_NUMBER ? TR(" takes one entry number")
                                                                      : TR(" takes one entry number or more"));
            }
            for (const char* pszArg : options.files) {
                unsigned long ulNumber = 0;
                if (!ReadEntryNumber(pszArg, ulNumber)) {
                    return name + TR(" takes entry numbers from 1 (the first song), not '") + pszArg + "'";
                }
                // The numbers keep their order and any duplicates. A bad one later in the list may
                // leave some already stored, but the message returned then keeps the command from
                // being carried out.
                options.numbers.push_back(ulNumber);
            }
            // After "--remove 3 5" the numbers hold 3 and 5 and the files are empty, so no entry
            // number can be taken for a file name.
            options.files.clear();
            break;
    }
    return "";
}

const REMOTE_OPTION* FindRemoteOption(const char* pszArg) {
    for (const REMOTE_OPTION& option : kRemoteOptions) {
        if (std::strcmp(pszArg, option.pszName) == 0) return &option;
    }
    return nullptr;
}

// The remote controls that take a value: "--shuffle on" or "--shuffle=on".
struct VALUED_OPTION {
    const char* pszName;
    // Goes into the message for a missing or wrong value, and is translated only there.
    const char* pszValuesWanted;
    // Both options fill all three places. FindValue compares every place without testing for null,
    // so an option with fewer values would need such a test.
    struct VALUE {
        const char* pszValue;
        REMOTE_COMMAND command;
    } values[3];
};

constexpr VALUED_OPTION kValuedOptions[] = {
    {"--shuffle",
     TR_NOOP("on, off or toggle"),
     {{"on", REMOTE_COMMAND::SHUFFLE_ON},
      {"off", REMOTE_COMMAND::SHUFFLE_OFF},
      {"toggle", REMOTE_COMMAND::SHUFFLE_TOGGLE}}},
    {"--repeat",
     TR_NOOP("off, all or one"),
     {{"off", REMOTE_COMMAND::REPEAT_OFF},
      {"all", REMOTE_COMMAND::REPEAT_ALL},
      {"one", REMOTE_COMMAND::REPEAT_ONE}}},
};

// The valued option pszArg names ("--shuffle" or "--shuffle=..."), with
// pszInlineValue on what follows '=' (null without one).
const VALUED_OPTION* FindValuedOption(const char* pszArg, const char*& pszInlineValue) {
    for (const VALUED_OPTION& option : kValuedOptions) {
        const size_t cch = std::strlen(option.pszName);
        // A matching beginning is not enough, so the character after it is tested too:
        // "--shuffled" passes here, fits neither test below and ends up as an unknown option.
        if (std::strncmp(pszArg, option.pszName, cch) != 0) continue;
        if (pszArg[cch] == '\0') {
            pszInlineValue = nullptr;
            return &option;
        }
        if (pszArg[cch] == '=') {
            // For "--repeat=one" the name has 8 characters and the value starts at index 9.
            // "--repeat=" gives an empty value, not a null one, so the next argument is not taken
            // in its place.
            pszInlineValue = pszArg + cch + 1;
            return &option;
        }
    }
    return nullptr;
}

const VALUED_OPTION::VALUE* FindValue(const VALUED_OPTION& option, const char* pszValue) {
    // Null when the option was the last argument and had no '='.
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
    bool fJson = false;
    int cRemote = 0;
    const REMOTE_OPTION* pFirstRemote = nullptr;  // null for a valued one
    for (int i = 1; i < argc; ++i) {
        const char* pszArg = argv[i];
        // A lone "-" counts as a file, and so does everything after the first "--", even a name
        // that looks like an option.
        if (fOptionsEnded || pszArg[0] != '-' || std::strcmp(pszArg, "-") == 0) {
            options.files.push_back(pszArg);
        } else if (std::strcmp(pszArg, "--") == 0) {
            fOptionsEnded = true;
        } else if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
            // Of help and version the first one given wins, as the action is no longer RUN when
            // the second is read.
            if (options.action == OPTIONS_ACTION::RUN) options.action = OPTIONS_ACTION::HELP;
        } else if (std::strcmp(pszArg, "--version") == 0) {
            if (options.action == OPTIONS_ACTION::RUN) options.action = OPTIONS_ACTION::VERSION;
        } else if (std::strcmp(pszArg, "--json") == 0) {
            fJson = true;
        } else if (const REMOTE_OPTION* remote = FindRemoteOption(pszArg)) {
            // Only the first control is kept, but all are counted, so that CheckRemote can refuse
            // a second one.
            if (cRemote++ == 0) {
                options.remote = remote->command;
                options.pszRemote = pszArg;
                pFirstRemote = remote;
            }
        } else if (const char* pszInline = nullptr;
                   const VALUED_OPTION* valued = FindValuedOption(pszArg, pszInline)) {
            // The value is the next argument unless given after '='.
            const char* pszValue = pszInline;
            // Stepping i uses up the value, so it is not read again as a file. Whatever follows is
            // taken: in "--shuffle --play" the value is "--play", which is reported as a wrong
            // one.
            if (!pszInline && i + 1 < argc) pszValue = argv[++i];
            if (cRemote++ == 0) {
                options.pszRemote = valued->pszName;
                if (const VALUED_OPTION::VALUE* value = FindValue(*valued, pszValue)) {
                    options.remote = value->command;
                } else {
                    options.misuse = std::string(valued->pszName) + TR(" takes ") + TR(valued->pszValuesWanted);
                }
            }
        } else if (options.action != OPTIONS_ACTION::UNKNOWN_OPTION) {
            // Replaces help and version too, so "--help --bogus" reports the unknown option in
            // either order. The first unknown one is the one named.
            options.action = OPTIONS_ACTION::UNKNOWN_OPTION;
            options.pszUnknown = pszArg;
        }
    }
    // Help, version and an unknown option win over a remote control, which
    // takes neither files nor a second one.
    if (cRemote > 0 && options.action == OPTIONS_ACTION::RUN) {
        // A valued option has no row in the table of remote options, so one is made up from its
        // name and command; the defaults then refuse files and --json for it.
        const REMOTE_OPTION valued = {options.pszRemote, options.remote};
        const std::string misuse =
            CheckRemote(pFirstRemote ? *pFirstRemote : valued, cRemote, fJson, options);
        // A wrong value may have been noted during reading. An empty result must not wipe that
        // out, while a fault in the combination replaces it: "--shuffle maybe a.ogg" is told that
        // it takes no file.
        if (!misuse.empty()) options.misuse = misuse;
        options.fJson = fJson;
        options.action = options.misuse.empty() ? OPTIONS_ACTION::REMOTE : OPTIONS_ACTION::MISUSED_REMOTE;
    } else if (fJson && options.action == OPTIONS_ACTION::RUN) {
        // Reached when --json was given without any remote control to apply it to.
        options.action = OPTIONS_ACTION::MISUSED_REMOTE;
        options.misuse = TR("--json goes with --status, --list or --wait only");
    }
    return options;
}

int AnswerOptions(const OPTIONS& options) {
    switch (options.action) {
        case OPTIONS_ACTION::RUN:
        case OPTIONS_ACTION::REMOTE:
            // Exit codes start at 0, so a negative value tells main that nothing was answered and
            // the start goes on.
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
            std::fprintf(stderr, TR("tunedeck: %s (try --help)\n"), options.misuse.c_str());
            return kExitUnknownOption;
    }
    return -1;
}
