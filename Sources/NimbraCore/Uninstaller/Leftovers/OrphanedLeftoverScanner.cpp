#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Safety/ScanRefusals.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Packages/AptArchiveIndex.h"
#include "NimbraCore/Platform/Packages/AptCachedArchiveReader.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/KnownAppComponentRules.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverRules.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// The names in a folder; none when it is missing (silently) or unreadable (with a warning).
std::optional<QStringList> listLeftoverNames(const FileURL& folder, QStringList& warnings)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno != ENOENT && errno != ENOTDIR)
            warnings.append(UnreadableText::cannotRead(folder, errno));
        return std::nullopt;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return names;
}

QString packageWithoutArchitecture(const QString& package)
{
    return package.section(u':', 0, 0);
}

// What ties an entry to a gone application, as the scan found it.
struct OrphanEvidence {
    bool configFile = false;        // a configuration file of a package removed without purging
    bool removedPackage = false;    // filed under a package the records show removed
    std::optional<QDate> removedOn; // the day the package history (or Korvane's note) gives for that removal
    bool uninstalledApp = false;    // filed under an application Korvane uninstalled, by its note
};

// `held`: what the item holds, as the judge of offered items says it; it comes first.
AppLeftoverItem orphanItem(const FileURL& url, const QString& label, std::int64_t bytes, std::optional<QString> package,
                           const OrphanEvidence& evidence, const std::optional<QString>& held)
{
    const LeftoverMatchKind kind = evidence.configFile       ? LeftoverMatchKind::pkgReceipt
                                 : evidence.removedPackage ? LeftoverMatchKind::removedPackage
                                 : evidence.uninstalledApp ? LeftoverMatchKind::uninstalledApp
                                                           : LeftoverMatchKind::orphanedBundleID;
    const char* note = evidence.configFile       ? OrphanedLeftoverScanner::configNote
                     : evidence.removedPackage ? OrphanedLeftoverScanner::orphanNote
                     : evidence.uninstalledApp ? OrphanedLeftoverScanner::uninstalledNote
                                               : OrphanedLeftoverScanner::unrecordedNote;
    const QString why = QString::fromLatin1(note);
    AppLeftoverItem item(QUuid::createUuid(), url, url.lastComponent(), label, bytes, kind, std::nullopt, SafetyLevel::caution,
                         false, false, evidence.configFile, std::move(package), held ? *held + QLatin1Char('\n') + why : why);
    item.removedOn = evidence.removedOn;
    return item;
}

} // namespace

// One scan's working state.
struct OrphanedLeftoverScanner::Pass {
    const std::vector<InstalledAppRecord>& installed;
    const RunningAppsSnapshot& running;
    QSet<QString> runningPaths;
    QSet<QString> knownIDs;
    std::vector<FileURL> openFiles;
    QStringList warnings;
    QSet<QString> seen;
    std::map<QString, std::vector<AppLeftoverItem>> groups;
    std::optional<QString> pendingPackage; // set while a removed package's items are filed
    RunningAppsSnapshot runningNow;        // the applications passed in, every executable running now
    QHash<QString, QString> removedNames;  // a name that still identifies folders of a removed package, to its group
    std::map<QString, QString> groupNames;   // the name of a group that is not derived from its id
    ValidatedPathWalker::FolderChain folders;  // the guard's folders, shared by the entries judged in a row
    std::stop_token stop;
    std::shared_ptr<const InstalledOwnerTable> owners; // none: only the records and knownIDs answer
    DpkgHistory::Removals removals;                    // every package the records show removed, by name
    QHash<QString, QString> recordedSynopses;          // of packages removed without purging, by name
    std::optional<AptCachedArchiveReader> archives;    // apt's cache, once a removed package is looked up in it
    QHash<QString, FileURL> archiveOf;                 // the cached archive of a removed package, by name
    QHash<QString, QStringList> archivePaths;          // the files that archive installs
    QHash<QString, QString> uninstalledNames;          // a name of an application Korvane uninstalled, to its group
    QHash<QString, QDate> uninstalledDays;             // the day of each such group's uninstall
    PreselectionEvidence evidence;                     // what the judge hears besides what it reads

    [[nodiscard]] bool stopped() const { return stop.stop_requested(); }
};

OrphanedLeftoverScanner::OrphanedLeftoverScanner(Collaborators collaborators) : c_(std::move(collaborators)) {}

OrphanedLeftoverScanner::Collaborators OrphanedLeftoverScanner::live(const FileURL& home)
{
    const FileURL root = FileURL::fromNative("/");
    const PlatformLocations locations = BasePlaceRule::livePlaces(home);
    return {locations,
            root,
            QStringLiteral("com.korvane.app"),
            true,
            [locations, root] { return presentIDs(locations, root); },
            std::make_shared<PkgReceiptInspector>(root),
            [] { return OpenFileTable().openFiles(); },
            [] { return RunningProcessInspector::captureExecutablePaths(); },
            [locations, root] {
                QStringList ignored; // the inventory reports the same records' problems
                return std::make_shared<const InstalledOwnerTable>(InstalledOwnerTable::read(locations, root, ignored));
            },
            [root](QStringList& warnings) { return DpkgHistory(root).removals(warnings); },
            ProcessRunner::live(),
            ProcessRunner::liveStream(),
            [locations] { return UninstalledAppLog(UninstalledAppLog::liveFile(locations)).read(); },
            PreselectionEvidenceSources::live(root)};
}

QSet<QString> OrphanedLeftoverScanner::presentIDs(const PlatformLocations& locations, const FileURL& systemRoot)
{
    QSet<QString> ids;
    QStringList ignored;
    for (const FoundDesktopEntry& entry : InstalledAppScanner(locations, systemRoot, {}, QString()).collectEntries(ignored))
        ids.insert(entry.id.toLower());
    for (const FileURL& installation : {locations.userFlatpakInstallation(), PlatformLocations::systemFlatpakInstallation(systemRoot)}) {
        for (const QString& name : listLeftoverNames(installation.appending(QStringLiteral("app")), ignored).value_or(QStringList()))
            ids.insert(name.toLower());
    }
    for (const QString& name : listLeftoverNames(PlatformLocations::snapMountFolder(systemRoot), ignored).value_or(QStringList()))
        ids.insert(name.toLower());
    return ids;
}

OrphanedLeftoverScan OrphanedLeftoverScanner::scan(const std::vector<InstalledAppRecord>& installedApps,
                                                   const RunningAppsSnapshot& activeProcesses, std::stop_token stop) const
{
    if (installedApps.empty())
        return {{}, {QString::fromLatin1(emptyListWarning)}};
    if (stop.stop_requested())
        return {};
    Pass pass{installedApps, activeProcesses, activeProcesses.executablePaths, c_.knownIDs ? c_.knownIDs() : QSet<QString>(),
              c_.openFiles ? c_.openFiles() : std::vector<FileURL>(), {}, {}, {}, std::nullopt, {}, {}, {}, {}, stop, nullptr,
              {}, {}, std::nullopt, {}, {}, {}, {}, {}};
    pass.evidence = PreselectionEvidenceSources::gathered(c_.evidence, c_.locations);
    pass.warnings += pass.evidence.unheard;
    if (c_.mergesLiveProcesses && c_.runningExecutables)
        pass.runningPaths.unite(c_.runningExecutables());
    pass.runningNow = {activeProcesses.apps, pass.runningPaths};
    pass.owners = c_.owners ? c_.owners() : nullptr;
    if (pass.owners)
        pass.knownIDs.unite(pass.owners->allNames());
    addRemovedPackageNames(pass);
    addUninstalledAppNames(pass);
    for (LeftoverFolder folder : OrphanedLeftoverRules::scanFolders)
        scanFolder(pass, folder);
    scanHomeFolders(pass);
    scanSnaps(pass);
    scanRemovedPackages(pass);
    scanKnownPlaces(pass);

    nameGroups(pass);

    OrphanedLeftoverScan result{{}, std::move(pass.warnings)};
    for (auto& [id, items] : pass.groups) {
        std::stable_sort(items.begin(), items.end(),
                         [](const AppLeftoverItem& a, const AppLeftoverItem& b) { return a.allocatedBytes > b.allocatedBytes; });
        const auto named = pass.groupNames.find(id);
        result.groups.push_back({id, named != pass.groupNames.end() ? named->second : OrphanedLeftoverRules::derivedDisplayName(id),
                                 std::move(items)});
    }
    std::stable_sort(result.groups.begin(), result.groups.end(),
                     [](const OrphanedAppGroup& a, const OrphanedAppGroup& b) { return a.totalBytes() > b.totalBytes(); });
    return result;
}

void OrphanedLeftoverScanner::scanFolder(Pass& pass, LeftoverFolder folder) const
{
    const FileURL url = leftoverFolderURL(folder, c_.locations);
    const bool plainNames = isBaseFolder(folder);
    if (pass.stopped())
        return;
    // A base folder the safety rules refuse is named, as the cleaners name it; nothing in it is
    // looked at.
    if (liesInRefusedBaseFolder(url, c_.locations)) {
        if (const auto refusal = c_.locations.refusal(url))
            pass.warnings.append(*refusal);
        return;
    }
    for (const QString& name : listLeftoverNames(url, pass.warnings).value_or(QStringList())) {
        if (pass.stopped())
            return;
        // Programs name their folders exactly after themselves: ~/.config/mpv of the package mpv,
        // and KDE programs their settings files: ~/.config/konversationrc of konversation.
        const QString package = plainNames ? groupNaming(pass.removedNames, name.toLower(), folder) : QString();
        const QString uninstalled = plainNames && package.isEmpty() ? groupNaming(pass.uninstalledNames, name.toLower(), folder)
                                                                   : QString();
        if (const auto id = OrphanedLeftoverRules::normalizedBundleID(name)) {
            const QString group = !package.isEmpty() ? package
                                : !uninstalled.isEmpty() ? uninstalled
                                                         : OrphanedLeftoverRules::rootGroupID(*id);
            if (!OrphanedLeftoverRules::isExcludedOrOwned(*id, pass.installed, pass.running, c_.ownBundleID, pass.knownIDs))
                (void)addEntry(pass, url.appending(name), group, rawValue(folder), package);
            continue;
        }
        if (!package.isEmpty() || !uninstalled.isEmpty())
            (void)addEntry(pass, url.appending(name), package.isEmpty() ? uninstalled : package, rawValue(folder), package);
    }
}

QString OrphanedLeftoverScanner::groupNaming(const QHash<QString, QString>& names, const QString& lowerName, LeftoverFolder folder)
{
    if (const QString group = names.value(lowerName); !group.isEmpty())
        return group;
    for (const QString& program : LeftoverMatchingRules::kdeSettingsPrograms(lowerName, folder)) {
        if (const QString group = names.value(program); !group.isEmpty())
            return group;
    }
    return {};
}

// ~/.<name> of a name that still identifies a removed package's folders: a program's own
// dot-folder (~/.claws-mail), also with the version it was made for (~/.sylpheed-2.0), never one
// the desktop shares.
void OrphanedLeftoverScanner::scanHomeFolders(Pass& pass) const
{
    if (pass.removedNames.isEmpty() && pass.uninstalledNames.isEmpty())
        return;
    const auto named = [&pass](const QString& name) { return pass.removedNames.contains(name) || pass.uninstalledNames.contains(name); };
    for (const std::string& entry :
         LeftoverMatchingRules::homeDotEntries(c_.locations.home(), pass.removedNames.keys() + pass.uninstalledNames.keys())) {
        if (pass.stopped())
            return;
        const FileURL folder = c_.locations.home().appendingNative(entry);
        const QString bare = folder.lastComponent().mid(1);
        const QString name = named(bare) ? bare : SafetyBlocklistRules::withoutVersionSuffix(bare);
        if (!named(name) || name.size() < 3 || name.contains(u'/') || name.startsWith(u'.')
            || SafetyBlocklistRules::sharedHomeFolders().contains(QLatin1Char('.') + name))
            continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const QString package = pass.removedNames.value(name);
        (void)addEntry(pass, folder, package.isEmpty() ? pass.uninstalledNames.value(name) : package, QStringLiteral("Home"),
                       package, {name});
    }
}

// An application installed by hand leaves no record but Korvane's own note of its uninstall; a name
// of it that a removed package or anything present answers to stays theirs.
void OrphanedLeftoverScanner::addUninstalledAppNames(Pass& pass) const
{
    if (!c_.uninstalledApps || pass.stopped())
        return;
    for (const UninstalledAppLog::Entry& entry : c_.uninstalledApps()) {
        // Called by its desktop ID, as the card shows it, unless a removed package goes by that name.
        const QString& id = entry.names.front();
        const QString group = pass.removals.contains(id) ? QStringLiteral("uninstalled/") + id : id;
        for (const QString& name : entry.names) {
            if (!pass.removedNames.contains(name) && !isNamePresent(pass, name))
                pass.uninstalledNames.insert(name, group);
        }
        pass.groupNames[group] = entry.displayName;
        pass.uninstalledDays.insert(group, entry.removedOn);
    }
}

// dpkg keeps a record of a removed package only while it has configuration files left; the
// package history remembers the others (most desktop applications have none).
void OrphanedLeftoverScanner::addRemovedPackageNames(Pass& pass) const
{
    DpkgHistory::Removals candidates = c_.removedPackages ? c_.removedPackages(pass.warnings) : DpkgHistory::Removals();
    if (c_.receipts) {
        for (const DpkgPackage& package : c_.receipts->removedWithConfig()) {
            const QString name = packageWithoutArchitecture(package.listName()).toLower();
            DpkgHistory::addRemoval({package.version, package.architecture, {}}, candidates[name]);
            if (!package.synopsis.isEmpty())
                pass.recordedSynopses.insert(name, package.synopsis);
        }
    }
    pass.removals = candidates;
    for (auto it = candidates.begin(); it != candidates.end();) {
        if (isNamePresent(pass, it.key()))
            it = candidates.erase(it);
        else
            ++it;
    }
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it)
        pass.removedNames.insert(it.key(), it.key());
    addLauncherNames(pass, candidates);
}

// A package is often not named like its folders (google-chrome-stable keeps ~/.config/google-chrome):
// its launchers' and programs' names are. dpkg deletes the file list of a package removed without
// configuration files, but apt's cache may still hold the archive, whose md5sums lists its files.
void OrphanedLeftoverScanner::addLauncherNames(Pass& pass, const DpkgHistory::Removals& removed) const
{
    if (!c_.archiveTool || removed.isEmpty() || pass.stopped())
        return;
    const AptCachedArchiveReader& archives = pass.archives.emplace(c_.systemRoot, c_.archiveTool, c_.archiveFiles);
    QStringList packages = removed.keys();
    packages.sort(); // of two packages answering to one name, the first in name order takes it
    for (const QString& package : std::as_const(packages)) {
        if (pass.stopped())
            return;
        const std::optional<FileURL> archive = archives.archiveOf(package, removed.value(package));
        if (!archive)
            continue;
        pass.archiveOf.insert(package, *archive);
        const std::optional<QStringList> paths = archives.filePaths(*archive, pass.stop, pass.warnings);
        pass.archivePaths.insert(package, paths.value_or(QStringList()));
        for (const QString& name : OrphanedLeftoverRules::launcherNames(paths.value_or(QStringList()))) {
            if (!pass.removedNames.contains(name) && LeftoverMatchingRules::isDistinctiveName(name) && !isNamePresent(pass, name))
                pass.removedNames.insert(name, package);
        }
    }
}

bool OrphanedLeftoverScanner::holdsItem(const Pass& pass, const QString& groupID, const FileURL& url)
{
    const auto group = pass.groups.find(groupID);
    return group != pass.groups.end()
        && std::any_of(group->second.begin(), group->second.end(), [&](const AppLeftoverItem& item) { return item.url == url; });
}

bool OrphanedLeftoverScanner::isNamePresent(const Pass& pass, const QString& name) const
{
    if (OrphanedLeftoverRules::isNameOwned(name, pass.installed, pass.knownIDs, pass.runningNow))
        return true;
    if (name.contains(u'/') || (c_.receipts && c_.receipts->isInstalledPackage(name))
        || (pass.owners && pass.owners->isUsed(name)))
        return true;
    // A command of that name on the search path; a link left pointing at a program that is gone
    // (the user's ~/bin/tool of an uninstalled image) runs nothing.
    const std::vector<FileURL> folders = c_.locations.programFolders(c_.systemRoot);
    return std::any_of(folders.begin(), folders.end(), [&](const FileURL& folder) {
        struct stat st {};
        return ::stat(folder.appending(name).c_str(), &st) == 0;
    });
}

// The known places of an application that nothing installed or running answers to; a place of a
// removed package joins that package's group.
void OrphanedLeftoverScanner::scanKnownPlaces(Pass& pass) const
{
    if (pass.stopped())
        return;
    for (const KnownAppComponentRules::KnownPlace& place : KnownAppComponentRules::existingPlaces(c_.locations)) {
        if (pass.stopped())
            return;
        if (liesInRefusedBaseFolder(place.hit.url, c_.locations)
            || std::any_of(place.keys.begin(), place.keys.end(), [&](const QString& key) { return isNamePresent(pass, key); }))
            continue;
        const auto removed = std::find_if(place.keys.begin(), place.keys.end(),
                                          [&](const QString& key) { return pass.removedNames.contains(key); });
        const QString package = removed != place.keys.end() ? pass.removedNames.value(*removed) : QString();
        const QString group = package.isEmpty() ? place.keys.front() : package;
        // The place may already be in the group, found by the package's name (~/.config/discord).
        if (addEntry(pass, place.hit.url, group, place.hit.folder, package) || holdsItem(pass, group, place.hit.url))
            pass.groupNames[group] = place.product;
    }
}

// ~/snap/<name> of a snap that is no longer installed: snap names are not identifiers, so only
// this folder is looked at for them.
void OrphanedLeftoverScanner::scanSnaps(Pass& pass) const
{
    const FileURL folder = leftoverFolderURL(LeftoverFolder::snaps, c_.locations);
    if (pass.stopped())
        return;
    for (const QString& name : listLeftoverNames(folder, pass.warnings).value_or(QStringList())) {
        if (pass.stopped())
            return;
        const QString id = name.toLower();
        const bool owned = pass.knownIDs.contains(id) || std::any_of(pass.installed.begin(), pass.installed.end(), [&](const InstalledAppRecord& app) {
            return app.owner.kind == AppInstallOwner::Kind::snap && app.owner.name.toLower() == id;
        });
        if (SnapInstallation::isValidName(name) && !owned
            && addEntry(pass, folder.appending(name), id, rawValue(LeftoverFolder::snaps)))
            pass.groupNames.emplace(id, name); // a snap is called by its name, as written
    }
}

// Packages removed with their configuration kept: one group per package, whose items only its
// purge removes. The configuration of a package of the base system stays: the administrator helper
// never purges one.
void OrphanedLeftoverScanner::scanRemovedPackages(Pass& pass) const
{
    if (!c_.receipts)
        return;
    for (const DpkgPackage& package : c_.receipts->removedWithConfig()) {
        if (pass.stopped())
            return;
        if (package.isBaseSystem())
            continue;
        const QString id = packageWithoutArchitecture(package.listName()).toLower();
        if (OrphanedLeftoverRules::isExcludedOrOwned(id, pass.installed, pass.running, c_.ownBundleID))
            continue;
        pass.pendingPackage = package.listName();
        for (const FileURL& item : c_.receipts->packageConfigItems(package.listName())) {
            if (pass.stopped())
                break;
            (void)addEntry(pass, item, id, item.deletingLastComponent().path());
        }
        pass.pendingPackage.reset();
    }
}

bool OrphanedLeftoverScanner::addEntry(Pass& pass, const FileURL& url, const QString& groupID, const QString& label,
                                       const QString& removedPackage, const QStringList& homeFolders) const
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    if (pass.seen.contains(key))
        return false;
    pass.seen.insert(key);
    const bool admin = pass.pendingPackage.has_value();
    const auto context = admin ? DeletionOperationContext::privilegedAppUninstall(std::nullopt)
                               : DeletionOperationContext::appUninstall(std::nullopt, {}, homeFolders);
    const SafetyPolicyGuard guard(context, c_.locations, admin ? c_.systemRoot : FileURL::fromNative("/"), pass.runningPaths);
    if (auto refusal = ScanRefusals::scanRefusal(guard, url, &pass.folders)) {
        pass.warnings.append(*refusal);
        return false;
    }
    if (OpenFileTable::holdsOpen(url, pass.openFiles))
        return false;
    OrphanEvidence evidence{admin, !removedPackage.isEmpty(), std::nullopt, false};
    if (evidence.removedPackage) {
        if (const QDate day = DpkgHistory::lastRemovalDay(pass.removals.value(removedPackage)); day.isValid())
            evidence.removedOn = day;
    } else if (const auto uninstalled = pass.uninstalledDays.constFind(groupID); !admin && uninstalled != pass.uninstalledDays.constEnd()) {
        evidence.uninstalledApp = true;
        if (uninstalled->isValid())
            evidence.removedOn = *uninstalled;
    }
    const std::optional<ItemIdentity> identity = ItemIdentityReading::ofEntry(url);
    const auto stopped = [&pass] { return pass.stopped(); };
    // A package's configuration files in /etc are the package's, not the user's data to judge.
    std::optional<UserDataJudge::Measured> judged;
    if (!admin)
        judged = UserDataJudge::measure(url, stopped, pass.evidence);
    const std::int64_t bytes = judged ? judged->measurement.bytes : ApfsSizeCalculator::measureAllocatedBytes(url, stopped);
    const std::optional<QString> held = judged ? UserDataJudge::offeredNote(*judged) : std::nullopt;
    pass.groups[groupID].push_back(orphanItem(url, label, bytes, pass.pendingPackage, evidence, held));
    pass.groups[groupID].back().identity = identity;
    return true;
}

// A removed package's group is called what its own records call the application; the package's
// name is the last resort, as written (no capitals are invented for it).
void OrphanedLeftoverScanner::nameGroups(Pass& pass) const
{
    QSet<QString> undescribed;
    for (const auto& [id, items] : pass.groups) {
        if (pass.stopped())
            return;
        if (!pass.removals.contains(id))
            continue;
        if (const auto name = launcherNameOf(pass, id))
            pass.groupNames[id] = *name;
        else if (pass.groupNames.contains(id))
            continue;
        else if (const auto synopsis = recordedSynopsisOf(pass, id))
            pass.groupNames[id] = *synopsis;
        else
            undescribed.insert(id);
    }
    if (undescribed.isEmpty())
        return;
    const QHash<QString, QString> listed = AptArchiveIndex::synopses(PlatformLocations::aptListsFolder(c_.systemRoot), undescribed);
    for (const QString& id : std::as_const(undescribed))
        pass.groupNames[id] = listed.value(id, id);
}

std::optional<QString> OrphanedLeftoverScanner::launcherNameOf(Pass& pass, const QString& package) const
{
    const QStringList launchers = OrphanedLeftoverRules::launcherFiles(pass.archivePaths.value(package));
    if (!pass.archives || launchers.isEmpty())
        return std::nullopt;
    const auto files = pass.archives->dataFiles(pass.archiveOf.value(package), launchers, pass.stop, pass.warnings);
    return files ? OrphanedLeftoverRules::launcherDisplayName(*files, package) : std::nullopt;
}

std::optional<QString> OrphanedLeftoverScanner::recordedSynopsisOf(Pass& pass, const QString& package) const
{
    if (const auto recorded = pass.recordedSynopses.constFind(package); recorded != pass.recordedSynopses.constEnd())
        return *recorded;
    if (!pass.archives || !pass.archiveOf.contains(package))
        return std::nullopt;
    return pass.archives->synopsis(pass.archiveOf.value(package), pass.stop, pass.warnings);
}
