#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class LoginShellPathResolver;

// Where the developer tools' `xcrun` is and how it is run: always "xcrun simctl ...", in this
// program's own environment (no login PATH added, nothing removed), without a working folder,
// through the process runner. A value; copies share the injected functions, which any thread may
// call. Deciding what a listing or an exit status means is the Xcode cleaner's job.
class SimulatorTool {
public:
    // The xcrun executable to run, or none when the developer tools are not installed.
    using Locator = std::function<std::optional<FileURL>()>;

    SimulatorTool(Locator locate, ProcessRunFunction run);

    // The first trusted "xcrun" along the resolver's PATH (the first call blocks while that PATH is
    // probed), run by `run` (the live process runner when empty). The resolver must outlive the tool.
    [[nodiscard]] static SimulatorTool alongPath(LoginShellPathResolver& resolver, ProcessRunFunction run = {});
    // alongPath of the program's shared resolver.
    [[nodiscard]] static SimulatorTool live();

    [[nodiscard]] std::optional<FileURL> locate() const;
    // Runs xcrun with these arguments (the Xcode cleaner's lists, "simctl" first) and blocks until
    // it ends. Returns the output whatever the exit status; throws ProcessRunnerError (cannot
    // start, time limit passed) or CancellationError once stop is requested, the child's process
    // group then being ended.
    [[nodiscard]] ProcessOutput run(const FileURL& xcrun, const QStringList& arguments,
                                    std::chrono::duration<double> timeout, std::stop_token stop) const;

private:
    Locator locate_;
    ProcessRunFunction run_;
};
