#pragma once

#include "NimbraCore/Platform/OwnedDescriptor.h"
#include "NimbraCore/Infrastructure/ValidatedLocation.h"
#include "NimbraCore/Models/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Opens the folders of an absolute path one by one from "/", never following a symbolic link.
// At most two descriptors are open at once; every way out closes what it does not hand over.
namespace ValidatedPathWalker {

// The outcome of openFolders. On success `folder` is the last folder and `error` is 0. On failure
// `error` is the errno: when "/" could not be opened `folder` is invalid and failedIndex is npos;
// otherwise `folder` is the folder in which component `failedIndex` could not be opened.
struct FolderWalk {
    OwnedDescriptor folder;
    int error = 0;
    std::size_t failedIndex = std::string::npos;
};

// Each component must be a plain name (not empty, ".", ".." or containing "/").
[[nodiscard]] FolderWalk openFolders(const std::vector<std::string>& components, std::size_t count);

// Walks to the parent of the last component and examines the leaf. Throws SafetyViolationError:
// unresolvedPath (no components, a missing or non-folder parent), symlinkRejected (a linked parent,
// or a linked leaf unless allowed), blocklistedSegment "unreadable-root" / "unreadable-component".
// A missing leaf is no error: the location comes back with leafExists() false.
[[nodiscard]] ValidatedLocation walk(const std::vector<std::string>& components, const FileURL& target,
                                     bool allowSymlinkLeaf, std::optional<std::uint32_t> expectedOwnerUID,
                                     bool regularOrDirectoryOnly);

} // namespace ValidatedPathWalker
