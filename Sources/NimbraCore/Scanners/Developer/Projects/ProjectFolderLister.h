#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Scanners/Developer/Projects/DiscoveredArtifact.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One folder of the project walk, listed on its own: the artifacts the project rules find in it and
// the subfolders the walk goes on to, each with what it inherits from the folders above it. Pure
// apart from reading the folder, so folders may be listed on any thread, in any order, ahead of
// the walk (FolderPrefetch). One lister serves one walk.
//
// A subfolder is opened relative to its parent's open descriptor, without following a link, as
// long as the walk holds fewer than a bounded number of parent descriptors; past that bound it is
// opened by its path, still without following a final link.
class ProjectFolderLister {
public:
    struct Folder {
        FileURL url;
        std::shared_ptr<const OwnedDescriptor> parent; // the open parent folder, or none: open by url
        std::string name;                              // the entry name within parent
        int depth = 0;                                 // a scan root is level 0
        bool insideProject = false;
        bool insideGodot = false;
        std::optional<FileURL> pythonProjectRoot;
        FileKey identity; // (device, inode) when it was found
    };

    struct Listing {
        int error = 0;           // errno of the failed open or read: nothing below is set
        bool stopped = false;    // cut short by the stop flag: incomplete, not to be used
        bool flutterSdk = false; // a checkout of the Flutter SDK: not walked, not counted
        std::vector<DiscoveredArtifact> artifacts; // in rule order
        // The folders the walk enters next, in descending name order: the last one is walked first.
        std::vector<Folder> subfolders;
    };

    // A scan root, as found by lstat.
    [[nodiscard]] static Folder root(const FileURL& url, const struct stat& st);

    // Never follows a link. Polls stop before every subfolder it examines.
    [[nodiscard]] Listing list(const Folder& folder, const std::atomic<bool>& stop) const;

private:
    [[nodiscard]] std::shared_ptr<const OwnedDescriptor> shared(OwnedDescriptor& dir) const;

    std::shared_ptr<std::atomic<int>> heldDescriptors_ = std::make_shared<std::atomic<int>>(0);
};
