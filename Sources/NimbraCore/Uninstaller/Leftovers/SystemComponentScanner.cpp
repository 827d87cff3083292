/*
 * Gathers the files an application's uninstall takes with their sizes, its packaged login items,
 * an uninstaller that came with it, and the entries in system-wide folders named after it.
 * inspectBundle handles the first three, and the kind of owner decides the way: packages are
 * measured through dpkg's lists, other installs through the files of their record, and a user
 * install also gets a removal plan. scanSystemFolders works apart from it: it reduces the
 * application to lower-case identifiers and asks hitFor about the names in each folder. Nothing is
 * kept between calls, and a stopped inspection returns what it has so far.
 */
#include "NimbraCore/Uninstaller/Leftovers/SystemComponentScanner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace SystemComponentScanner {

namespace {

using Kind = AppInstallOwner::Kind;
using Category = AppComponentCategory;
using LeftoverMatchingRules::SuffixKind;

// The category does more than label a hit: systemFiles also makes hitFor apply the rules for
// entries of /etc.
struct SystemRow {
    FileURL folder;
    Category category;
};

// The system-wide folders searched, in order: the autostart entries and services installed for every
// user, then /etc itself.
std::vector<SystemRow> rowsBelow(const FileURL& systemRoot)
{
    std::vector<SystemRow> rows;
    for (const FileURL& folder : PlatformLocations::systemLaunchAgentFolders(systemRoot))
        rows.push_back({folder, Category::launchServices});
    rows.push_back({PlatformLocations::systemUserServiceFolder(systemRoot), Category::launchServices});
    rows.push_back({PlatformLocations::systemConfigFolder(systemRoot), Category::systemFiles});
    return rows;
}

// A folder below the system root as the installed system names it.
std::string installedPath(const FileURL& folder, const FileURL& systemRoot)
{
    // The folder must lie below the root. With the root /mnt/sys, /mnt/sys/etc becomes /etc; for
    // "/" nothing is cut, as that would take the leading slash away.
    const std::string& root = systemRoot.native();
    return root == "/" ? folder.native() : folder.native().substr(root.size());
}

// A name with a dot may also match longer names at a dot boundary; one without must match exactly.
struct Identifier {
    QString name; // lower case
    bool isReverseDNS = false;
};

std::vector<Identifier> identifiersOf(const InstalledAppRecord& app)
{
    std::vector<Identifier> identifiers;
    const auto add = [&](const QString& raw) {
        const QString name = raw.toLower();
        const bool reverseDNS = name.contains(QLatin1Char('.'));
        const bool known = std::any_of(identifiers.begin(), identifiers.end(), [&](const Identifier& i) { return i.name == name; });
        // Names of four characters or fewer are dropped: "gimp" is not searched for, "xterm" is.
        // If nothing is left, scanSystemFolders does not look at the folders.
        if (name.size() > 4 && !known)
            identifiers.push_back({name, reverseDNS});
    };
    // Launcher IDs without a dot are left out, so a plain word enters the list through the owner's
    // name alone.
    for (const QString& id : LeftoverMatchingRules::launcherIDs(app)) {
        if (id.contains(QLatin1Char('.')))
            add(id);
    }
    // Cuts the architecture off a package name: "foo:amd64" is searched for as "foo".
    if (app.owner.kind != Kind::userInstall)
        add(app.owner.name.section(QLatin1Char(':'), 0, 0));
    return identifiers;
}

std::optional<SuffixKind> matchOf(const QString& name, const Identifier& identifier, const InstalledAppRecord& app,
                                  const std::vector<InstalledAppRecord>& allApps)
{
    if (!identifier.isReverseDNS)
        return name == identifier.name ? std::optional(SuffixKind::ownedByApp) : std::nullopt;
    // The boundary keeps org.foo.app from matching org.foo.apple. A name that passes can still be
    // refused, when another application has the closer claim to it or its suffix marks it as not
    // owned.
    if (!LeftoverMatchingRules::isDotBoundaryMatch(name, identifier.name))
        return std::nullopt;
    if (LeftoverMatchingRules::isClaimedMoreSpecifically(name, identifier.name, app, allApps))
        return std::nullopt;
    const SuffixKind kind = LeftoverMatchingRules::suffixKind(name, identifier.name);
    return kind == SuffixKind::notOwned ? std::nullopt : std::optional(kind);
}

std::optional<SystemHit> hitFor(const std::string& rawName, const SystemRow& row, const QString& label,
                                const std::vector<Identifier>& identifiers, const InstalledAppRecord& app,
                                const std::vector<InstalledAppRecord>& allApps)
{
    if (FolderNames::isHidden(rawName))
        return std::nullopt;
    const FileURL url = row.folder.appendingNative(rawName);
    const QString entry = url.lastComponent();
    // Only names that are an item by themselves pass. The comparison with 1 also refuses an empty
    // optional, so an entry for which etcItemLength gives no length yields no hit.
    if (row.category == Category::systemFiles && SystemLocations::etcItemLength({entry.toLower()}) != 1)
        return std::nullopt;
    const QString name = LeftoverMatchingRules::normalizedName(entry);
    if (LeftoverMatchingRules::isPlatformOwned(name, app))
        return std::nullopt;
    for (const Identifier& identifier : identifiers) {
        const auto kind = matchOf(name, identifier, app, allApps);
        if (!kind)
            continue;
        // Only an entry named after the application is examined: a link is never one of its own.
        struct stat st {};
        // Returns instead of trying the next identifier, because the entry examined would be the
        // same one.
        if (::lstat(url.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            return std::nullopt;
        // A name that merely extends the identifier is still reported, but with the note that says
        // so.
        const bool owned = *kind == SuffixKind::ownedByApp;
        return SystemHit{url, label, row.category, LeftoverMatchKind::bundleID,
                         SafetyLevel::caution, false, true,
                         QString::fromLatin1(owned ? systemComponentNote : LeftoverMatchingRules::extendsIdentifierNote)};
    }
    return std::nullopt;
}

QStringList packagedLoginItems(const DpkgDatabase& database, const QStringList& packageNames, const FileURL& systemRoot,
                               const InstalledOwnerTable& owners)
{
    // The table's answer is used when it read the lists, for this same root, and dpkg's status has
    // not changed since. Otherwise the lists are read below; both ways return bare file names
    // without repeats.
    if (owners.listsRead() && owners.systemRoot() == systemRoot && owners.describesCurrentStatus()) {
        QStringList names;
        for (const QString& listName : packageNames) {
            for (const QString& name : owners.packagedLoginItems(listName)) {
                if (!names.contains(name))
                    names.append(name);
            }
        }
        return names;
    }
    std::vector<FileURL> folders = PlatformLocations::systemLaunchAgentFolders(systemRoot);
    folders.push_back(PlatformLocations::systemUserServiceFolder(systemRoot));
    for (const FileURL& folder : PlatformLocations::packagedServiceFolders(systemRoot))
        folders.push_back(folder);
    std::vector<std::string> prefixes;
    // The closing slash keeps a folder's own line in the list, and siblings whose names begin
    // alike, from matching.
    for (const FileURL& folder : folders)
        prefixes.push_back(installedPath(folder, systemRoot) + "/");
    QStringList names;
    for (const QString& listName : packageNames) {
        DpkgPackage package;
        package.name = listName;
        for (const std::string& path : database.fileList(package).value_or(std::vector<std::string>())) {
            for (const std::string& prefix : prefixes) {
                // With the prefix /etc/xdg/autostart/, the path /etc/xdg/autostart/foo.desktop
                // leaves foo.desktop, which is taken. A remainder such as sub/foo.desktop still
                // has a slash and is passed over, as it lies deeper.
                const std::string rest = path.starts_with(prefix) ? path.substr(prefix.size()) : std::string();
                const QString name = QString::fromUtf8(rest);
                if (!rest.empty() && rest.find('/') == std::string::npos && !names.contains(name))
                    names.append(name);
            }
        }
    }
    return names;
}

bool isInsideHome(const FileURL& url, const PlatformLocations& locations)
{
    // Both sides are turned into canonical keys before they are compared. The home folder itself
    // does not count as inside.
    return SafetyBlocklistRules::isStrictlyBelow(SafetyBlocklistRules::canonicalPathKey(url),
                                                 SafetyBlocklistRules::canonicalPathKey(locations.home()));
}

// Whether a package's files are its documentation at most (a metapackage's changelog and copyright).
bool holdsOnlyDocumentation(const std::vector<std::string>& paths)
{
    // dpkg lists the parent folders too, so these are matched exactly, and one path such as
    // /usr/bin/foo makes the result false. An empty list gives true, so an own package whose list
    // could not be read is passed over like a metapackage.
    return std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        return path == "/." || path == "/usr" || path == "/usr/share" || path == "/usr/share/doc"
            || path.starts_with("/usr/share/doc/");
    });
}

// A Debian application's files are those of its package, of the packages found for it, and of the
// packages that install its launchers.
std::vector<AppOwnedItem> ownFilesOf(const InstalledAppRecord& app, const QStringList& pkgReceiptIDs,
                                     const QStringList& launcherPackages, const PlatformLocations& locations,
                                     const DpkgDatabase& database, const std::stop_token& stop)
{
    const auto stopped = [&stop] { return stop.stop_requested(); };
    std::vector<AppOwnedItem> items;
    if (app.owner.kind == Kind::debianPackage) {
        QStringList packages = pkgReceiptIDs;
        bool othersInstallLaunchers = false;
        for (const QString& listName : launcherPackages) {
            // Set as soon as one launcher comes from a package other than the application's own.
            // The recorded size then does not stand for the own package alone, and the package is
            // measured separately below.
            othersInstallLaunchers = othersInstallLaunchers || listName != app.owner.name;
            if (!packages.contains(listName))
                packages.append(listName);
        }
        for (const QString& listName : packages) {
            if (stopped())
                return items;
            // The inventory measured the application's own package for its record, alone unless
            // other packages install its launchers.
            if (listName == app.owner.name && !othersInstallLaunchers) {
                items.push_back({listName, std::nullopt, app.allocatedBytes, true});
                continue;
            }
            DpkgPackage package;
            package.name = listName;
            const auto paths = database.fileList(package).value_or(std::vector<std::string>());
            // A suite's metapackage holds nothing of the program: the packages of its launchers do.
            if (listName == app.owner.name && holdsOnlyDocumentation(paths))
                continue;
            // A package has no single path, so its item carries no URL and is identified by its
            // list name.
            items.push_back({listName, std::nullopt, database.allocatedBytes(paths), true});
        }
        return items;
    }
    for (const FileURL& file : app.owner.files) {
        if (stopped())
            return items;
        // A Flatpak's files are shown under the owner's name; for other kinds the last part of the
        // path serves.
        const QString name = app.owner.kind == Kind::flatpak ? app.owner.name : file.lastComponent();
        // A user install's file inside the home folder does not ask for an administrator even when
        // the owner record does. For the other kinds the record decides alone.
        items.push_back({name, file, ApfsSizeCalculator::measureAllocatedBytes(file, stopped),
                         app.owner.needsAdministrator && (app.owner.kind != Kind::userInstall || !isInsideHome(file, locations))});
    }
    if (app.owner.kind != Kind::userInstall)
        return items;
    std::vector<FileURL> launchers{app.bundleURL};
    for (const AppLauncher& launcher : app.otherLaunchers)
        launchers.push_back(launcher.url);
    // Launchers of a user install are added as items of their own. Here the place alone decides
    // about the administrator: outside the home folder one is needed.
    for (const FileURL& launcher : launchers)
        items.push_back({launcher.lastComponent(), launcher, ApfsSizeCalculator::measureAllocatedBytes(launcher, stopped),
                         !isInsideHome(launcher, locations)});
    return items;
}

// The parts another application's launcher runs stay; the others, measured with ownFiles, go.
AppRemovalPlan removalPlanOf(const InstalledAppRecord& app, std::vector<AppOwnedItem>& ownFiles,
                             const PlatformLocations& locations, const FileURL& systemRoot,
                             const AppRemovalPlan::LaunchersRunning& launchers)
{
    AppRemovalPlan plan;
    // An empty function means the caller has no launcher lookup to offer; the other overload then
    // works from the locations and the system root.
    plan.kept = launchers ? AppRemovalPlan::partsOtherLaunchersRun(app, launchers)
                          : AppRemovalPlan::partsOtherLaunchersRun(app, locations, systemRoot);
    for (AppOwnedItem& item : ownFiles) {
        // Changes the caller's items in place, so they must have been measured before. With items
        // of 300 and 200 bytes of which the second is kept, removedBytes ends at 300 and the
        // second is marked as staying.
        item.stays = item.url && plan.keeps(*item.url);
        if (!item.stays)
            plan.removedBytes += item.allocatedBytes;
    }
    return plan;
}

std::vector<QString> entriesOf(const FileURL& folder)
{
    std::vector<std::string> names;
    std::vector<QString> visible;
    // A folder that cannot be listed, or a path that is a plain file, gives no names, so callers
    // need not test for it first.
    if (FolderNames::listSorted(folder, names) != 0)
        return visible;
    for (const std::string& name : names) {
        if (!FolderNames::isHidden(name))
            visible.push_back(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return visible;
}

bool isUninstaller(const QString& name)
{
    const QString lower = name.toLower();
    if (!lower.contains(QLatin1String("uninstall")))
        return false;
    // The word alone is not enough: uninstall.sh and foo-uninstaller pass, while uninstall.txt and
    // a bare "uninstall" do not.
    for (const char* ending : {".sh", ".run", ".py", ".appimage", "uninstaller"}) {
        if (lower.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

} // namespace

AppBundleInspection inspectBundle(const InstalledAppRecord& app, const QStringList& pkgReceiptIDs,
                                  const PlatformLocations& locations, const FileURL& systemRoot, std::stop_token stop,
                                  const InstalledOwnerTable& owners, const AppRemovalPlan::LaunchersRunning& launchers)
{
    const DpkgDatabase database(systemRoot);
    AppBundleInspection inspection;
    QStringList launcherPackages;
    if (app.owner.kind == Kind::debianPackage) {
        for (const auto& [launcher, listName] : owners.removableLauncherListings(app))
            launcherPackages.append(listName);
    }
    inspection.ownFiles = ownFilesOf(app, pkgReceiptIDs, launcherPackages, locations, database, stop);
    // A stop can leave ownFiles incomplete. Returning here avoids a removal plan whose sum would
    // cover only part of the files.
    if (stop.stop_requested())
        return inspection;
    // Must follow ownFilesOf, since the plan marks the items that stay and adds up the sizes
    // measured there.
    if (app.owner.kind == Kind::userInstall)
        inspection.removalPlan = removalPlanOf(app, inspection.ownFiles, locations, systemRoot, launchers);
    // Login items are looked up for the receipts alone; the launchers' packages count towards
    // ownFiles but are not searched here.
    if (app.owner.kind == Kind::debianPackage)
        inspection.loginItems = packagedLoginItems(database, pkgReceiptIDs, systemRoot, owners);
    inspection.embeddedUninstallerURL = findEmbeddedUninstaller(app, locations, systemRoot);
    inspection.pkgReceiptIDs = pkgReceiptIDs;
    return inspection;
}

std::vector<SystemHit> scanSystemFolders(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                                         const FileURL& systemRoot, QStringList& warnings)
{
    std::vector<SystemHit> hits;
    const std::vector<Identifier> identifiers = identifiersOf(app);
    if (app.isProtected || identifiers.empty())
        return hits;
    for (const SystemRow& row : rowsBelow(systemRoot)) {
        std::vector<std::string> names;
        if (const int error = FolderNames::listSorted(row.folder, names); error != 0) {
            // A folder that does not exist is normal and passes silently. Other errors, such as a
            // refused permission, become a warning, and the search goes on with the next folder.
            if (error != ENOENT && error != ENOTDIR)
                warnings.append(UnreadableText::cannotRead(row.folder, error));
            continue;
        }
        const QString label = QString::fromUtf8(installedPath(row.folder, systemRoot));
        for (const std::string& name : names) {
            if (auto hit = hitFor(name, row, label, identifiers, app, allApps))
                hits.push_back(std::move(*hit));
        }
    }
    return hits;
}

std::optional<FileURL> findEmbeddedUninstaller(const InstalledAppRecord& app, const PlatformLocations& locations,
                                               const FileURL& systemRoot)
{
    if (app.owner.kind != Kind::userInstall || app.owner.files.empty())
        return std::nullopt;
    // The first file of the record stands for the installation; the test above makes sure there is
    // one.
    const FileURL& installed = app.owner.files.front();
    // The installation folder is searched before its bin folder, and the first match in listing
    // order is returned.
    for (const FileURL& folder : {installed, installed.appendingNative("bin")}) {
        for (const QString& name : entriesOf(folder)) {
            if (isUninstaller(name))
                return folder.appending(name);
        }
    }
    // An uninstaller may also lie beside the installation, but the parent is searched only when it
    // is no common folder. For a program directly in the home folder the parent is home itself,
    // where a match could belong to something else, so the search ends without a result.
    const FileURL parent = installed.deletingLastComponent();
    const QString parentKey = SafetyBlocklistRules::canonicalPathKey(parent);
    std::vector<FileURL> sharedParents = locations.applicationInstallFolders(systemRoot);
    sharedParents.push_back(locations.home());
    for (const std::vector<FileURL>& more : {locations.personalFolders(), locations.programFolders(systemRoot)})
        sharedParents.insert(sharedParents.end(), more.begin(), more.end());
    for (const FileURL& folder : sharedParents) {
        if (SafetyBlocklistRules::canonicalPathKey(folder) == parentKey)
            return std::nullopt;
    }
    for (const QString& name : entriesOf(parent)) {
        // Looser than isUninstaller: a visible name containing "uninstall" is enough here,
        // whatever its ending.
        if (name.toLower().contains(QLatin1String("uninstall")))
            return parent.appending(name);
    }
    return std::nullopt;
}

} // namespace SystemComponentScanner
