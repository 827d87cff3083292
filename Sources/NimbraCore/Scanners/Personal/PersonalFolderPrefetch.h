#pragma once

#include "NimbraCore/Scanners/Support/FolderPrefetch.h"
#include "NimbraCore/Scanners/Personal/PersonalFolderLister.h"

// How the personal-file walk lists one folder ahead of itself.
struct PersonalFolderListing {
    using Folder = PersonalFolderLister::Subfolder;
    using Listing = PersonalFolderLister::Listing;

    const PersonalFileWalker::Options& options;

    [[nodiscard]] Listing list(const Folder& folder, const std::atomic<bool>& stop) const
    {
        return PersonalFolderLister::list(folder, options, stop);
    }
};

using PersonalFolderPrefetch = FolderPrefetch<PersonalFolderListing>;
