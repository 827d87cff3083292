#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts one executable by its exact path (no search along PATH) as the leader of a new process
// group, with standard input from /dev/null, the given descriptors as standard output and error,
// no other descriptor inherited, an empty signal mask and default signal dispositions.
class ProcessSpawner {
public:
    struct Result {
        pid_t pid = -1;
        int error = 0; // 0 on success, else the errno of the failed start (no child exists then)
    };

    // environment holds "KEY=value" entries. Safe to call from any thread.
    [[nodiscard]] static Result spawn(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::optional<std::string>& directory, int outFD, int errFD) noexcept;
};
