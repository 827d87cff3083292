#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

// How the package-manager cleaner finds and runs brew, and how it reads the dry run. Stateless;
// every member may be called from any thread.
namespace HomebrewCleanupSupport {
// The brew executable to use, or none. Blocks while the login shell's PATH is probed the first time.
using Resolver = std::function<std::optional<FileURL>()>;
// Runs brew with these arguments and time limit and blocks until it ends. Throws ProcessRunnerError
// when it cannot start or runs too long, CancellationError once stop is requested.
using Runner = std::function<ProcessOutput(const FileURL& executable, const QStringList& arguments,
                                           std::chrono::duration<double> timeout, std::stop_token stop)>;

inline constexpr std::chrono::seconds dryRunTimeout{30};
inline constexpr std::chrono::seconds cleanupTimeout{300};

[[nodiscard]] const QStringList& dryRunArguments();  // cleanup --prune=all --dry-run
[[nodiscard]] const QStringList& cleanupArguments(); // cleanup --prune=all
// Set on every brew run, over inherited values: no auto-update, no environment hints.
[[nodiscard]] const ProcessEnvironment& environment();

// /opt/homebrew/bin/brew or /usr/local/bin/brew when trusted, else the first trusted "brew" on the
// login shell's PATH.
[[nodiscard]] Resolver liveResolver();
// Through `run` (the live process runner when empty), with the login shell's PATH and environment().
[[nodiscard]] Runner liveRunner(ProcessRunFunction run = {});

// The byte count of the dry run's "would free approximately <number> <unit>" (any letter case; the
// unit must end at a word boundary); none when there is no such phrase or the count does not fit
// in 64 bits.
[[nodiscard]] std::optional<std::int64_t> parseDryRunBytes(const QString& output);
} // namespace HomebrewCleanupSupport
