#pragma once

#include "NimbraCore/Scanners/Support/FolderPrefetch.h"
#include "NimbraCore/Scanners/Personal/PersonalFolderLister.h"

// How the personal-file walk lists one folder ahead of itself.
struct PersonalFolderListing {
    using Folder = PersonalFolderLister::Subfolder;
    using Listing = PersonalFolderLister::Listing;

    // A listing holds a record per file: a walk that takes in each folder's files more slowly than
    // its helpers list them keeps this many at most.
    static constexpr std::size_t listingsAhead = 32;

    const PersonalFileWalker::Options& options;

    [[nodiscard]] Listing list(const Folder& folder, const std::atomic<bool>& stop) const
    {
        return PersonalFolderLister::list(folder, options, stop);
    }
};

using PersonalFolderPrefetch = FolderPrefetch<PersonalFolderListing>;
