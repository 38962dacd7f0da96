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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Tunedeck.h"
#include "app/globals.h"
#include "app/hand_off.h"
#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "queue/controller.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"

namespace {

constexpr ULONG kPollTimer = 1;
constexpr char kPollClass[] = "TDBenchPoll";

long g_totalUpdates = 0;  // WM_IZ_SETQUETOT messages
long g_paints = 0;        // WM_PAINT messages

MRESULT CountingInfoZone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_IZ_SETQUETOT) ++g_totalUpdates;
    if (msg == WM_PAINT) ++g_paints;
    return fnInfoZone(hwnd, msg, mp1, mp2);
}

MRESULT PollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// Handles messages until done() holds at a timer tick; a timer comes only
// after every sent, posted and paint message.
template <typename Done>
void RunUntil(HWND hwndPoll, Done done) {
    WinStartTimer(hab, hwndPoll, kPollTimer, 1);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.hwnd == hwndPoll && qmsg.msg == WM_TIMER) {
            if (done()) break;
            continue;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    WinStopTimer(hab, hwndPoll, kPollTimer);
}

struct Timed {
    double ms = 0;
    long totalUpdates = 0;
    long paints = 0;
};

Timed TimeHandOff(HWND hwndMain, HWND hwndPoll, const std::string& tunedeck, const std::vector<std::string>& paths) {
    RunUntil(hwndPoll, [] { return true; });
    g_totalUpdates = g_paints = 0;
    std::vector<std::string> command = {tunedeck};
    command.insert(command.end(), paths.begin(), paths.end());
    const long long start = tdbench::NowNs();
    const pid_t pid = tdbench::Spawn(command);
    int status = -1;
    RunUntil(hwndPoll, [&] {
        if (status < 0 && waitpid(pid, &status, WNOHANG) != pid) return false;
        return sQueSize == static_cast<LONG>(paths.size());
    });
    // What the queueing left to draw.
    RunUntil(hwndPoll, [] { return true; });
    const long long end = tdbench::NowNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) tdbench::Fail("the hand-off failed");
    Timed timed{tdbench::NsToMs(end - start), g_totalUpdates, g_paints};
    // Two Stops empty the queue for the next hand-off.
    WinSendMsg(hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
    WinSendMsg(hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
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

    std::vector<std::string> paths;
    std::filesystem::create_directories(scratch + "/handed");
    for (int k = 0; k < files; ++k) {
        paths.push_back(scratch + "/handed/song-" + std::to_string(k) + ".wav");
        std::ofstream(paths.back()).put('\0');
    }
    const std::vector<std::string> one = {paths.front()};

    hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterResources();
    WinRegisterClass(hab, INFOZONE_CLASS, CountingInfoZone, CS_SYNCPAINT, 0);
    WinRegisterClass(hab, kPollClass, PollProc, 0, 0);
    PlatAcceptFromProcesses(AcceptedFromOtherProcesses);
    const HWND hwndPoll =
        WinCreateWindow(HWND_OBJECT, kPollClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, 1, nullptr, nullptr);

    GenOptions.fNewAction = 1;
    GenOptions.fAutoPlay = 0;
    if (DosAllocSharedMem(reinterpret_cast<PPVOID>(&SharedHwnd), kInstanceBlock, kInstanceBlockSize,
                          PAG_COMMIT | PAG_WRITE) != NO_ERROR) {
        tdbench::Fail("another Tunedeck runs with this runtime directory");
    }
    const HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (!hwndMain) tdbench::Fail("the main window could not be made");
    *SharedHwnd = hwndMain;

    TimeHandOff(hwndMain, hwndPoll, tunedeck, paths);  // untimed: warms every cache
    std::vector<double> figures, references, ratios;
    Timed last;
    for (int r = 0; r < rounds; ++r) {
        const Timed ref = TimeHandOff(hwndMain, hwndPoll, tunedeck, one);
        last = TimeHandOff(hwndMain, hwndPoll, tunedeck, paths);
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
