#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"

#include <atomic>
#include <vector>

// One folder of the personal-file walk, listed on its own: what the folder holds, before the walk
// applies the tests that depend on what it has already met (folders and files seen before, the
// installers of the Downloads folder). Pure apart from reading the folder, so folders may be listed
// on any thread, in any order, ahead of the walk.
namespace PersonalFolderLister {

struct Subfolder {
    FileURL url;
    int depth = 0;     // a root is level 0
    FileKey identity;  // (device, inode) when it was found
};

struct Listing {
    int error = 0;        // errno of the failed open or read: nothing else is set
    bool stopped = false; // cut short by the stop flag: incomplete, not to be used
    // Regular files that are not hidden, not cloud placeholders ("*.icloud") and at least the
    // minimum length, in name order; allocatedBytes is st_blocks × 512, which may be 0.
    std::vector<PersonalFileWalker::ListedFile> files;
    // Folders the walk enters: not hidden, not "Mobile Documents", above the deepest level, not a
    // pruned developer or library folder and not a package, in name order.
    std::vector<Subfolder> subfolders;
};

// Never follows a link: the folder itself is opened without following a final link, entries are
// examined without following any. Polls stop before every entry.
[[nodiscard]] Listing list(const Subfolder& folder, const PersonalFileWalker::Options& options,
                           const std::atomic<bool>& stop);

} // namespace PersonalFolderLister
