#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Environment entries as bytes, key to value.
using ProcessEnvironment = std::map<std::string, std::string>;

struct ProcessRunOptions {
    // Run by this exact path; a relative path is refused.
    FileURL executableURL;
    // Not including the program name.
    std::vector<std::string> arguments;
    // The folder the tool starts in; none starts it in the root folder.
    std::optional<FileURL> currentDirectoryURL;
    // Merged over the inherited environment; the caller's value wins, also over the login PATH.
    std::optional<ProcessEnvironment> environment;
    bool injectLoginPath = false;
    std::chrono::duration<double> timeout{60.0};
    // Dropped from the inherited environment (the caller's `environment` may set them again).
    std::vector<std::string> removingEnvironmentKeys;
};

// The shape in which engines receive a runner, so that tests can give them a fake one.
using ProcessRunFunction = std::function<ProcessOutput(const ProcessRunOptions&, std::stop_token)>;
// Takes a tool's standard output chunk by chunk as it arrives; answers false once it needs no more.
using ProcessOutputSink = std::function<bool(QByteArrayView chunk)>;
// The shape in which engines receive a streaming runner (ProcessRunner::stream).
using ProcessStreamFunction = std::function<ProcessOutput(const ProcessRunOptions&, const ProcessOutputSink&, std::stop_token)>;

// The one way any part runs an external tool. run blocks the calling thread until the child has
// ended and its output has been drained; call it from a worker thread. It returns the output
// whatever the exit code, and throws ProcessRunnerError (spawnFailed, timedOut, waitFailed) or
// CancellationError when stop was requested on the token or the program is ending its tools
// (ProcessSession::endAllGroups); the output of a stopped child is discarded. On time-out or cancellation the child's process group gets SIGTERM and, 2 s later,
// SIGKILL. The child's PATH never holds an empty or relative entry.
class ProcessRunner {
public:
    // The login shell's PATH; blocks while the shared resolver probes it the first time.
    using LoginPathSource = std::function<QString()>;

    static ProcessOutput run(const ProcessRunOptions& options, std::stop_token stop = {});
    static ProcessOutput run(const ProcessRunOptions& options, std::stop_token stop, const LoginPathSource& loginPath);
    [[nodiscard]] static ProcessRunFunction live();
    // Like run, but standard output goes to sink as it arrives, however long it is, and not into
    // the result (stdoutText stays empty). Once the sink answers false it is given nothing more,
    // the child's group is stopped as on a stop request and the call returns when the child has
    // ended: the caller has what it wanted, and the result's exit code and stderrText tell
    // nothing then. A stop, a time-out or a failed start throw as for run.
    static ProcessOutput stream(const ProcessRunOptions& options, const ProcessOutputSink& sink, std::stop_token stop = {});
    [[nodiscard]] static ProcessStreamFunction liveStream();

    // The child's environment built from `inherited`: keys removed, login PATH injected, the
    // caller's entries merged on top, then empty and relative PATH entries dropped.
    [[nodiscard]] static ProcessEnvironment assembleEnvironment(ProcessEnvironment inherited,
                                                                const ProcessRunOptions& options,
                                                                const LoginPathSource& loginPath);
    // This program's environment at the moment of the call.
    [[nodiscard]] static ProcessEnvironment currentEnvironment();
    // Arguments as the child receives them: each text in UTF-8, one argument per text.
    [[nodiscard]] static std::vector<std::string> nativeArguments(const QStringList& arguments);
};
