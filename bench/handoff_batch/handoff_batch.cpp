// A hand-off of many files in one start: the real `tunedeck` command with
// FILES files, into the program's own main window, queue controller and
// display, hosted here as the running instance (Append, nothing plays).
//
//   td_handoff_batch NAME ROUNDS FILES TUNEDECK SCRATCH
//
// The figure is the time from the command's start until every file is
// queued and the message loop is idle again (painted); the reference is a
// hand-off of one file, measured the same way in the same round. The
// display's procedure is wrapped to count what it is asked to draw.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/hand_off.h"
#include "bench/common/hosted_window.h"

namespace {

tdbench::Timed TimeHandOff(const tdbench::Hosted& hosted, const std::string& tunedeck,
                           const std::vector<std::string>& paths) {
    tdbench::RunUntilIdle(hosted);
    tdbench::g_drawn = {};
    std::vector<std::string> command = {tunedeck};
    command.insert(command.end(), paths.begin(), paths.end());
    const long long start = tdbench::NowNs();
    const pid_t pid = tdbench::Spawn(command);
    int status = -1;
    tdbench::RunUntil(hosted, [&] {
        if (status < 0 && waitpid(pid, &status, WNOHANG) != pid) return false;
        return sQueSize == static_cast<LONG>(paths.size());
    });
    // What the queueing left to draw.
    tdbench::RunUntilIdle(hosted);
    const long long end = tdbench::NowNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) tdbench::Fail("the hand-off failed");
    const tdbench::Timed timed{tdbench::NsToMs(end - start), tdbench::g_drawn};
    tdbench::EmptyQueue(hosted);
    return timed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) tdbench::Fail("usage: td_handoff_batch NAME ROUNDS FILES TUNEDECK SCRATCH");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int files = std::atoi(argv[3]);
    const std::string tunedeck = argv[4];
    const std::string scratch = argv[5];
    if (rounds < 1 || files < 1) tdbench::Fail("ROUNDS and FILES must be at least 1");

    const std::vector<std::string> paths = tdbench::MakeSongFiles(scratch + "/handed", files);
    const tdbench::Hosted hosted = tdbench::HostMainWindow(AcceptedFromOtherProcesses);
    tdbench::MeasureBatch(name, rounds, paths,
                          [&](const std::vector<std::string>& batch) { return TimeHandOff(hosted, tunedeck, batch); });
    tdbench::EndHosted(hosted);
    return 0;
}
