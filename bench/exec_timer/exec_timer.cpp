// Times a program from its exec until it has exited (posix_spawn to
// waitpid), against a reference program measured in the same rounds, runs
// of the two taking turns so that both see the same machine.
//
//   td_exec_timer NAME ROUNDS RUNS -- REFERENCE [ARGS...] -- PROGRAM [ARGS...]
//   td_exec_timer --sequence NAME BLOCKS COUNT -- REFERENCE [ARGS...] -- PROGRAM [ARGS...]
//
// Each round's figure is the median of its runs; the result line gives the
// median and spread over the rounds of the figure, of the reference and of
// their ratio. With --sequence, COUNT runs of each are timed back to back in
// BLOCKS blocks that take turns, and the result gives both totals (seconds)
// and their ratio. PROGRAM must exit with 0 every time.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"

namespace {

double TimeOneRun(const std::vector<std::string>& command, bool mustSucceed) {
    const long long start = tdbench::NowNs();
    const int code = tdbench::Reap(tdbench::Spawn(command));
    const long long end = tdbench::NowNs();
    if (mustSucceed && code != 0) tdbench::Fail(command[0] + " exited with " + std::to_string(code));
    return tdbench::NsToMs(end - start);
}

}  // namespace

// Times blocks of runs back to back, the two commands taking turns.
int Sequence(const std::string& name, int blocks, int count, const std::vector<std::string>& reference,
             const std::vector<std::string>& command) {
    long long figureNs = 0, referenceNs = 0;
    for (int b = 0; b < blocks; ++b) {
        const int n = count / blocks + (b < count % blocks ? 1 : 0);
        long long start = tdbench::NowNs();
        for (int k = 0; k < n; ++k) TimeOneRun(reference, false);
        referenceNs += tdbench::NowNs() - start;
        start = tdbench::NowNs();
        for (int k = 0; k < n; ++k) TimeOneRun(command, true);
        figureNs += tdbench::NowNs() - start;
    }
    tdbench::Result(name)
        .Add("figure", static_cast<double>(figureNs) / 1e9)
        .Add("ref", static_cast<double>(referenceNs) / 1e9)
        .Add("ratio", static_cast<double>(figureNs) / static_cast<double>(referenceNs))
        .Add("count", count)
        .Add("unit", "s")
        .Print();
    return 0;
}

int main(int argc, char** argv) {
    const bool sequence = argc > 1 && std::string(argv[1]) == "--sequence";
    if (sequence) {
        --argc;
        ++argv;
    }
    if (argc < 8) {
        tdbench::Fail("usage: td_exec_timer [--sequence] NAME ROUNDS|BLOCKS RUNS|COUNT -- REFERENCE [ARGS...] -- "
                      "PROGRAM [ARGS...]");
    }
    const std::string name = argv[1];
    const int rounds = std::atoi(argv[2]);
    const int runs = std::atoi(argv[3]);
    int i = 4;
    const std::vector<std::string> reference = tdbench::Command(argc, argv, i);
    const std::vector<std::string> command = tdbench::Command(argc, argv, i);
    if (rounds < 1 || runs < 1) tdbench::Fail("ROUNDS and RUNS must be at least 1");
    if (sequence) return Sequence(name, rounds, runs, reference, command);

    // One untimed run of each, so that neither pays for a cold cache.
    TimeOneRun(reference, false);
    TimeOneRun(command, true);

    std::vector<double> figures, references, ratios;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> fig, ref;
        for (int k = 0; k < runs; ++k) {
            ref.push_back(TimeOneRun(reference, false));
            fig.push_back(TimeOneRun(command, true));
        }
        const double f = tdbench::Summarise(fig).median;
        const double b = tdbench::Summarise(ref).median;
        figures.push_back(f);
        references.push_back(b);
        ratios.push_back(f / b);
    }
    tdbench::Result(name)
        .Add("figure", tdbench::Summarise(figures))
        .Add("ref", tdbench::Summarise(references))
        .Add("ratio", tdbench::Summarise(ratios))
        .Add("unit", "ms")
        .Print();
    return 0;
}
