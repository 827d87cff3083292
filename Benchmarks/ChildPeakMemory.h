#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// The peak memory of a piece of work as a user's first run meets it: the benchmark runs itself
// again, the child does the work once and prints its peak, and the parent reads it.
namespace ChildPeakMemory {

// The peak resident memory of this process so far (VmHWM), in KiB.
[[nodiscard]] inline std::int64_t peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return 0;
}

// This program run again with `argument` and `path`; its peak resident memory in bytes, as the
// child prints it (peakResidentKiB). The child's own resource usage would not do: a process
// started from this one keeps this one's resident memory at the start as its peak, through the
// exec, and this one holds what the work made before.
[[nodiscard]] inline std::int64_t peakOfChild(const char* argument, const std::string& path)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(argument), const_cast<char*>(path.c_str()),
                            nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char chunk[256];
    for (ssize_t got = 0; spawned == 0 && (got = ::read(out[0], chunk, sizeof chunk)) > 0;)
        printed.append(chunk, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(self + " " + argument + " failed");
    return std::stoll(printed) * 1024;
}

} // namespace ChildPeakMemory
