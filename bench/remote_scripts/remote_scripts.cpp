// The remote controls for scripts against `tunedeck --status`, the round
// trip every remote control makes:
//
//   td_remote_scripts list NAME ROUNDS RUNS SONGS TUNEDECK SCRATCH
//     `tunedeck --list` of a queue of SONGS entries (handed over as one song
//     list), to its end, against `tunedeck --status`;
//   td_remote_scripts wait NAME ROUNDS RUNS TUNEDECK SCRATCH
//     a `tunedeck --wait` that waits, from a change of the state (Play and
//     Stop by turns) to its end, against `tunedeck --status`; what is added
//     is the wake-up.
//
// A Tunedeck instance must be running with auto play off and Append; each
// figure is the median of a round's runs. What the commands print goes to
// /dev/null.
#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/hand_off.h"
#include "ui/main/main_window.h"
#include "bench/common/bench_util.h"
#include "platform/platform.h"
#include "queue/controller.h"

namespace {

// Starts args with standard output on /dev/null.
pid_t SpawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) tdbench::Fail("cannot start " + args[0]);
    return pid;
}

double TimedRun(const std::vector<std::string>& args) {
    const long long start = tdbench::NowNs();
    if (tdbench::Reap(SpawnQuiet(args)) != 0) tdbench::Fail(args[1] + " failed");
    return tdbench::NsToMs(tdbench::NowNs() - start);
}

// The running instance's main window.
HWND Instance() {
    HWND* phwnd = nullptr;
    if (DosGetNamedSharedMem(reinterpret_cast<PPVOID>(&phwnd), kInstanceBlock, PAG_READ) != NO_ERROR) {
        tdbench::Fail("no Tunedeck instance runs");
    }
    return *phwnd;
}

// The queue's length as --status says it.
long Length(HAB hab, HWND hwnd) {
    std::string status;
    if (!AskStatus(hab, hwnd, status)) tdbench::Fail("the instance did not answer --status");
    const size_t at = status.find("length: ");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 8);
}

void WaitUntil(bool (*pred)(HAB, HWND, long), HAB hab, HWND hwnd, long value, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred(hab, hwnd, value)) {
        if (std::chrono::steady_clock::now() > deadline) tdbench::Fail(what);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Whether the process sleeps on a futex: the --wait waits.
bool WaitsOnFutex(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
    std::string wchan;
    std::getline(in, wchan);
    return wchan.find("futex") != std::string::npos;
}

void Report(const std::string& name, const std::vector<double>& figures, const std::vector<double>& references) {
    std::vector<double> added;
    for (size_t i = 0; i < figures.size(); ++i) added.push_back(figures[i] - references[i]);
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("added", tdbench::Summarise(added))
        .Add("unit", "ms")
        .Print();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool fList = mode == "list";
    if (!(fList && argc == 8) && !(mode == "wait" && argc == 7)) {
        tdbench::Fail("usage: td_remote_scripts list NAME ROUNDS RUNS SONGS TUNEDECK SCRATCH | wait NAME ROUNDS RUNS "
                      "TUNEDECK SCRATCH");
    }
    const std::string name = argv[2];
    const int rounds = std::atoi(argv[3]);
    const int runs = std::atoi(argv[4]);
    const long songs = fList ? std::atol(argv[5]) : 1;
    const std::string tunedeck = argv[fList ? 6 : 5];
    const std::string scratch = argv[fList ? 7 : 6];
    if (rounds < 1 || runs < 1 || songs < 1) tdbench::Fail("ROUNDS, RUNS and SONGS must be at least 1");

    // The songs, in one song list handed over at once.
    const std::string dir = scratch + "/scripts";
    std::filesystem::create_directories(dir);
    {
        std::ofstream list(dir + "/queue.m3u");
        for (long k = 0; k < songs; ++k) {
            const std::string song = dir + "/song-" + std::to_string(k) + ".wav";
            std::ofstream(song).put('\0');
            list << song << '\n';
        }
    }
    HAB hab = WinInitialize(0);
    const HWND hwnd = Instance();
    if (tdbench::Reap(SpawnQuiet({tunedeck, dir + "/queue.m3u"})) != 0) tdbench::Fail("the list was not handed over");
    WaitUntil([](HAB h, HWND w, long n) { return Length(h, w) == n; }, hab, hwnd, songs, "the songs were not queued");

    std::vector<double> figures, references;
    int cChanges = 0;  // Play and Stop by turns
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> fig, ref;
        for (int k = 0; k < runs; ++k) {
            ref.push_back(TimedRun({tunedeck, "--status"}));
            if (fList) {
                fig.push_back(TimedRun({tunedeck, "--list"}));
                continue;
            }
            const pid_t waiter = SpawnQuiet({tunedeck, "--wait"});
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!WaitsOnFutex(waiter)) {
                if (std::chrono::steady_clock::now() > deadline) tdbench::Fail("--wait does not wait");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const long long start = tdbench::NowNs();
            const ULONG cmd = cChanges++ % 2 == 0 ? QCMD_PLAY : QCMD_STOP;
            if (!SendToInstance(hab, hwnd, WM_QUEUECMD, nullptr, MPFROMSHORT(cmd))) tdbench::Fail("no answer");
            if (tdbench::Reap(waiter) != 0) tdbench::Fail("--wait failed");
            fig.push_back(tdbench::NsToMs(tdbench::NowNs() - start));
        }
        figures.push_back(tdbench::Summarise(fig).median);
        references.push_back(tdbench::Summarise(ref).median);
    }
    if (cChanges % 2 == 1) SendToInstance(hab, hwnd, WM_QUEUECMD, nullptr, MPFROMSHORT(QCMD_STOP));
    Report(name, figures, references);
    return 0;
}
