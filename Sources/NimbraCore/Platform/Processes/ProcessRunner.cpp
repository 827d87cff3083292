/*
 * Turns a set of run options into a finished child process and its output. Both run and stream
 * build the child's environment, start a ProcessSession and block in its waitForExit, then turn
 * the session's result into a returned output or an exception. They differ in where standard
 * output goes and in who may stop the child: stream adds the sink's own stop to the caller's. live
 * and liveStream wrap the two calls as function values.
 */
#include "NimbraCore/Platform/Processes/ProcessRunner.h"

#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Processes/ProcessSession.h"

#include <cerrno>
#include <unistd.h>

extern char** environ;

namespace {

// An empty or relative PATH entry would make tools look up programs in whatever folder they
// happen to work in, which may be a folder we are cleaning.
void dropRelativePathEntries(ProcessEnvironment& environment)
{
    // Walks the colon-separated entries and copies only those starting with a slash:
    // "/usr/bin::bin:/bin" becomes "/usr/bin:/bin". The result is gathered in a separate string
    // because value refers to the map's own text, which must stay unchanged during the walk.
    const auto path = environment.find("PATH");
    if (path == environment.end())
        return;
    std::string kept;
    size_t start = 0;
    const std::string& value = path->second;
    while (start <= value.size()) {
        size_t end = value.find(':', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start && value[start] == '/') {
            if (!kept.empty())
                kept.push_back(':');
            kept.append(value, start, end - start);
        }
        // After the last entry end equals the size, so start moves one past it and the loop ends.
        start = end + 1;
    }
    // PATH is removed rather than left empty, since an empty value can itself mean the working
    // folder.
    if (kept.empty())
        environment.erase(path);
    else
        path->second = kept;
}

std::vector<std::string> environmentEntries(const ProcessEnvironment& environment)
{
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [key, value] : environment)
        entries.push_back(key + '=' + value);
    return entries;
}

} // namespace

ProcessEnvironment ProcessRunner::currentEnvironment()
{
    ProcessEnvironment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const size_t equals = text.find('=');
        // Splits at the first equals sign, so "A=b=c" gives key "A" and value "b=c". Entries
        // without a key are skipped, and for a duplicate key the first one stays.
        if (equals != std::string::npos && equals > 0)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

std::vector<std::string> ProcessRunner::nativeArguments(const QStringList& arguments)
{
    std::vector<std::string> native;
    native.reserve(size_t(arguments.size()));
    for (const QString& argument : arguments)
        native.push_back(argument.toStdString());
    return native;
}

ProcessEnvironment ProcessRunner::assembleEnvironment(ProcessEnvironment inherited, const ProcessRunOptions& options,
                                                      const LoginPathSource& loginPath)
{
    // The order of the steps decides who wins: removal comes first so that the login PATH and the
    // caller's entries can set a removed key again, and the PATH filter comes last so that it also
    // covers those two.
    for (const std::string& key : options.removingEnvironmentKeys)
        inherited.erase(key);
    if (options.injectLoginPath && loginPath)
        inherited["PATH"] = loginPath().toStdString();
    if (options.environment)
        for (const auto& [key, value] : *options.environment)
            inherited[key] = value;
    dropRelativePathEntries(inherited);
    return inherited;
}

namespace {

ProcessSession startToolSession(const ProcessRunOptions& options, const ProcessRunner::LoginPathSource& loginPath)
{
    // Refused before the login PATH is asked for, which may block, and before any child exists.
    if (!options.executableURL.isAbsolute())
        throw ProcessRunnerError::spawnFailed(options.executableURL.path(), EINVAL);
    const ProcessEnvironment environment = ProcessRunner::assembleEnvironment(ProcessRunner::currentEnvironment(), options, loginPath);
    // Without a folder of its own a tool starts in the root, not in whatever folder the program was
    // started from: npm, pnpm and bun read configuration from the folder they run in and its
    // parents, and a cloned repository's settings must not choose what they run.
    const std::string directory = options.currentDirectoryURL ? options.currentDirectoryURL->native() : std::string("/");
    return ProcessSession(options.executableURL.native(), options.arguments, environmentEntries(environment), directory);
}

} // namespace

ProcessOutput ProcessRunner::run(const ProcessRunOptions& options, std::stop_token stop)
{
    return run(options, std::move(stop), [] { return LoginShellPathResolver::shared().resolvedPathString(); });
}

ProcessOutput ProcessRunner::run(const ProcessRunOptions& options, std::stop_token stop, const LoginPathSource& loginPath)
{
    ProcessSession session = startToolSession(options, loginPath);
    SessionResult result = session.waitForExit(options.timeout, std::move(stop));
    // The reason is looked at before waitError, because a stopped child's output is discarded
    // either way. A child that ended before the stop took effect has reason none and keeps its
    // result.
    switch (result.reason) {
    case TerminationReason::cancelled: throw CancellationError();
    case TerminationReason::timedOut: throw ProcessRunnerError::timedOut(options.executableURL.path(), options.timeout.count());
    case TerminationReason::none: break;
    }
    if (result.waitError)
        throw ProcessRunnerError::waitFailed(options.executableURL.path(), *result.waitError);
    return std::move(result.output);
}

ProcessOutput ProcessRunner::stream(const ProcessRunOptions& options, const ProcessOutputSink& sink, std::stop_token stop)
{
    // The session stops its group on one token: the caller's stop, or the sink having enough.
    std::stop_source enough;
    // Runs at once if stop was already requested. It is declared after enough, so it is destroyed
    // first and never touches a dead stop source.
    const std::stop_callback forward(stop, [&enough] { enough.request_stop(); });
    bool satisfied = false;
    ProcessSession session =
        startToolSession(options, [] { return LoginShellPathResolver::shared().resolvedPathString(); });
    // The consumer runs on this same thread inside waitForExit, so satisfied needs no lock. Chunks
    // still in the pipe may arrive after the sink has answered false; the flag keeps them from it.
    session.setOutputConsumer([&](QByteArrayView chunk) {
        if (!satisfied && !sink(chunk)) {
            satisfied = true;
            enough.request_stop();
        }
    });
    SessionResult result = session.waitForExit(options.timeout, enough.get_token());
    // A cancelled session is a normal return only when the sink ended it. The caller's stop still
    // throws even if the sink was satisfied too, and an unsatisfied sink without a caller's stop
    // means the whole program is ending its tools.
    if (result.reason == TerminationReason::cancelled && (stop.stop_requested() || !satisfied))
        throw CancellationError();
    if (result.reason == TerminationReason::timedOut)
        throw ProcessRunnerError::timedOut(options.executableURL.path(), options.timeout.count());
    // Once the sink is satisfied the exit status no longer matters, so failing to observe it is no
    // error.
    if (result.waitError && !satisfied)
        throw ProcessRunnerError::waitFailed(options.executableURL.path(), *result.waitError);
    return std::move(result.output);
}

ProcessStreamFunction ProcessRunner::liveStream()
{
    return [](const ProcessRunOptions& options, const ProcessOutputSink& sink, std::stop_token stop) {
        return stream(options, sink, std::move(stop));
    };
}

ProcessRunFunction ProcessRunner::live()
{
    return [](const ProcessRunOptions& options, std::stop_token stop) { return run(options, std::move(stop)); };
}
