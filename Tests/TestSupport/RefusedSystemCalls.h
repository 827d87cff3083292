#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A sandbox's system-call filter, for a test: in a child process the chosen calls fail with an
// error as a container's or a browser sandbox's seccomp filter makes them fail, while everything
// else works.
namespace RefusedSystemCalls {

struct Refusal {
    std::vector<long> calls;                   // refused whatever their arguments (SYS_statx, ...)
    std::vector<unsigned long> ioctlRequests;  // ioctl refused for these requests only
    int error = EPERM;
};

// Inside a child process only (a body of ChildProcess::run or PrivateMountNamespace::run): from
// now on this thread and what it starts get `error` from the refused calls. False when the kernel
// takes no filter here.
[[nodiscard]] bool install(const Refusal& refusal);

// Runs `body` in a forked child under the refusal, answered as ChildProcess::run answers; none
// when the filter could not be installed, and the test then skips.
[[nodiscard]] std::optional<std::string> run(const Refusal& refusal, const std::function<std::string()>& body);

inline constexpr const char* unavailable = "this machine takes no system-call filter (seccomp)";

} // namespace RefusedSystemCalls
