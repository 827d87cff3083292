#include "NimbraCore/Uninstaller/Inventory/AppOriginInspector.h"

#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppRecord.h"

#include <mutex>
#include <sys/stat.h>

namespace {

// apt replaces its lists by renaming, which changes the folder's modification time.
std::optional<timespec> folderModifiedAt(const FileURL& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtim;
}

bool sameTime(const std::optional<timespec>& a, const std::optional<timespec>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

} // namespace

struct AppOriginInspector::State {
    std::mutex mutex;
    std::optional<AptArchiveIndex> index;
    std::optional<timespec> listsModified;
};

AppOriginInspector::AppOriginInspector(PlatformLocations locations, FileURL systemRoot)
    : locations_(std::move(locations)), systemRoot_(std::move(systemRoot)), state_(std::make_unique<State>())
{
}

AppOriginInspector::~AppOriginInspector() = default;

std::optional<QString> AppOriginInspector::origin(const InstalledAppRecord& app) const
{
    const AppInstallOwner& owner = app.owner;
    switch (owner.kind) {
    case AppInstallOwner::Kind::flatpak: {
        const FileURL root = owner.needsAdministrator ? PlatformLocations::systemFlatpakInstallation(systemRoot_)
                                                      : locations_.userFlatpakInstallation();
        return FlatpakInstallation(root, owner.needsAdministrator).origin(owner.name);
    }
    case AppInstallOwner::Kind::snap: return SnapInstallation(systemRoot_).origin(owner.name);
    case AppInstallOwner::Kind::userInstall: return std::nullopt;
    case AppInstallOwner::Kind::debianPackage: break;
    }
    const QString package = owner.name.section(QLatin1Char(':'), 0, 0);
    const FileURL lists = PlatformLocations::aptListsFolder(systemRoot_);
    const std::lock_guard lock(state_->mutex);
    const auto modified = folderModifiedAt(lists);
    if (!state_->index || !sameTime(modified, state_->listsModified)) {
        state_->index = AptArchiveIndex::read(lists);
        state_->listsModified = modified;
    }
    return state_->index->origin(package, app.version);
}

AppOriginInspector::Inspect AppOriginInspector::live(const PlatformLocations& locations, const FileURL& systemRoot)
{
    const auto inspector = std::make_shared<AppOriginInspector>(locations, systemRoot);
    return [inspector](const InstalledAppRecord& app) { return inspector->origin(app); };
}
