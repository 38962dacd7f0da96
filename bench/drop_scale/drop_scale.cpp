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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "app/globals.h"
#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "tests/support/testing.h"
#include "queue/controller.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"

namespace {

constexpr ULONG kIdleTimer = 1;
constexpr char kIdleClass[] = "TDBenchIdle";

long g_totalUpdates = 0;  // WM_IZ_SETQUETOT messages
long g_paints = 0;        // WM_PAINT messages

MRESULT CountingInfoZone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_IZ_SETQUETOT) ++g_totalUpdates;
    if (msg == WM_PAINT) ++g_paints;
    return fnInfoZone(hwnd, msg, mp1, mp2);
}

MRESULT IdleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// Handles messages until none is left: a timer comes only after every sent,
// posted and paint message.
void RunUntilIdle(HWND hwndIdle) {
    WinStartTimer(hab, hwndIdle, kIdleTimer, 1);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.hwnd == hwndIdle && qmsg.msg == WM_TIMER) break;
        WinDispatchMsg(hab, &qmsg);
    }
    WinStopTimer(hab, hwndIdle, kIdleTimer);
}

struct Drop {
    double ms = 0;
    long totalUpdates = 0;
    long paints = 0;
};

Drop TimeDrop(HWND hwndMain, HWND hwndIdle, const std::vector<std::string>& paths) {
    std::vector<PCSZ> names;
    for (const std::string& p : paths) names.push_back(p.c_str());
    RunUntilIdle(hwndIdle);
    g_totalUpdates = g_paints = 0;
    const long long start = tdbench::NowNs();
    if (!PlatTestDropFiles(hwndMain, names.data(), static_cast<ULONG>(names.size()))) {
        tdbench::Fail("the main window refused the drop");
    }
    RunUntilIdle(hwndIdle);
    const long long end = tdbench::NowNs();
    if (sQueSize != static_cast<LONG>(paths.size())) tdbench::Fail("the drop did not queue every file");
    Drop drop{tdbench::NsToMs(end - start), g_totalUpdates, g_paints};
    // Two Stops empty the queue for the next drop.
    WinSendMsg(hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
    WinSendMsg(hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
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

    std::vector<std::string> paths;
    std::filesystem::create_directories(scratch + "/dropped");
    for (int k = 0; k < files; ++k) {
        paths.push_back(scratch + "/dropped/song-" + std::to_string(k) + ".wav");
        std::ofstream(paths.back()).put('\0');
    }
    const std::vector<std::string> one = {paths.front()};

    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterResources();
    WinRegisterClass(hab, INFOZONE_CLASS, CountingInfoZone, CS_SYNCPAINT, 0);
    WinRegisterClass(hab, kIdleClass, IdleProc, 0, 0);
    const HWND hwndIdle =
        WinCreateWindow(HWND_OBJECT, kIdleClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 1, nullptr, nullptr);

    // Append, and nothing plays: the drop's own work alone is timed.
    GenOptions.fNewAction = 1;
    GenOptions.fAutoPlay = 0;
    PVOID pvBlock = nullptr;
    if (DosAllocSharedMem(&pvBlock, "\\SHAREMEM\\TD_HWND", 1024, PAG_COMMIT | PAG_WRITE) != NO_ERROR) {
        tdbench::Fail("another Tunedeck runs with this runtime directory");
    }
    SharedHwnd = static_cast<HWND*>(pvBlock);
    const HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (!hwndMain) tdbench::Fail("the main window could not be made");
    *SharedHwnd = hwndMain;

    TimeDrop(hwndMain, hwndIdle, paths);  // untimed: warms every cache
    std::vector<double> figures, references, ratios;
    Drop last;
    for (int r = 0; r < rounds; ++r) {
        const Drop ref = TimeDrop(hwndMain, hwndIdle, one);
        last = TimeDrop(hwndMain, hwndIdle, paths);
        figures.push_back(last.ms);
        references.push_back(ref.ms);
        ratios.push_back(last.ms / ref.ms);
    }
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("files", files)
        .Add("total_updates", static_cast<double>(last.totalUpdates))
        .Add("paints", static_cast<double>(last.paints))
        .Add("unit", "ms")
        .Print();

    WinDestroyWindow(hwndMain);
    DosFreeMem(SharedHwnd);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
