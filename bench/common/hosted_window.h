// For the tools that time a batch of songs reaching the running instance:
// the program's own main window, queue controller and display hosted in the
// tool's process as that instance (Append, nothing plays), with the
// display's procedure wrapped to count what it is asked to draw, and the
// batch timed against one song in the same round.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "queue/controller.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "ui/display/info_zone.h"
#include "ui/main/main_window.h"

namespace tdbench {

// What the display was asked to draw since the last reset.
struct DrawCounts {
    long totalUpdates = 0;  // WM_IZ_SETQUETOT messages
    long paints = 0;        // WM_PAINT messages
};
inline DrawCounts g_drawn;

inline MRESULT CountingInfoZone(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_IZ_SETQUETOT) ++g_drawn.totalUpdates;
    if (msg == WM_PAINT) ++g_drawn.paints;
    return fnInfoZone(hwnd, msg, mp1, mp2);
}

inline MRESULT PollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Hosted {
    HMQ hmq = NULLHANDLE;
    HWND hwndMain = NULLHANDLE;
    HWND hwndPoll = NULLHANDLE;  // its timer comes only after every other message
};

// Makes the instance; pfnAccept, when given, is what it takes from other
// processes.
inline Hosted HostMainWindow(PFNACCEPTREMOTE pfnAccept = nullptr) {
    Hosted hosted;
    hab = WinInitialize(0);
    hosted.hmq = WinCreateMsgQueue(hab, 0);
    RegisterResources();
    WinRegisterClass(hab, INFOZONE_CLASS, CountingInfoZone, CS_SYNCPAINT, 0);
    WinRegisterClass(hab, "TDBenchPoll", PollProc, 0, 0);
    if (pfnAccept) PlatAcceptFromProcesses(pfnAccept);
    hosted.hwndPoll = WinCreateWindow(HWND_OBJECT, "TDBenchPoll", nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                                      1, nullptr, nullptr);
    GenOptions.fNewAction = 1;
    GenOptions.fAutoPlay = 0;
    if (DosAllocSharedMem(reinterpret_cast<PPVOID>(&SharedHwnd), "\\SHAREMEM\\TD_HWND", 1024,
                          PAG_COMMIT | PAG_WRITE) != NO_ERROR) {
        Fail("another Tunedeck runs with this runtime directory");
    }
    hosted.hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, fnTunedeck, NULLHANDLE, DLG_MAIN, nullptr);
    if (!hosted.hwndMain) Fail("the main window could not be made");
    *SharedHwnd = hosted.hwndMain;
    return hosted;
}

inline void EndHosted(const Hosted& hosted) {
    WinDestroyWindow(hosted.hwndMain);
    DosFreeMem(SharedHwnd);
    WinDestroyMsgQueue(hosted.hmq);
    WinTerminate(hab);
}

// Handles messages until done() holds at a tick of the poll window's timer.
template <typename Done>
void RunUntil(const Hosted& hosted, Done done) {
    constexpr ULONG kPollTimer = 1;
    WinStartTimer(hab, hosted.hwndPoll, kPollTimer, 1);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.hwnd == hosted.hwndPoll && qmsg.msg == WM_TIMER) {
            if (done()) break;
            continue;
        }
        WinDispatchMsg(hab, &qmsg);
    }
    WinStopTimer(hab, hosted.hwndPoll, kPollTimer);
}

inline void RunUntilIdle(const Hosted& hosted) {
    RunUntil(hosted, [] { return true; });
}

// Two Stops empty the queue for the next batch.
inline void EmptyQueue(const Hosted& hosted) {
    WinSendMsg(hosted.hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
    WinSendMsg(hosted.hwndMain, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
}

// count empty song files in dir.
inline std::vector<std::string> MakeSongFiles(const std::string& dir, int count) {
    std::vector<std::string> paths;
    std::filesystem::create_directories(dir);
    for (int k = 0; k < count; ++k) {
        paths.push_back(dir + "/song-" + std::to_string(k) + ".wav");
        std::ofstream(paths.back()).put('\0');
    }
    return paths;
}

struct Timed {
    double ms = 0;
    DrawCounts drawn;
};

// Times the batch against its first song alone, rounds times in turn after
// one untimed batch that warms every cache, and prints the result line.
// time(paths) handles one batch to its end and returns what it took.
template <typename TimeBatch>
void MeasureBatch(const std::string& name, int rounds, const std::vector<std::string>& paths, TimeBatch time) {
    const std::vector<std::string> one = {paths.front()};
    time(paths);
    std::vector<double> figures, references, ratios;
    Timed last;
    for (int r = 0; r < rounds; ++r) {
        const Timed ref = time(one);
        last = time(paths);
        figures.push_back(last.ms);
        references.push_back(ref.ms);
        ratios.push_back(last.ms / ref.ms);
    }
    Result(name)
        .Add("figure", Summarise(figures))
        .Add("ref", Summarise(references))
        .Add("ratio", Summarise(ratios))
        .Add("files", static_cast<double>(paths.size()))
        .Add("total_updates", static_cast<double>(last.drawn.totalUpdates))
        .Add("paints", static_cast<double>(last.drawn.paints))
        .Add("unit", "ms")
        .Print();
}

}  // namespace tdbench
