#pragma once

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedLocation.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Opens the folders of an absolute path one by one from "/", never following a symbolic link
// (without a chain, in one call where the kernel resolves the path refusing every link, falling
// back to the walk one folder at a time where that fails). Without a chain at most two
// descriptors are open at once; every way out closes what it does not hand over.
namespace ValidatedPathWalker {

// The outcome of openFolders. On success `folder` is the last folder and `error` is 0. On failure
// `error` is the errno: when "/" could not be opened `folder` is invalid and failedIndex is npos;
// otherwise `folder` is the folder in which component `failedIndex` could not be opened.
struct FolderWalk {
    OwnedDescriptor folder;
    int borrowed = -1; // instead of `folder`, a folder a chain keeps open
    int error = 0;
    std::size_t failedIndex = std::string::npos;

    [[nodiscard]] int descriptor() const noexcept { return folder ? folder.get() : borrowed; }
};

// Each component must be a plain name (not empty, ".", ".." or containing "/").
[[nodiscard]] FolderWalk openFolders(const std::vector<std::string>& components, std::size_t count);

// The folders of the paths one caller judges in a row, kept open between them, so that a path opens
// only the components it does not share with the path before it. Made for a scan, which judges
// thousands of paths below the same few folders within moments; a removal walks from "/" afresh.
// Each folder was reached from "/" without following a link when it was opened. One descriptor per
// level of the last path; used by one thread at a time.
class FolderChain {
public:
    // As openFolders, through the folders kept from the previous call. The folder reached is
    // `borrowed`: the chain's own, valid until the chain is used again or goes away.
    [[nodiscard]] FolderWalk open(const std::vector<std::string>& components, std::size_t count);

private:
    std::vector<std::string> names_;
    std::vector<OwnedDescriptor> folders_; // folders_[0] is "/"; folders_[i + 1] is names_[i] in folders_[i]
};

// Walks to the parent of the last component and examines the leaf. Throws SafetyViolationError:
// unresolvedPath (no components, a missing or non-folder parent), symlinkRejected (a linked parent,
// or a linked leaf unless allowed), blocklistedSegment "unreadable-root" / "unreadable-component".
// A missing leaf is no error: the location comes back with leafExists() false. With a chain, the
// parent folders come through it, and the location borrows the chain's descriptor of the parent:
// it must be let go before the chain is used again.
[[nodiscard]] ValidatedLocation walk(const std::vector<std::string>& components, const FileURL& target,
                                     bool allowSymlinkLeaf, std::optional<std::uint32_t> expectedOwnerUID,
                                     bool regularOrDirectoryOnly, FolderChain* chain = nullptr);

} // namespace ValidatedPathWalker
