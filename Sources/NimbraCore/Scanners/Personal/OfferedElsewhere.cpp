#include "NimbraCore/Scanners/Personal/OfferedElsewhere.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"

#include <QSet>

#include <sys/stat.h>

#include <algorithm>

namespace {

bool isAtOrBelowPath(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == '/');
}

// Whether a file that marks a project lies in the folder, as the project rules name them.
bool holdsProjectMarker(const std::string& folder)
{
    const QSet<QString>& markers = ProjectArtifactRules::projectMarkers();
    return std::any_of(markers.begin(), markers.end(), [&](const QString& marker) {
        struct stat st {};
        return ::lstat((folder + '/' + marker.toStdString()).c_str(), &st) == 0;
    });
}

} // namespace

OfferedElsewhere::OfferedElsewhere(const FileURL& home, QDateTime now) : home_(home.native()), now_(std::move(now))
{
    const PlatformLocations places = BasePlaceRule::livePlaces(home);
    downloads_ = places.userFolder(PlatformLocations::UserFolder::downloads);
    cachesKey_ = SafetyBlocklistRules::canonicalPathKey(places.cacheHome());
    trashKey_ = SafetyBlocklistRules::canonicalPathKey(places.trashFolder());
}

OfferedElsewhere::Offer OfferedElsewhere::of(const FileURL& url, const std::optional<QDateTime>& modifiedAt) const
{
    if (const std::optional<bool> ticked = inArtifact(url.native()))
        return {Category::projectArtifacts, *ticked};
    if (downloads_ && OldInstallerCleaner::offersPlace(url, *downloads_))
        return {Category::oldInstallers, OldInstallerCleaner::ticksByAge(url, modifiedAt, now_)};
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    if (SafetyBlocklistRules::isStrictlyBelow(key, cachesKey_))
        return {Category::appCaches, true};
    if (SafetyBlocklistRules::isStrictlyBelow(key, trashKey_))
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

// Every folder above the file, up to the home or the file system's root, is asked as a project
// root: the file lies in an artifact when one of that folder's holds it.
std::optional<bool> OfferedElsewhere::inArtifact(const std::string& path) const
{
    std::optional<bool> ticked;
    std::string folder = path;
    std::string next;
    for (;;) {
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        next = folder.substr(slash + 1);
        folder.resize(slash);
        if (folder == home_)
            break;
        for (const auto& [artifact, selected] : artifactsOf(folder, next)) {
            if (isAtOrBelowPath(path, artifact) && path != artifact)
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
        const auto known = folders_.find(folder);
        if (known != folders_.end()) {
            if (known->second.listed)
                return known->second.artifacts;
            hasMarker = known->second.hasMarker;
        }
    }
    Folder answer;
    answer.hasMarker = hasMarker ? *hasMarker : holdsProjectMarker(folder);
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
        answer.listed = true;
    }
    const std::lock_guard lock(mutex_);
    folders_[folder] = answer;
    return answer.artifacts;
}
