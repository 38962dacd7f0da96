// The command line both the `tunedeck` command and the program read: the
// options --help and --version, "--" to end the options, and the files.
// Nothing here loads the toolkit or looks for an instance.
#pragma once

#include <vector>

enum class OPTIONS_ACTION { RUN, HELP, VERSION, UNKNOWN_OPTION };

struct OPTIONS {
    OPTIONS_ACTION action = OPTIONS_ACTION::RUN;
    std::vector<const char*> files;    // the arguments that name files, in order
    const char* pszUnknown = nullptr;  // the first option not known, for UNKNOWN_OPTION
};

// Exit code of a start with an option that is not known.
inline constexpr int kExitUnknownOption = 2;

// Reads argv. An argument that begins with "-" (other than "-" itself) is
// an option until "--"; everything after "--" names a file.
OPTIONS ReadOptions(int argc, char* argv[]);

// Answers HELP, VERSION and UNKNOWN_OPTION on standard output or error and
// returns the exit code; returns -1 for RUN, which the caller carries out.
int AnswerOptions(const OPTIONS& options);
