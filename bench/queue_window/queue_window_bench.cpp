// The queue window over a long queue, with the program's own main window,
// controller and queue window, each figure until the message loop is idle
// again (everything it caused handled and painted):
//
//   td_queue_window NAME ROUNDS SONGS
//
// show: opening the window on a queue of SONGS, against opening it on 30;
// jump: the selection taken from one end of the queue to the other, the
// list scrolling there; move: the first song moved to the end, one change
// of the queue, the list showing it.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/hosted_window.h"
#include "resources/Tunedeck.h"
#include "ui/queue/queue_window.h"

namespace {

std::vector<std::string> Entries(int count) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) entries.push_back(EntryOfPath("/nonexistent/queue/song-" + std::to_string(k) + ".wav"));
    return entries;
}

template <typename Act>
double Timed(const tdbench::Hosted& hosted, Act act) {
    tdbench::RunUntilIdle(hosted);
    const long long start = tdbench::NowNs();
    act();
    tdbench::RunUntilIdle(hosted);
    return tdbench::NsToMs(tdbench::NowNs() - start);
}

double TimeShow(const tdbench::Hosted& hosted, const std::vector<std::string>& entries) {
    SetQueue(hosted.hwndMain, entries, 0);
    const double ms = Timed(hosted, [&] { ToggleQueueWindow(hosted.hwndMain); });
    if (!QueueWindow()) tdbench::Fail("the queue window did not open");
    ToggleQueueWindow(hosted.hwndMain);
    tdbench::RunUntilIdle(hosted);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) tdbench::Fail("usage: td_queue_window NAME ROUNDS SONGS");
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int songs = std::atoi(argv[3]);
    if (rounds < 1 || songs < 2) tdbench::Fail("ROUNDS must be at least 1 and SONGS at least 2");

    const tdbench::Hosted hosted = tdbench::HostMainWindow();
    const std::vector<std::string> few = Entries(30);
    const std::vector<std::string> many = Entries(songs);
    TimeShow(hosted, many);
    std::vector<double> shows, refs, ratios, jumps, moves;
    for (int r = 0; r < rounds; ++r) {
        refs.push_back(TimeShow(hosted, few));
        shows.push_back(TimeShow(hosted, many));
        ratios.push_back(shows.back() / refs.back());
    }

    SetQueue(hosted.hwndMain, many, 0);
    ToggleQueueWindow(hosted.hwndMain);
    tdbench::RunUntilIdle(hosted);
    const HWND hwndList = WinWindowFromID(QueueWindow(), RL_QUEUE);
    for (int r = 0; r < rounds * 2; ++r) {
        const LONG lTo = r % 2 ? 0 : songs - 1;
        jumps.push_back(Timed(hosted, [&] { WinSendMsg(hwndList, RLM_SELECTROWS, MPFROMLONG(lTo), MPFROMLONG(1)); }));
        const ULONG ulBefore = ulQueueChanges;
        moves.push_back(Timed(hosted, [&] { MoveSongs(hosted.hwndMain, 0, 1, songs); }));
        if (ulQueueChanges != ulBefore + 1) tdbench::Fail("a move was not one change of the queue");
    }
    ToggleQueueWindow(hosted.hwndMain);
    tdbench::EmptyQueue(hosted);
    tdbench::Result(name)
        .Add("songs", songs)
        .Add("figure", tdbench::Summarise(shows))
        .Add("ref", tdbench::Summarise(refs))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("jump", tdbench::Summarise(jumps))
        .Add("move", tdbench::Summarise(moves))
        .Print();
    tdbench::EndHosted(hosted);
    return 0;
}
