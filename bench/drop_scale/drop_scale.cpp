// Dropping many files at once on the main window (Append), through the
// toolkit's drag-and-drop path, with the program's own main window, queue
// controller and display, until everything the drop caused has been
// handled and painted.
//
//   td_drop_scale NAME ROUNDS FILES SCRATCH
//
// The figure is the time from the drop until the message loop is idle
// again: all that time the window does not answer the user. The reference
// is a drop of one file, measured the same way in the same round. The
// display's procedure is wrapped to count what it is asked to draw.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/hosted_window.h"
#include "tests/support/testing.h"

namespace {

tdbench::Timed TimeDrop(const tdbench::Hosted& hosted, const std::vector<std::string>& paths) {
    std::vector<PCSZ> names;
    for (const std::string& p : paths) names.push_back(p.c_str());
    tdbench::RunUntilIdle(hosted);
    tdbench::g_drawn = {};
    const long long start = tdbench::NowNs();
    if (!PlatTestDropFiles(hosted.hwndMain, names.data(), static_cast<ULONG>(names.size()))) {
        tdbench::Fail("the main window refused the drop");
    }
    tdbench::RunUntilIdle(hosted);
    const long long end = tdbench::NowNs();
    if (sQueSize != static_cast<LONG>(paths.size())) tdbench::Fail("the drop did not queue every file");
    const tdbench::Timed drop{tdbench::NsToMs(end - start), tdbench::g_drawn};
    tdbench::EmptyQueue(hosted);
    return drop;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) tdbench::Fail("usage: td_drop_scale NAME ROUNDS FILES SCRATCH");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int files = std::atoi(argv[3]);
    const std::string scratch = argv[4];
    if (rounds < 1 || files < 1) tdbench::Fail("ROUNDS and FILES must be at least 1");

    const std::vector<std::string> paths = tdbench::MakeSongFiles(scratch + "/dropped", files);
    const tdbench::Hosted hosted = tdbench::HostMainWindow();
    tdbench::MeasureBatch(name, rounds, paths,
                          [&](const std::vector<std::string>& batch) { return TimeDrop(hosted, batch); });
    tdbench::EndHosted(hosted);
    return 0;
}
