#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QStringList>

#include <array>
#include <optional>

// Folders that belong to the operating system itself, defined once for this platform.
namespace SystemLocations {

// Top-level system folders refused in every context, after the folders every platform shares.
inline constexpr std::array<const char*, 15> platformSystemPrefixes = {
    "/proc", "/sys", "/run", "/boot", "/efi", "/lib", "/lib32", "/lib64", "/libx32",
    "/opt", "/srv", "/root", "/snap", "/nix", "/lost+found",
};

// The system temporary folder, relative to the system root.
inline constexpr const char* temporaryFolder = "tmp";


// /etc belongs to the system: an application's own item there is an entry named after it directly
// in /etc, or directly in one of the folders that many packages share (/etc/xdg/autostart,
// /etc/systemd/system, /etc/default ...). For the lower-cased components of a path below /etc, the
// number of components that make up the item the path belongs to; none when the path is a shared
// folder itself, a hidden entry or one of the base system's own files (passwd, fstab, ssh ...).
[[nodiscard]] std::optional<qsizetype> etcItemLength(const QStringList& lowerComponents);

} // namespace SystemLocations
