/*
 * Builds the functions through which the container cleanup reaches the real system. The standard
 * options choose the real resolver, process runner, environment and process table; live() wraps
 * them in closures that own their copies, so the options need not outlive the call. Docker
 * commands find their executable and then start a child process, while starting and quitting the
 * desktop application share one systemctl helper that differs only in verb and timeout.
 */
#include "NimbraCore/Scanners/Containers/DockerCleanupDependencies.h"

#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupError.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"

#include <exception>

namespace {

// systemctl --user <verb> on the desktop application's service; its answer does not matter, since
// the driver watches the daemon and the back end instead.
std::function<void(std::stop_token)> userServiceCommand(ProcessRunFunction run, FileURL systemctl, const char* verb,
                                                        std::chrono::seconds timeout)
{
    // Only the pointer of verb is copied, so it must outlive the closure; the callers here pass
    // string literals.
    return [run = std::move(run), systemctl = std::move(systemctl), verb, timeout](std::stop_token stop) {
        ProcessRunOptions options;
        options.executableURL = systemctl;
        options.arguments = {"--user", verb, DockerCleanupDependencies::desktopService};
        options.timeout = timeout;
        // Exceptions derived from std::exception end here, which lets launching and quitting go on
        // without an error for their callers to handle.
        try {
            (void)run(options, std::move(stop));
        } catch (const std::exception&) {
        }
    };
}

DockerCleanupDependencies::Run dockerRun(DockerCleanupDependencies::Resolver resolve, ProcessRunFunction run)
{
    return [resolve = std::move(resolve), run = std::move(run)](const QStringList& arguments,
                                                                std::chrono::duration<double> timeout,
                                                                std::stop_token stop) {
        // The resolver is asked on every run instead of once at construction, so its current
        // answer counts. An empty resolver is treated like one that finds nothing.
        const std::optional<FileURL> docker = resolve ? resolve() : std::nullopt;
        if (!docker)
            throw DockerCleanupError::cliNotFound();
        ProcessRunOptions options;
        options.executableURL = *docker;
        options.arguments = ProcessRunner::nativeArguments(arguments);
        options.injectLoginPath = true;
        options.timeout = timeout;
        options.removingEnvironmentKeys.assign(DockerCleanupDependencies::removedVariables.begin(),
                                               DockerCleanupDependencies::removedVariables.end());
        return run(options, std::move(stop));
    };
}

} // namespace

DockerCleanupDependencies::LiveOptions DockerCleanupDependencies::LiveOptions::standard()
{
    // The order of the locations is kept, since the resolver takes the first one that passes.
    std::vector<FileURL> fixed;
    for (const char* location : fallbackLocations)
        fixed.push_back(FileURL::fromNative(location));
    // The fields are filled by position, so these values must follow the order in which
    // LiveOptions declares them.
    return LiveOptions{
        dockerResolver([](const QString& name) { return LoginShellPathResolver::shared().resolveCLI(name); },
                       std::move(fixed)),
        ProcessRunner::live(),
        ProcessRunner::currentEnvironment(),
        FileURL::fromNative("/usr/bin/systemctl"),
        [] { return RunningProcessInspector::captureExecutablePaths(); },
    };
}

DockerCleanupDependencies DockerCleanupDependencies::live()
{
    return live(LiveOptions::standard());
}

DockerCleanupDependencies DockerCleanupDependencies::live(LiveOptions options)
{
    DockerCleanupDependencies deps;
    // runProcess is copied because the two service commands below need it as well; the resolver
    // has no further use and is moved.
    deps.run = dockerRun(std::move(options.resolveDocker), options.runProcess);
    deps.launchDocker = userServiceCommand(options.runProcess, options.systemctl, "start", DockerCommands::launchTimeout);
    // A default stop token never asks to stop, so only quitTimeout is passed along to bound this
    // request.
    deps.fallbackQuit = [stop = userServiceCommand(options.runProcess, options.systemctl, "stop",
                                                   DockerCommands::quitTimeout)] { stop({}); };
    deps.runningExecutablePaths = std::move(options.runningExecutablePaths);
    deps.environment = std::move(options.environment);
    return deps;
}

DockerCleanupDependencies::Resolver
DockerCleanupDependencies::dockerResolver(std::function<std::optional<FileURL>(const QString&)> lookUp,
                                          std::vector<FileURL> fixedLocations)
{
    // The look-up's answer is returned as it stands; the executable test below covers only the
    // fixed locations, so a look-up handed in here has to apply that test itself. An empty look-up
    // goes straight to those locations.
    return [lookUp = std::move(lookUp), fixed = std::move(fixedLocations)]() -> std::optional<FileURL> {
        if (lookUp)
            if (std::optional<FileURL> found = lookUp(QStringLiteral("docker")))
                return found;
        // These places run docker's prunes too, so they must pass the same test as the PATH's.
        for (const FileURL& location : fixed)
            if (LoginShellPathResolver::isTrustedExecutable(location))
                return location;
        // dockerRun turns this empty answer into DockerCleanupError::cliNotFound.
        return std::nullopt;
    };
}
