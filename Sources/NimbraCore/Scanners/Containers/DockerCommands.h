#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

// Every docker command line of the container cleanup, the time limit of each, and the names the
// cleanup relies on. Each list starts with "--context" and the context: the one given, or the
// desktop application's for the trim commands. A list goes to the tool as separate arguments, never
// through a shell. The builders do not check a context name; callers validate it first
// (ContainerRuntimeLocator::isValidContextName). Pure; any thread.
namespace DockerCommands {

inline constexpr const char* dockerDesktopContext = "desktop-linux";
// The image of the trim container, pinned by digest: it runs privileged in the virtual machine's
// first process, so only this content may run, whatever a tag names locally or at the registry.
// The preference "nimbra.dockerTrimImage" may name another image, also pinned by digest.
inline constexpr const char* trimImage =
    "alpine:3.21.3@sha256:a8560b36e8b8210634f77d9f7f9efd7ffa463e380b75e2e74aff4511df3ef88c";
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
// The local image's repository digests, printed as a JSON list ("["alpine@sha256:..."]").
[[nodiscard]] QStringList imageInspectArguments(const QString& image);
[[nodiscard]] QStringList pullArguments(const QString& image);
// A privileged, self-removing container that enters the virtual machine's first process and trims
// every mounted file system. It never pulls the image itself.
[[nodiscard]] QStringList fstrimArguments(const QString& containerName, const QString& image);
[[nodiscard]] QStringList removeContainerArguments(const QString& containerName);
[[nodiscard]] QStringList removeImageArguments(const QString& image);

// The digest of an image reference pinned by one ("[registry/]name[:tag]@sha256:<64 hex digits>",
// beginning with a letter or digit), as "sha256:<hex>"; none for any other reference.
[[nodiscard]] std::optional<QString> pinnedDigest(const QString& image);
// Whether the output of imageInspectArguments lists the digest among the image's repository digests.
[[nodiscard]] bool repositoryDigestsHold(const QString& inspectOutput, const QString& digest);

// "nimbra-fstrim-" and a new random UUID in lower case: a different name at every call.
[[nodiscard]] QString makeFstrimContainerName();
// Whether DOCKER_HOST is set to a non-empty value, so that docker would talk to another daemon.
[[nodiscard]] bool isHostOverridden(const ProcessEnvironment& environment);

} // namespace DockerCommands
