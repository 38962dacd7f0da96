// A press of the main window's Next button, from its release to the next
// player's start, in a long queue against the same in a short one: two
// Tunedeck instances at once, taking turns, so that what else the machine
// does falls on both alike.
//
//   td_kept_next NAME ROUNDS RUNS TUNEDECK SHORT_PID SHORT_DIR SHORT_FILLER LONG_PID LONG_DIR LONG_FILLER
//
// Each DIR is an instance's folder as scripts/bench makes it: run/ its
// runtime folder (the XDG_RUNTIME_DIR by which the tunedeck command finds
// it), player.log the fake player's log (the FAKE_PLAYER_LOG it was started
// with) and tmp/ a scratch folder. Both run on one X server with auto play
// on, Append, and the fake player for *.WAV playing each song until it is
// stopped. Each is handed one song for each step and one to start with;
// once the first plays, its FILLER (a song list) is queued after them, so
// that the steps are taken in a queue that long.
//
// Each round presses Next RUNS times in each, the two taking turns press by
// press, so that each press comes right after one in the other instance.
// The button is pressed through an xdotool that is already connected, with
// the pointer moved onto the button beforehand, so that only the release
// that makes the button act is timed. The figure (the long queue) and the
// reference (the short one) are the medians of the rounds' medians. Each
// round's ratio is the median of its presses' ratios, each press in the
// long queue against the one in the short queue right before it, so that
// a machine whose load comes and goes weighs on both sides of each ratio;
// the ratio is the median of the rounds'.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

struct Instance {
    pid_t pid = 0;
    std::string runtime;  // XDG_RUNTIME_DIR for the commands that reach it
    std::string log;
    std::string scratch;
    std::string filler;
    std::string window;
    int x = 0, y = 0;  // its Next button, in window pixels
    size_t seen = 0;   // players started so far
};

tdtest::Exit RunAt(const Instance& instance, const std::vector<std::string>& command) {
    tdtest::ChildSetup setup;
    setup.env["XDG_RUNTIME_DIR"] = instance.runtime;
    return tdtest::Run(command, setup, std::chrono::minutes(2));
}

// The queue's length, as `tunedeck --status` tells it; -1 when it failed.
long QueueLength(const std::string& tunedeck, const Instance& instance) {
    const tdtest::Exit status = RunAt(instance, {tunedeck, "--status"});
    std::istringstream lines(status.out);
    long length = -1;
    for (std::string line; std::getline(lines, line);) std::sscanf(line.c_str(), "length: %ld", &length);
    return status.code == 0 ? length : -1;
}

// Hands the instance its songs, waits for the first to play, then queues
// the filler after them.
void Fill(const std::string& tunedeck, Instance& instance, int songs) {
    std::vector<std::string> command = {tunedeck};
    std::filesystem::create_directories(instance.scratch + "/next");
    for (int k = 0; k < songs; ++k) {
        command.push_back(instance.scratch + "/next/song-" + std::to_string(k) + ".wav");
        std::ofstream(command.back()).put('\0');
    }
    if (RunAt(instance, command).code != 0) tdbench::Fail("the songs could not be handed over");
    tdbench::WaitPlayerStart(instance.log, 0);
    const long before = QueueLength(tunedeck, instance);
    if (RunAt(instance, {tunedeck, instance.filler}).code != 0)
        tdbench::Fail("the filler was not handed over");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (QueueLength(tunedeck, instance) <= before) {
        if (std::chrono::steady_clock::now() > deadline) tdbench::Fail("the filler was not queued");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    instance.seen = tdbench::PlayerStarts(instance.log).size();
}

// The window's width on the X server.
int WidthOf(const std::string& window) {
    const std::string geometry = tdbench::Xdotool({"getwindowgeometry", window});
    const size_t at = geometry.find("Geometry:");
    int width = 0;
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at + 9, " %d", &width) != 1) {
        tdbench::Fail("no geometry for the main window");
    }
    return width;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 11) {
        tdbench::Fail(
            "usage: td_kept_next NAME ROUNDS RUNS TUNEDECK SHORT_PID SHORT_DIR SHORT_FILLER LONG_PID "
            "LONG_DIR LONG_FILLER");
    }
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int runs = std::atoi(argv[3]);
    const std::string tunedeck = argv[4];
    if (rounds < 1 || runs < 1) tdbench::Fail("ROUNDS and RUNS must be at least 1");
    Instance instances[2];
    for (int i = 0; i < 2; ++i) {
        const std::string dir = argv[6 + 3 * i];
        instances[i].pid = static_cast<pid_t>(std::atol(argv[5 + 3 * i]));
        instances[i].runtime = dir + "/run";
        instances[i].log = dir + "/player.log";
        instances[i].scratch = dir + "/tmp";
        instances[i].filler = argv[7 + 3 * i];
    }
    for (Instance& instance : instances) Fill(tunedeck, instance, rounds * runs + 2);

    // Side by side, so that each button is its own window's.
    RegisterResources();
    int left = 0;
    for (Instance& instance : instances) {
        instance.window = tdbench::MainWindowOf(instance.pid);
        tdbench::Xdotool({"windowmove", "--sync", instance.window, std::to_string(left), "0"});
        left += WidthOf(instance.window) + 16;
        const auto [x, y] = tdbench::ButtonPoint(instance.window, PB_NEXT);
        instance.x = x;
        instance.y = y;
    }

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
    // The pointer goes onto the button, and once the button has shown it,
    // the button is pressed; it acts when it is released, so the press goes
    // first, untimed.
    const auto press = [&](Instance& instance) {
        say("mousemove --window " + instance.window + " " + std::to_string(instance.x) + " " +
            std::to_string(instance.y) + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        say("mousedown 1\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long start = tdbench::NowNs();
        say("mouseup 1\n");
        return tdbench::NsToMs(tdbench::WaitPlayerStart(instance.log, instance.seen++) - start);
    };
    std::vector<double> figures, references, ratios;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> times[2], paired;
        for (int k = 0; k < runs; ++k) {
            for (int i = 0; i < 2; ++i) times[i].push_back(press(instances[i]));
            paired.push_back(times[1].back() / times[0].back());
        }
        references.push_back(tdbench::Summarise(times[0]).median);
        figures.push_back(tdbench::Summarise(times[1]).median);
        ratios.push_back(tdbench::Summarise(paired).median);
    }
    presser.CloseInput();
    presser.Wait();
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("unit", "ms")
        .Print();
    return 0;
}
