// The `tunedeck` command. A start that finds Tunedeck running hands its files
// over, and a remote control option asks the running Tunedeck, right here, in a small program linked statically with the core of
// the platform layer, so that opening a song from a shell or a file manager
// costs about as much as starting a trivial program. Every
// other start becomes the program itself (exec, same process), which tests
// for an instance again and settles any race.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/hand_off.h"
#include "app/options.h"
#include "platform/translation.h"

namespace {

// The program lies at a fixed path relative to the directory of this
// command; the build tree has the same layout as an installation.
std::string ProgramPath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<size_t>(length) == sizeof self) return {};
    const std::string command(self, static_cast<size_t>(length));
    return command.substr(0, command.rfind('/') + 1) + TD_PROGRAM_FROM_COMMAND;
}

}  // namespace

int main(int argc, char* argv[]) {
    PlatStartTranslation(TD_LOCALE_FROM_COMMAND);
    const OPTIONS options = ReadOptions(argc, argv);
    if (const int code = AnswerOptions(options); code >= 0) return code;
    // No message queue: the command has no window, and nothing sends to it.
    const HAB hab = WinInitialize(0);
    if (options.action == OPTIONS_ACTION::REMOTE) return RemoteControl(hab, options);
    HWND* phwndCurSession = nullptr;
    if (OpenInstanceBlock(&phwndCurSession) == NO_ERROR) {
        return options.files.empty() ? ShowInstance(hab, phwndCurSession)
                                     : HandOff(hab, phwndCurSession, options.files);
    }
    const std::string program = ProgramPath();
    if (program.empty()) {
        std::fprintf(
            stderr,
            TR("tunedeck: cannot find where Tunedeck is installed (/proc/self/exe is unreadable).\n"));
        return 1;
    }
    execv(program.c_str(), argv);
    std::fprintf(stderr, TR("tunedeck: %s could not be started (%s). Reinstall Tunedeck.\n"), program.c_str(),
                 std::strerror(errno));
    return 1;
}
