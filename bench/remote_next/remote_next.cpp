// `tunedeck --next` from the command's start to the next player's start,
// against a press of the main window's Next button from the press to the
// next player's start; the two take turns.
//
//   td_remote_next NAME ROUNDS RUNS TUNEDECK SCRATCH [FILLER]
//
// With FILLER (a song list), its songs are queued after the tool's own once
// the first one plays, so that the steps are taken in a queue that long.
//
// A Tunedeck instance must be running with auto play on, Append, and the
// fake player for *.WAV, started with a FAKE_PLAYER_MS longer than the
// measurement (each song plays until it is stopped) and FAKE_PLAYER_LOG
// naming the log this tool reads (from its own environment). The button is
// pressed through an xdotool that is already connected to the X server and
// has the pointer on the button, so that only the release that makes the
// button act is timed.
// Both Next and the button stop the playing song and start the next one;
// the figure is the median of each round's runs.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_util.h"
#include "bench/common/main_window_x.h"
#include "bench/common/player_log.h"
#include "platform/platform.h"
#include "resources/Tunedeck.h"
#include "resources/resources.h"

namespace {

// The queue's length, as `tunedeck --status` tells it; -1 when it failed.
long QueueLength(const std::string& tunedeck) {
    FILE* status = popen(("'" + tunedeck + "' --status").c_str(), "r");
    if (!status) return -1;
    long length = -1;
    char line[8192];
    while (std::fgets(line, sizeof line, status)) std::sscanf(line, "length: %ld", &length);
    pclose(status);
    return length;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7)
        tdbench::Fail("usage: td_remote_next NAME ROUNDS RUNS TUNEDECK SCRATCH [FILLER]");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int runs = std::atoi(argv[3]);
    const std::string tunedeck = argv[4];
    const std::string scratch = argv[5];
    const char* log = std::getenv("FAKE_PLAYER_LOG");
    if (rounds < 1 || runs < 1) tdbench::Fail("ROUNDS and RUNS must be at least 1");
    if (!log || !*log) tdbench::Fail("FAKE_PLAYER_LOG is not set");

    // One song for each step and one to start with, in one hand-off.
    std::vector<std::string> command = {tunedeck};
    std::filesystem::create_directories(scratch + "/next");
    for (int k = 0; k < 2 * rounds * runs + 2; ++k) {
        command.push_back(scratch + "/next/song-" + std::to_string(k) + ".wav");
        std::ofstream(command.back()).put('\0');
    }
    if (tdbench::Reap(tdbench::Spawn(command)) != 0) tdbench::Fail("the songs could not be handed over");
    tdbench::WaitPlayerStart(log, 0);
    if (argc == 7) {
        const long before = QueueLength(tunedeck);
        if (tdbench::Reap(tdbench::Spawn({tunedeck, argv[6]})) != 0)
            tdbench::Fail("the filler was not handed over");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (QueueLength(tunedeck) <= before) {
            if (std::chrono::steady_clock::now() > deadline) tdbench::Fail("the filler was not queued");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    HAB hab = WinInitialize(0);
    RegisterResources();
    HWND* phwnd = nullptr;
    if (DosGetNamedSharedMem(reinterpret_cast<PPVOID>(&phwnd), "\\SHAREMEM\\TD_HWND", PAG_READ) != NO_ERROR) {
        tdbench::Fail("no Tunedeck instance runs");
    }
    PID pid = 0;
    TID tid = 0;
    WinQueryWindowProcess(*phwnd, &pid, &tid);
    const std::string window = tdbench::MainWindowOf(static_cast<pid_t>(pid));
    const auto [x, y] = tdbench::ButtonPoint(window, PB_NEXT);

    // A connected xdotool that carries out each line as it comes.
    tdtest::ChildSetup setup;
    setup.in = tdtest::Stream::Pipe;
    tdtest::Child presser({"xdotool", "-"}, setup);
    if (!presser.started()) tdbench::Fail(presser.startError());
    const auto say = [&](const std::string& line) {
        if (write(presser.input(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            tdbench::Fail("xdotool took no more input");
        }
    };
    say("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    size_t seen = tdbench::PlayerStarts(log).size();
    // A button acts when it is released: the press goes first, untimed.
    const auto press = [&] {
        say("mousedown 1\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long start = tdbench::NowNs();
        say("mouseup 1\n");
        return tdbench::NsToMs(tdbench::WaitPlayerStart(log, seen++) - start);
    };
    const auto next = [&] {
        const long long start = tdbench::NowNs();
        if (tdbench::Reap(tdbench::Spawn({tunedeck, "--next"})) != 0) tdbench::Fail("tunedeck --next failed");
        return tdbench::NsToMs(tdbench::WaitPlayerStart(log, seen++) - start);
    };
    std::vector<double> figures, references, added;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> fig, ref;
        for (int k = 0; k < runs; ++k) {
            ref.push_back(press());
            fig.push_back(next());
        }
        const double f = tdbench::Summarise(fig).median;
        const double b = tdbench::Summarise(ref).median;
        figures.push_back(f);
        references.push_back(b);
        added.push_back(f - b);
    }
    presser.CloseInput();
    presser.Wait();
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("added", tdbench::Summarise(added))
        .Add("unit", "ms")
        .Print();
    DosFreeMem(phwnd);
    WinTerminate(hab);
    return 0;
}
