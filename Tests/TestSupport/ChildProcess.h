#pragma once

#include <functional>
#include <optional>
#include <string>

// A test body run in a forked child, for what must not outlive it (a mount, a system-call filter,
// dropped rights). Only the forking thread exists in the child; it ends with _exit, running no
// destructor of the parent's objects.
namespace ChildProcess {

// Runs `prepare` in the child, then `body`, whose text (empty for success, else what went wrong)
// comes back through a pipe. None when `prepare` answered false or the child could not be made:
// the test then skips. An exception escaping the body is answered as a failure.
[[nodiscard]] std::optional<std::string> run(const std::function<bool()>& prepare,
                                             const std::function<std::string()>& body);

} // namespace ChildProcess
