// The command line both the `tunedeck` command and the program read: the
// options --help and --version, the remote controls of a running Tunedeck,
// "--" to end the options, and the files. Nothing here loads the toolkit
// or looks for an instance.
#pragma once

#include <string>
#include <vector>

enum class OPTIONS_ACTION { RUN, HELP, VERSION, UNKNOWN_OPTION, REMOTE, MISUSED_REMOTE };

// What a remote control option asks of the running Tunedeck.
enum class REMOTE_COMMAND {
    PLAY,
    PAUSE,
    STOP,
    NEXT,
    PREVIOUS,
    STATUS,
    QUIT,
    SHUFFLE_ON,
    SHUFFLE_OFF,
    SHUFFLE_TOGGLE,
    REPEAT_OFF,
    REPEAT_ALL,
    REPEAT_ONE,
    STOP_AFTER,
    LIST,
    JUMP,
    APPEND,
    INSERT,
    REPLACE,
    REMOVE,
    CLEAR,
    WAIT,
};

struct OPTIONS {
    OPTIONS_ACTION action = OPTIONS_ACTION::RUN;
    std::vector<const char*> files;    // the arguments that name files, in order
    const char* pszUnknown = nullptr;  // the first option not known, for UNKNOWN_OPTION
    REMOTE_COMMAND remote = REMOTE_COMMAND::PLAY;  // for REMOTE
    const char* pszRemote = nullptr;   // the remote option as given, for REMOTE and MISUSED_REMOTE
    // For REMOTE: --json was given (with --status, --list or --wait).
    bool fJson = false;
    // For REMOTE with JUMP and REMOVE: the entry numbers, from 1.
    std::vector<unsigned long> numbers;
    // For MISUSED_REMOTE: what is wrong, as "--jump takes one entry number".
    std::string misuse;
};

// Exit code of a start with an option that is not known, or a remote
// control option given with files or with another one.
inline constexpr int kExitUnknownOption = 2;

// Reads argv. An argument that begins with "-" (other than "-" itself) is
// an option until "--"; everything after "--" names a file. --append,
// --insert and --replace take FILEs, --jump and --remove entry numbers.
OPTIONS ReadOptions(int argc, char* argv[]);

// Answers HELP, VERSION, UNKNOWN_OPTION and MISUSED_REMOTE on standard
// output or error and returns the exit code; returns -1 for RUN and REMOTE,
// which the caller carries out.
int AnswerOptions(const OPTIONS& options);
