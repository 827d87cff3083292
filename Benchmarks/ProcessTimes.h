#pragma once

#include <sys/resource.h>

#include <cstdint>

// The CPU time (user and system) of every thread of this process so far, in nanoseconds: far less
// sensitive than wall time to other work on the machine.
inline std::int64_t processCPUNanoseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + std::int64_t(t.tv_usec) * 1'000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}
