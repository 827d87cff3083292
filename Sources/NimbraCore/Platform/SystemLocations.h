#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <array>

// Folders that belong to the operating system itself, defined once for this platform.
namespace SystemLocations {

// Top-level system folders refused in every context, after the folders every platform shares.
inline constexpr std::array<const char*, 15> platformSystemPrefixes = {
    "/proc", "/sys", "/run", "/boot", "/efi", "/lib", "/lib32", "/lib64", "/libx32",
    "/opt", "/srv", "/root", "/snap", "/nix", "/lost+found",
};

// The system temporary folder, relative to the system root.
inline constexpr const char* temporaryFolder = "tmp";

// The user's freedesktop Trash (the folder holding files/ and info/) for this process's
// environment: PlatformLocations::trashFolder.
[[nodiscard]] FileURL userTrashFolder(const FileURL& home);
// The folder that holds the trashed items themselves: userTrashFolder(home)/files.
[[nodiscard]] FileURL userTrashFiles(const FileURL& home);

} // namespace SystemLocations
