#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The workload a benchmark runs: its full one, or with KORVANE_BENCH_SIZE=smallest its smallest (a
// hundredth of each generated tree or list, the first of its sizes, one round), on which the test
// build runs every benchmark once to see that it still runs to its end. Figures taken on the
// smallest workload measure nothing.
namespace BenchmarkSize {

[[nodiscard]] inline bool smallest()
{
    static const bool chosen = [] {
        const char* size = std::getenv("KORVANE_BENCH_SIZE");
        return size != nullptr && std::strcmp(size, "smallest") == 0;
    }();
    return chosen;
}

// `full`, or `small` on the smallest workload.
template <class T>
[[nodiscard]] T either(T full, T small)
{
    return smallest() ? small : full;
}

// A count of the full workload, a hundredth of it (at least one) on the smallest.
[[nodiscard]] inline int count(int full)
{
    return smallest() ? std::max(1, full / 100) : full;
}

// A fixed number of rounds, one on the smallest workload.
[[nodiscard]] inline std::int64_t rounds(std::int64_t full)
{
    return smallest() ? 1 : full;
}

// Registers each size as an argument of the benchmark (a benchmark::internal::Benchmark), the first
// (smallest) alone on the smallest workload. A template, so that the trees' fixtures and the tool
// naming their folder include this header without the benchmark library.
template <class Benchmark>
void sizes(Benchmark* benchmark, std::initializer_list<std::int64_t> values)
{
    for (const std::int64_t value : values) {
        benchmark->Arg(value);
        if (smallest())
            return;
    }
}

} // namespace BenchmarkSize
