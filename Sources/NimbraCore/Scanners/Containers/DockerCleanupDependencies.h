#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Containers/DockerCommands.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

// Every effect of the container cleanup driver: running docker, starting and quitting the desktop
// application, the process table, the environment DOCKER_HOST is judged in, and the timing of its
// two waits. All functions may be called from several threads at once.
struct DockerCleanupDependencies {
    // Runs docker with exactly these arguments and ends it (its process group) after the timeout or
    // once stop is requested. Returns the output whatever the exit status; throws
    // DockerCleanupError::cliNotFound when there is no docker, ProcessRunnerError when it cannot
    // start or runs too long, CancellationError once stop is requested.
    using Run = std::function<ProcessOutput(const QStringList& arguments, std::chrono::duration<double> timeout,
                                            std::stop_token stop)>;
    // Finds the docker executable; none when there is none.
    using Resolver = std::function<std::optional<FileURL>()>;

    Run run;
    // Starts the desktop application. Never fails; returns when the request was made or given up.
    std::function<void(std::stop_token)> launchDocker;
    // Asks the desktop application to quit, when no quit handler was given or nothing accepted the
    // handler's request. Never fails.
    std::function<void()> fallbackQuit;
    std::function<QSet<QString>()> runningExecutablePaths;
    ProcessEnvironment environment;
    // How long to wait for a desktop application the driver started to answer.
    std::chrono::duration<double> readyTimeout{90.0};
    // How long to wait for its back end to exit after a quit request.
    std::chrono::duration<double> exitTimeout{30.0};
    // The pause between two checks of both waits.
    std::chrono::duration<double> pollInterval{1.0};
    // The image of the trim container; it must be pinned by digest (DockerCommands::pinnedDigest),
    // or nothing is trimmed.
    QString trimImage = QString::fromLatin1(DockerCommands::trimImage);

    // Where docker is taken from when the login shell's PATH holds no trusted one, in this order.
    static constexpr std::array<const char*, 4> fallbackLocations = {
        "/Applications/Docker.app/Contents/Resources/bin/docker",
        "/opt/homebrew/bin/docker",
        "/usr/local/bin/docker",
        "/usr/bin/docker",
    };
    // Removed from every docker child's environment: each one picks a daemon on its own, and the
    // "--context" argument must be the only choice.
    static constexpr std::array<const char*, 2> removedVariables = {"DOCKER_CONTEXT", "DOCKER_HOST"};
    // The desktop application's user service, started and stopped through systemctl --user.
    static constexpr const char* desktopService = "docker-desktop";

    struct LiveOptions {
        Resolver resolveDocker;
        ProcessRunFunction runProcess;
        // Captured once, when the dependencies are made.
        ProcessEnvironment environment;
        FileURL systemctl;
        std::function<QSet<QString>()> runningExecutablePaths;

        // The shared login-shell resolver with the fixed locations, the real process runner, this
        // program's environment, /usr/bin/systemctl and the system's process table.
        [[nodiscard]] static LiveOptions standard();
    };

    [[nodiscard]] static DockerCleanupDependencies live();
    [[nodiscard]] static DockerCleanupDependencies live(LiveOptions options);

    // The first trusted executable named docker that `lookUp` finds along the login PATH, else the
    // first of `fixedLocations` that passes the same trusted-executable test.
    [[nodiscard]] static Resolver dockerResolver(std::function<std::optional<FileURL>(const QString&)> lookUp,
                                                 std::vector<FileURL> fixedLocations);
};
