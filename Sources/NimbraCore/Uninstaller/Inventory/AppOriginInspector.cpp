#include "NimbraCore/Uninstaller/Inventory/AppOriginInspector.h"

#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QSet>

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

// Every package dpkg's status has a record of, whatever its state; none when the status cannot be
// read to its end. Origins are asked only of packages dpkg has installed.
std::optional<QSet<QString>> packagesInStatus(const FileURL& status)
{
    QSet<QString> names;
    PackageListReader reader(status);
    for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.next()) {
        PackageListReader::forEachLine(run, [&](QByteArrayView line) {
            // dpkg's field names are matched without regard to case.
            if (line.size() > 8 && line[7] == ':' && line.first(7).compare("Package", Qt::CaseInsensitive) == 0)
                names.insert(QString::fromUtf8(line.sliced(8).trimmed()));
        });
    }
    if (reader.error() != 0)
        return std::nullopt;
    return names;
}

} // namespace

struct AppOriginInspector::State {
    std::mutex mutex;
    std::optional<AptArchiveIndex> index;
    std::optional<timespec> listsModified;
    FileStamp status;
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
    const std::lock_guard lock(state_->mutex);
    refreshIndex();
    return state_->index->origin(package, app.version);
}

void AppOriginInspector::prepare() const
{
    const std::lock_guard lock(state_->mutex);
    refreshIndex();
}

void AppOriginInspector::refreshIndex() const
{
    const FileURL lists = PlatformLocations::aptListsFolder(systemRoot_);
    const FileURL statusFile = PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("status");
    // Stamped before reading, so that a change while reading only makes the next question read again.
    const auto modified = folderModifiedAt(lists);
    const FileStamp status = FileStamp::of(statusFile);
    if (!state_->index || !sameTime(modified, state_->listsModified) || status != state_->status) {
        // The lists offer some sixty thousand packages: only the installed ones' versions are kept.
        const auto installed = packagesInStatus(statusFile);
        state_->index = AptArchiveIndex::read(lists, nullptr, installed ? &*installed : nullptr);
        state_->listsModified = modified;
        state_->status = status;
    }
}
