#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks the program registered, as the library's own main does, for a main that
// first answers commands of its own (making a tree, one timed run for a comparison script): false,
// after saying so, when an argument is none the library knows.
[[nodiscard]] inline bool runRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
