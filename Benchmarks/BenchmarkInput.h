#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

// The files of this machine that a benchmark case reads (Debian's own settings, a package's scripts).
// Each comes from a package that scripts/setup installs (scripts/packages.txt). A case whose input is
// missing or unreadable fails, naming the file and its package, and the program then ends with status
// 1: scripts/test (where each benchmark is a test) and scripts/bench both show the missing install
// step instead of a case that measured less than it says, or a program that aborted.
namespace BenchmarkInput {

class Missing : public std::runtime_error {
public:
    Missing(const std::string& path, const std::string& package, const std::string& why)
        : std::runtime_error(path + " " + why + " (Debian package " + package + ", which scripts/setup installs)")
    {
    }
};

// Throws Missing unless `path` is a regular file this process can read.
inline void requireFile(const std::string& path, const std::string& package)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw Missing(path, package, "is missing");
    if (::access(path.c_str(), R_OK) != 0)
        throw Missing(path, package, "cannot be read");
}

// Throws Missing unless `path` is a folder this process can list that holds at least one file.
inline void requireFolderOfFiles(const std::string& path, const std::string& package)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        throw Missing(path, package, "is missing");
    std::filesystem::directory_iterator entries(path, error);
    if (error)
        throw Missing(path, package, "cannot be listed");
    for (const auto& entry : entries) {
        if (entry.is_regular_file(error))
            return;
    }
    throw Missing(path, package, "holds no files");
}

inline bool& anyFailed()
{
    static bool failed = false;
    return failed;
}

// Runs `make` (which prepares a case's input and returns it) and answers true; where an input was
// missing, or copying it failed, fails the case with the reason and answers false.
template <class Make>
[[nodiscard]] bool prepare(benchmark::State& state, Make make)
{
    std::string why;
    try {
        make();
        return true;
    } catch (const Missing& missing) {
        why = missing.what();
    } catch (const std::filesystem::filesystem_error& failure) {
        why = std::string("an input could not be copied: ") + failure.what();
    }
    anyFailed() = true;
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return false;
}

// The status a benchmark program ends with.
[[nodiscard]] inline int exitStatus()
{
    return anyFailed() ? 1 : 0;
}

} // namespace BenchmarkInput
