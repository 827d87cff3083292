#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// What the benchmarks' summaries print beside their goals.
namespace BenchmarkFigures {

// The median of one figure (nanoseconds) of the rounds, in milliseconds; the mean of the middle two
// for an even count.
template <class Round>
[[nodiscard]] double medianMs(std::vector<Round> rounds, std::int64_t Round::*figure)
{
    if (rounds.empty())
        return 0;
    std::sort(rounds.begin(), rounds.end(), [figure](const Round& a, const Round& b) { return a.*figure < b.*figure; });
    const std::size_t middle = rounds.size() / 2;
    const double ns = rounds.size() % 2 != 0 ? double(rounds[middle].*figure)
                                             : (double(rounds[middle - 1].*figure) + double(rounds[middle].*figure)) / 2;
    return ns / 1e6;
}

// The load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
[[nodiscard]] inline std::string loadAverage()
{
    std::string one;
    std::string five;
    std::string fifteen;
    std::ifstream("/proc/loadavg") >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace BenchmarkFigures
