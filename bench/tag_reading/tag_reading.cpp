// Reading the tags of many new songs in the background, with the program's
// own main window, queue controller and display hosted in this process:
//
//   td_tag_reading NAME FILES SCRATCH
//
// FILES tagged WAV files, never read before (the cache is a new one in
// SCRATCH), are queued in one addition. While the reader reads them, a
// 5 ms timer on the main thread ticks: the figure is the longest gap
// between two ticks, the time the main thread did not answer. The
// reference is the longest gap over as long a time before, with nothing
// read. Also given: how long reading them all took, and the heap that a
// queued song costs before its tags are read and once they are.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/hosted_window.h"
#include "queue/song_info.h"
#include "tests/support/tagged_files.h"

namespace {

constexpr ULONG kTickMs = 5;

// count tagged songs, each with a title of its own: copies of one file
// tagged with TagLib, its number written over the title's digits.
std::vector<std::string> MakeTaggedSongs(const std::string& dir, int count) {
    std::filesystem::create_directories(dir);
    const std::string model =
        tdtest::TaggedWav(dir + "/model.wav", {"Song 000000", "Bench Artist", "Bench Album"}, 100);
    std::ifstream in(model, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("Song 000000");
    if (at == std::string::npos) tdbench::Fail("the model song has no title");
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
        std::string copy = bytes;
        const std::string digits = std::to_string(1000000 + k).substr(1);
        copy.replace(at + 5, digits.size(), digits);
        paths.push_back(dir + "/tagged-" + std::to_string(k) + ".wav");
        std::ofstream(paths.back(), std::ios::binary) << copy;
    }
    return paths;
}

double HeapBytes() { return static_cast<double>(mallinfo2().uordblks); }

struct Ticks {
    long long last = 0;
    long long longest = 0;
    long count = 0;
};
Ticks g_ticks;

MRESULT TickProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER) {
        const long long now = tdbench::NowNs();
        if (g_ticks.last) g_ticks.longest = std::max(g_ticks.longest, now - g_ticks.last);
        g_ticks.last = now;
        ++g_ticks.count;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool AllKnown(const std::vector<std::string>& paths) {
    return std::all_of(paths.begin(), paths.end(),
                       [](const std::string& p) { return QuerySongInfo(p.c_str()); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) tdbench::Fail("usage: td_tag_reading NAME FILES SCRATCH");
    const std::string name = argv[1];
    const int files = std::atoi(argv[2]);
    const std::string scratch = argv[3];
    if (files < 1) tdbench::Fail("FILES must be at least 1");
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    std::filesystem::remove_all(scratch + "/cache");

    const std::vector<std::string> paths = MakeTaggedSongs(scratch + "/tagged", files);
    const tdbench::Hosted hosted = tdbench::HostMainWindow();
    WinRegisterClass(hab, "TDBenchTicks", TickProc, 0, 0);
    const HWND hwndTicks = WinCreateWindow(HWND_OBJECT, "TDBenchTicks", nullptr, 0, 0, 0, 0, 0, NULLHANDLE,
                                           HWND_BOTTOM, 1, nullptr, nullptr);
    tdbench::RunUntilIdle(hosted);

    // One song first, so that the reading module and its libraries are
    // loaded before the heap is counted.
    const std::string warm = tdtest::TaggedWav(scratch + "/warm.wav", {"Warm", "", ""}, 100);
    AddSongs(hosted.hwndMain, {"\"" + warm});
    tdbench::RunUntil(hosted, [&] { return QuerySongInfo(warm.c_str()) != nullptr; });
    tdbench::EmptyQueue(hosted);
    tdbench::RunUntilIdle(hosted);

    std::vector<std::string> entries;
    for (const std::string& p : paths) entries.push_back("\"" + p);
    const double heapBefore = HeapBytes();
    AddSongs(hosted.hwndMain, entries);
    // Nothing is read before the main thread next waits for input.
    const double heapQueued = HeapBytes();

    WinStartTimer(hab, hwndTicks, 1, kTickMs);
    g_ticks = {};
    const long long start = tdbench::NowNs();
    tdbench::RunUntil(hosted, [&] { return AllKnown(paths); });
    const long long read = tdbench::NowNs() - start;
    const Ticks reading = g_ticks;
    const double heapRead = HeapBytes();

    // The reference: the same loop over as long, with nothing to read.
    g_ticks = {};
    const long long refStart = tdbench::NowNs();
    tdbench::RunUntil(hosted, [&] { return tdbench::NowNs() - refStart >= read; });
    const Ticks idle = g_ticks;
    WinStopTimer(hab, hwndTicks, 1);

    tdbench::Result(name)
        .Add("figure", tdbench::NsToMs(reading.longest))
        .Add("ref", tdbench::NsToMs(idle.longest))
        .Add("read_ms", tdbench::NsToMs(read))
        .Add("files", static_cast<double>(files))
        .Add("ticks", static_cast<double>(reading.count))
        .Add("bytes_per_song_queued", (heapQueued - heapBefore) / files)
        .Add("bytes_per_song_read", (heapRead - heapBefore) / files)
        .Add("unit", "ms")
        .Print();
    EndSongInfo();
    tdbench::EndHosted(hosted);
    return 0;
}
