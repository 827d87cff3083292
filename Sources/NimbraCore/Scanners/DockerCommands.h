#pragma once

#include "NimbraCore/Infrastructure/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>

// Every docker command line of the container cleanup, the time limit of each, and the names the
// cleanup relies on. Each list starts with "--context" and the context: the one given, or the
// desktop application's for the trim commands. A list goes to the tool as separate arguments, never
// through a shell. The builders do not check a context name; callers validate it first
// (ContainerRuntimeLocator::isValidContextName). Pure; any thread.
namespace DockerCommands {

inline constexpr const char* dockerDesktopContext = "desktop-linux";
// The image of the trim container.
inline constexpr const char* alpineImage = "alpine:latest";
// Executable names of the desktop application's back end, compared with the last component of the
// running executables.
inline constexpr std::array<const char*, 2> backendProcessNames = {"com.docker.backend", "com.docker.virtualization"};

inline constexpr std::chrono::seconds infoTimeout{15};
inline constexpr std::chrono::seconds volumeListTimeout{30};
inline constexpr std::chrono::seconds pruneTimeout{600};
inline constexpr std::chrono::seconds diskUsageTimeout{60};
inline constexpr std::chrono::seconds imageInspectTimeout{30};
inline constexpr std::chrono::seconds pullTimeout{300};
inline constexpr std::chrono::seconds fstrimTimeout{300};
inline constexpr std::chrono::seconds removalTimeout{30};
inline constexpr std::chrono::seconds launchTimeout{20};
inline constexpr std::chrono::seconds quitTimeout{15};

[[nodiscard]] QStringList contextArguments(const QString& context);
// "info" printing only the server version: a non-empty answer means the daemon is there.
[[nodiscard]] QStringList infoArguments(const QString& context);
[[nodiscard]] QStringList volumeListArguments(const QString& context);
// Unused images, stopped containers, networks and build cache; never volumes.
[[nodiscard]] QStringList systemPruneArguments(const QString& context);
[[nodiscard]] QStringList builderPruneArguments(const QString& context);
// The daemon's disk usage, one JSON object per line (see DockerDiskUsage).
[[nodiscard]] QStringList diskUsageArguments(const QString& context);
[[nodiscard]] QStringList imageInspectArguments();
[[nodiscard]] QStringList pullArguments();
// A privileged, self-removing container that enters the virtual machine's first process and trims
// every mounted file system. It never pulls the image itself.
[[nodiscard]] QStringList fstrimArguments(const QString& containerName);
[[nodiscard]] QStringList removeContainerArguments(const QString& containerName);
[[nodiscard]] QStringList removeImageArguments();

// "nimbra-fstrim-" and a new random UUID in lower case: a different name at every call.
[[nodiscard]] QString makeFstrimContainerName();
// Whether DOCKER_HOST is set to a non-empty value, so that docker would talk to another daemon.
[[nodiscard]] bool isHostOverridden(const ProcessEnvironment& environment);

} // namespace DockerCommands
