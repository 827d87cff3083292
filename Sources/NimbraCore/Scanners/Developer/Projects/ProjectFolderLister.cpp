#include "NimbraCore/Scanners/Developer/Projects/ProjectFolderLister.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace {

using Folder = ProjectFolderLister::Folder;
using ProjectListing = ProjectFolderLister::Listing;

// Parent descriptors one walk keeps open for its subfolders; well below the usual limit of 1024
// open files, since several walks and measurements may run at once.
constexpr int maxHeldDescriptors = 128;

OwnedDescriptor open(const Folder& folder)
{
    if (folder.parent)
        return OwnedDescriptor(::openat(folder.parent->get(), folder.name.c_str(), noFollowFolderFlags));
    return OwnedDescriptor(::open(folder.url.c_str(), noFollowFolderFlags));
}

// Artifact folders directly in this folder, and a project's platform folders, are not walked.
QSet<QString> namesNotToDescend(const FileURL& folder, const std::vector<DiscoveredArtifact>& found, bool isProject)
{
    QSet<QString> names;
    // Most folders hold no artifact: their key, which costs far more than their listing, is not made.
    const QString folderKey = found.empty() ? QString() : SafetyBlocklistRules::canonicalPathKey(folder);
    for (const DiscoveredArtifact& artifact : found) {
        if (SafetyBlocklistRules::canonicalPathKey(artifact.url.deletingLastComponent()) == folderKey)
            names.insert(artifact.url.lastComponent().toLower());
    }
    if (isProject)
        names.unite(QSet<QString>{QStringLiteral("android"), QStringLiteral("ios"), QStringLiteral("macos")});
    return names;
}

// What a subfolder of `folder` inherits, with its name and depth still to be set.
Folder childTemplate(const Folder& folder, const QSet<QString>& children, bool isProject, bool isPython)
{
    Folder child;
    child.depth = folder.depth + 1;
    child.insideProject = folder.insideProject || isProject;
    child.insideGodot = folder.insideGodot || children.contains(QStringLiteral("project.godot"));
    child.pythonProjectRoot = folder.pythonProjectRoot;
    if (isPython)
        child.pythonProjectRoot = folder.url;
    else if (isProject)
        child.pythonProjectRoot.reset();
    return child;
}

} // namespace

Folder ProjectFolderLister::root(const FileURL& url, const struct stat& st)
{
    Folder folder;
    folder.url = url;
    folder.identity = FileKey::of(st);
    return folder;
}

ProjectListing ProjectFolderLister::list(const Folder& folder, const std::atomic<bool>& stop) const
{
    ProjectListing listing;
    OwnedDescriptor dir = open(folder);
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    listing.error = dir ? FolderNames::listSorted(dir.get(), names, &types) : errno;
    if (listing.error != 0) {
        // A Flutter SDK checkout is passed over even when it cannot be listed.
        listing.flutterSdk = ProjectArtifactRules::isFlutterSDKRoot(folder.url);
        return listing;
    }
    QSet<QString> children;
    std::vector<QString> decodedNames;
    decodedNames.reserve(names.size());
    for (const std::string& raw : names)
        children.insert(decodedNames.emplace_back(FolderNames::decoded(raw)));
    // Only a folder holding "bin" and "packages" can be an SDK checkout: spare the other folders
    // the two lookups by path.
    if (children.contains(QStringLiteral("bin")) && children.contains(QStringLiteral("packages"))
        && ProjectArtifactRules::isFlutterSDKRoot(folder.url)) {
        listing.flutterSdk = true;
        return listing;
    }

    listing.artifacts = ProjectArtifactRules::artifacts(folder.url, children);
    const bool isProject = ProjectArtifactRules::isProjectRoot(children);
    const bool isPython = ProjectArtifactRules::isPythonProject(children);
    if (!isPython && folder.pythonProjectRoot) {
        if (auto nested = ProjectArtifactRules::nestedPythonArtifact(folder.url, children, *folder.pythonProjectRoot))
            listing.artifacts.push_back(std::move(*nested));
    }
    if (folder.depth > ProjectArtifactRules::maxDepth - 1)
        return listing;

    const QSet<QString> skipped = namesNotToDescend(folder.url, listing.artifacts, isProject);
    const Folder child = childTemplate(folder, children, isProject, isPython);
    const int dirFd = dir.get(); // stays open with `parent` once that shares it
    std::shared_ptr<const OwnedDescriptor> parent;
    bool shareTried = false;
    for (size_t i = names.size(); i-- > 0;) {
        const QString& name = decodedNames[i];
        if (skipped.contains(name.toLower())
            || !ProjectArtifactRules::shouldDescend(name, child.insideProject, child.insideGodot))
            continue;
        if (stop.load(std::memory_order_relaxed)) {
            listing.stopped = true;
            return listing;
        }
        // Most entries are files the listing already names as such: only possible folders are examined.
        if (types[i] != DT_DIR && types[i] != DT_UNKNOWN)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (!std::exchange(shareTried, true))
            parent = shared(dir);
        Folder& sub = listing.subfolders.emplace_back(child);
        sub.url = folder.url.appendingNative(names[i]);
        sub.parent = parent;
        sub.name = names[i];
        sub.identity = FileKey::of(st);
    }
    return listing;
}

// The folder's descriptor, kept open for its subfolders while the walk holds fewer than the bound;
// otherwise none, and dir stays with the caller.
std::shared_ptr<const OwnedDescriptor> ProjectFolderLister::shared(OwnedDescriptor& dir) const
{
    if (heldDescriptors_->fetch_add(1) >= maxHeldDescriptors) {
        heldDescriptors_->fetch_sub(1);
        return nullptr;
    }
    std::shared_ptr<std::atomic<int>> held = heldDescriptors_;
    return std::shared_ptr<const OwnedDescriptor>(new OwnedDescriptor(std::move(dir)), [held](const OwnedDescriptor* owned) {
        delete owned;
        held->fetch_sub(1);
    });
}
