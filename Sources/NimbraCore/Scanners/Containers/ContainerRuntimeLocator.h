#pragma once

#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// Finds, without running any tool, the disk image of every local container runtime, and the
// native Docker Engine by its socket. For Colima a link at the final component never
// counts: an image must be a regular file and an instance folder a real folder by lstat. Stateless;
// every operation only reads the file system, never fails (whatever cannot be read is absent) and
// may run on any thread.
class ContainerRuntimeLocator {
public:
    struct LocatedDisk {
        ContainerRuntimeKind kind;
        FileURL diskURL;
        friend bool operator==(const LocatedDisk&, const LocatedDisk&) = default;
    };
    struct ProfileDisk {
        QString profile;
        FileURL diskURL;
        friend bool operator==(const ProfileDisk&, const ProfileDisk&) = default;
    };

    // Below the system root: the native engine's socket (lstat must report a socket) and the folder
    // that holds its images, containers, volumes and build cache.
    static constexpr std::array<const char*, 2> dockerEngineSocketPaths = {"var/run/docker.sock", "run/docker.sock"};
    static constexpr const char* dockerEngineDataRoot = "var/lib/docker";

    // The desktop application's image first, then one entry per Colima profile,
    // then, when a system root is given, the native engine.
    [[nodiscard]] static std::vector<LocatedDisk> locateAll(const FileURL& home,
                                                            const std::optional<FileURL>& systemRoot = std::nullopt);
    // Profiles with a disk image: "default" first, then by plain code-point order.
    [[nodiscard]] static std::vector<ProfileDisk> locateColimaProfiles(const FileURL& home);
    [[nodiscard]] static std::optional<FileURL> locateColimaDisk(const QString& profile, const FileURL& home);
    // The engine's data root when its socket exists below the system root.
    [[nodiscard]] static std::optional<FileURL> locateDockerEngine(const FileURL& systemRoot);
    // The native engine is found only when a system root is given.
    [[nodiscard]] static std::optional<FileURL> diskImageURL(const ContainerRuntimeKind& kind, const FileURL& home,
                                                             const std::optional<FileURL>& systemRoot = std::nullopt);

    // Whether a text may serve as an instance or context name: 1 to 64 ASCII letters, digits, "_"
    // and "-", beginning with a letter or digit, without "--".
    [[nodiscard]] static bool isValidContextName(const QString& name);
    [[nodiscard]] static bool isRegularNonSymlinkFile(const FileURL& url);
};
