/*
 * Tells whether a file already falls under another cleaner's category, and whether it would be
 * ticked there. Most of the answer belongs to the file's parent folder and is remembered per
 * folder; behind it, each folder asked as a project root has its own remembered record. Both maps
 * are guarded by mutex_, which is released while the disk is read, so two threads may work out the
 * same answer, each storing it afterwards.
 */
#include "NimbraCore/Scanners/Personal/OfferedElsewhere.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"

#include <QSet>

#include <sys/stat.h>

#include <algorithm>

namespace {

// Compares text only, without resolving links. The slash test keeps "/u/Downloads2" from counting
// as below "/u/Downloads". The folder must come without a trailing slash: "/a/" would not match
// "/a/b".
bool isAtOrBelowPath(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == '/');
}

// Whether a file that marks a project lies in the folder, as the project rules name them.
bool marksProject(const std::string& folder)
{
    const QSet<QString>& markers = ProjectArtifactRules::projectMarkers();
    return std::any_of(markers.begin(), markers.end(), [&](const QString& marker) {
        struct stat st {};
        // Because lstat does not follow links, a marker that is a dangling link still counts, as
        // does an entry of any type. A failed lstat counts as absent.
        return ::lstat((folder + '/' + marker.toStdString()).c_str(), &st) == 0;
    });
}

} // namespace

OfferedElsewhere::OfferedElsewhere(const FileURL& home, QDateTime now) : home_(home.native()), now_(std::move(now))
{
    const PlatformLocations places = BasePlaceRule::livePlaces(home);
    downloads_ = places.userFolder(PlatformLocations::UserFolder::downloads);
    caches_ = places.cacheHome().native();
    trash_ = places.trashFolder().native();
}

OfferedElsewhere::Offer OfferedElsewhere::of(const FileURL& url, const std::optional<QDateTime>& modifiedAt) const
{
    const std::string& path = url.native();
    const std::size_t slash = path.rfind('/');
    // "/u/p/a.o" gives "/u/p"; a path directly below the root gives "/".
    const Folder folder = folderOf(slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash));
    // The order of these tests decides where several apply: an installer inside an artifact folder
    // in Downloads is reported as a project artifact, with the artifact's tick.
    if (folder.inArtifact)
        return {Category::projectArtifacts, *folder.inArtifact};
    if (downloads_ && isAtOrBelowPath(path, downloads_->native()) && OldInstallerCleaner::offersPlace(url, *downloads_))
        return {Category::oldInstallers, OldInstallerCleaner::ticksByAge(url, modifiedAt, now_)};
    if (folder.inCaches)
        return {Category::appCaches, true};
    if (folder.inTrash)
        return {Category::trash, false};
    return {};
}

QString OfferedElsewhere::title(Category category)
{
    switch (category) {
    case Category::projectArtifacts:
        return QStringLiteral("Project Artifacts");
    case Category::oldInstallers:
        return QStringLiteral("Old Installers");
    case Category::appCaches:
        return QStringLiteral("App Caches");
    case Category::trash:
        return QStringLiteral("Trash");
    case Category::none:
        break;
    }
    return {};
}

OfferedElsewhere::Folder OfferedElsewhere::folderOf(const std::string& folder) const
{
    {
        const std::lock_guard lock(mutex_);
        if (const auto known = folders_.find(folder); known != folders_.end())
            return known->second;
    }
    const Folder answer{inArtifact(folder), isAtOrBelowPath(folder, caches_), isAtOrBelowPath(folder, trash_)};
    // The lock is taken anew for storing. If another thread stored this folder meanwhile, emplace
    // leaves that entry in place.
    const std::lock_guard lock(mutex_);
    folders_.emplace(folder, answer);
    return answer;
}

// Every folder above this one, up to the home or the file system's root, is asked as a project
// root: the folder lies in an artifact when it is one of that root's or lies below one.
std::optional<bool> OfferedElsewhere::inArtifact(const std::string& folder) const
{
    std::optional<bool> ticked;
    std::string root = folder;
    std::string next;
    // With home "/u" and folder "/u/p/build/obj", the roots asked are "/u/p/build" with next
    // "obj", then "/u/p" with next "build"; the home itself is not asked. Outside the home, the
    // climb ends at a top-level folder.
    while (root != home_) {
        const std::size_t slash = root.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        next = root.substr(slash + 1);
        root.resize(slash);
        if (root == home_)
            break;
        for (const auto& [artifact, selected] : artifactsOf(root, next)) {
            // Stays empty when no artifact holds the folder. With nested artifacts, one ticked by
            // default is enough to make the answer true.
            if (isAtOrBelowPath(folder, artifact))
                ticked = ticked.value_or(false) || selected;
        }
    }
    return ticked;
}

OfferedElsewhere::Artifacts OfferedElsewhere::artifactsOf(const std::string& folder, const std::string& next) const
{
    std::optional<bool> hasMarker;
    {
        const std::lock_guard lock(mutex_);
        const auto known = roots_.find(folder);
        if (known != roots_.end()) {
            // An unlisted record is not final, since it was made for another next: a folder
            // without a marker first asked on the way to "src" must still be listed when the way
            // down passes a virtual environment's name. Only its marker result is reused.
            if (known->second.listed)
                return known->second.artifacts;
            hasMarker = known->second.hasMarker;
        }
    }
    ProjectRoot answer;
    answer.hasMarker = hasMarker ? *hasMarker : marksProject(folder);
    // A folder is listed only where the rules may find something in it: it marks a project, or
    // the way down passes a virtual environment's name.
    if (answer.hasMarker || ProjectArtifactRules::isPythonVenvName(FolderNames::decoded(next))) {
        std::vector<std::string> raw;
        QSet<QString> children;
        if (FolderNames::listSorted(FileURL::fromNative(folder), raw) == 0) {
            for (const std::string& name : raw)
                children.insert(FolderNames::decoded(name));
        }
        for (const DiscoveredArtifact& artifact : ProjectArtifactRules::artifacts(FileURL::fromNative(folder), children))
            answer.artifacts.emplace_back(artifact.url.native(), artifact.selectedByDefault);
        // Set even when the listing failed, so the folder is not read again; the rules then saw no
        // children.
        answer.listed = true;
    }
    const std::lock_guard lock(mutex_);
    // Assigned rather than emplaced, so that a listed record replaces the earlier unlisted one.
    roots_[folder] = answer;
    return answer.artifacts;
}
