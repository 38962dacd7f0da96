// The song-to-song gap and the memory of a running instance, in rounds.
//
//   td_queue_bench NAME ROUNDS SONGS TUNEDECK FAKE_PLAYER SCRATCH
//
// A Tunedeck instance must be running with auto play off, Append, and the
// fake player for *.WAV, started with FAKE_PLAYER_MS=0 (each song ends at
// once) and FAKE_PLAYER_LOG naming the log this tool reads (from its own
// environment). Each round:
//   - the reference: the fake player started SONGS times in a bare
//     posix_spawn and waitpid loop;
//   - SONGS hand-offs (real second starts of TUNEDECK with a file), then a
//     click on the main window's Play button (xdotool on $DISPLAY), as a
//     user presses it; the songs then play one after the other and the
//     queue empties;
//   - the resident size, mappings and descriptors of the instance once it
//     is idle again.
// The gap is the fake player's own record of its exit to the next one's
// start, so both sides are measured the same way.
#include <dirent.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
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

std::vector<double> Gaps(const std::vector<tdbench::PlayerRecord>& records) {
    std::vector<double> gaps;
    long long lastStop = 0;
    for (const tdbench::PlayerRecord& r : records) {
        if (r.start && lastStop) gaps.push_back(tdbench::NsToMs(r.ns - lastStop));
        if (!r.start) lastStop = r.ns;
    }
    return gaps;
}

size_t CountStops(const std::string& path) {
    size_t stops = 0;
    for (const tdbench::PlayerRecord& r : tdbench::ReadPlayerLog(path)) stops += r.start ? 0 : 1;
    return stops;
}

void Truncate(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) tdbench::Fail("cannot write " + path);
    close(fd);
}

std::string ProcFile(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double ResidentMb(pid_t pid) {
    const std::string status = ProcFile(pid, "status");
    const size_t at = status.find("VmRSS:");
    if (at == std::string::npos) tdbench::Fail("the instance is gone");
    return std::atof(status.c_str() + at + 6) / 1024.0;
}

size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

size_t Descriptors(pid_t pid) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
    }
    return n;
}

void SetEnv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// Clicks the main window's Play button.
void ClickPlay(const std::string& window) {
    const auto [x, y] = tdbench::ButtonPoint(window, PB_PLAY);
    tdbench::Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) tdbench::Fail("usage: td_queue_bench NAME ROUNDS SONGS TUNEDECK FAKE_PLAYER SCRATCH");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int songs = std::atoi(argv[3]);
    const std::string tunedeck = argv[4];
    const std::string fakePlayer = argv[5];
    const std::string scratch = argv[6];
    const char* instanceLog = std::getenv("FAKE_PLAYER_LOG");
    if (rounds < 1 || songs < 2) tdbench::Fail("ROUNDS must be at least 1 and SONGS at least 2");
    if (!instanceLog || !*instanceLog) tdbench::Fail("FAKE_PLAYER_LOG is not set");

    std::vector<std::string> paths;
    std::filesystem::create_directories(scratch + "/songs");
    for (int k = 0; k < songs; ++k) {
        paths.push_back(scratch + "/songs/song-" + std::to_string(k) + ".wav");
        std::ofstream(paths.back()).put('\0');
    }
    const std::string refLog = scratch + "/reference.log";

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND* phwnd = nullptr;
    if (DosGetNamedSharedMem(reinterpret_cast<PPVOID>(&phwnd), "\\SHAREMEM\\TD_HWND", PAG_READ) != NO_ERROR) {
        tdbench::Fail("no Tunedeck instance runs");
    }
    const HWND hwndMain = *phwnd;
    PID pidInstance = 0;
    TID tid = 0;
    WinQueryWindowProcess(hwndMain, &pidInstance, &tid);
    const pid_t instance = static_cast<pid_t>(pidInstance);
    RegisterResources();
    const std::string window = tdbench::MainWindowOf(instance);

    const double idleRss = ResidentMb(instance);
    const size_t idleMaps = Lines(ProcFile(instance, "maps"));
    const size_t idleFds = Descriptors(instance);

    std::vector<double> figures, references, added, rss;
    for (int r = 0; r < rounds; ++r) {
        Truncate(refLog);
        SetEnv("FAKE_PLAYER_LOG", refLog);
        SetEnv("FAKE_PLAYER_MS", "0");
        for (const std::string& song : paths) tdbench::Reap(tdbench::Spawn({fakePlayer, song}));
        SetEnv("FAKE_PLAYER_LOG", instanceLog);

        Truncate(instanceLog);
        for (const std::string& song : paths) {
            const int code = tdbench::Reap(tdbench::Spawn({tunedeck, song}));
            if (code != 0) tdbench::Fail("a hand-off ended with exit code " + std::to_string(code));
        }
        ClickPlay(window);
        const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (tdbench::ReadPlayerLog(instanceLog).empty()) {
            if (std::chrono::steady_clock::now() > started) tdbench::Fail("the click on Play started no song");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 + songs / 10);
        while (CountStops(instanceLog) < paths.size()) {
            if (std::chrono::steady_clock::now() > deadline) tdbench::Fail("the queue did not play to its end");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::vector<tdbench::PlayerRecord> played = tdbench::ReadPlayerLog(instanceLog);
        if (played.size() != 2 * paths.size()) tdbench::Fail("a song was played more than once");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        const double f = tdbench::Summarise(Gaps(played)).median;
        const double b = tdbench::Summarise(Gaps(tdbench::ReadPlayerLog(refLog))).median;
        figures.push_back(f);
        references.push_back(b);
        added.push_back(f - b);
        rss.push_back(ResidentMb(instance));
    }

    tdbench::Result(name + "_gap")
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("added", tdbench::Summarise(added))
        .Add("unit", "ms")
        .Print();
    tdbench::Result(name + "_memory")
        .Add("idle_rss_mb", idleRss)
        .Add("first_round_rss_mb", rss.front())
        .Add("last_round_rss_mb", rss.back())
        .Add("growth_after_first_mb", rss.back() - rss.front())
        .Add("songs_per_round", songs)
        .Add("rounds", rounds)
        .Add("maps_added", static_cast<double>(Lines(ProcFile(instance, "maps"))) - static_cast<double>(idleMaps))
        .Add("fds_added", static_cast<double>(Descriptors(instance)) - static_cast<double>(idleFds))
        .Print();

    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
