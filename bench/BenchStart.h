#pragma once

// What every benchmark program of ours does at its start and between its steps.

#include <benchmark/benchmark.h>

#include <wx/app.h>

#include <vector>

// Initializes Google Benchmark with the repetitions of each benchmark and its baseline run in
// turn, not one side first, so that a slow moment of the machine falls on both alike.
inline void InitializeInterleaved(int argc, char **argv) {
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// Runs the benchmarks the command line names, interleaved as above, into reporter.
inline void RunInterleaved(int argc, char **argv, benchmark::BenchmarkReporter &reporter) {
    InitializeInterleaved(argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// Runs the toolkit until nothing is waiting.
inline void RunToolkitUntilIdle() {
    for (int round = 0; round < 1000; ++round) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        const bool more = wxTheApp->ProcessIdle();
        if (!more && !wxTheApp->Pending() && !wxTheApp->HasPendingEvents())
            break;
    }
}
