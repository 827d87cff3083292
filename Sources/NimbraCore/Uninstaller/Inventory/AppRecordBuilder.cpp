#include "NimbraCore/Uninstaller/Inventory/AppRecordBuilder.h"
#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargetTable.h"
#include "NimbraCore/Platform/Desktop/Launchers/WineInstallRecords.h"
#include "NimbraCore/Platform/Desktop/Launchers/WineLauncher.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Platform/Places/NameSet.h"
#include "NimbraCore/Platform/Places/UserAccount.h"
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"
#include "NimbraCore/Uninstaller/Inventory/HandInstalledProgram.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"
#include "NimbraCore/Uninstaller/Inventory/RunningPlaces.h"
#include "NimbraCore/Uninstaller/Inventory/SuiteName.h"
#include "NimbraCore/Uninstaller/Inventory/SystemFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using Source = PlatformLocations::ApplicationSource;
using Kind = AppInstallOwner::Kind;

namespace {

// The packages that make up the desktops themselves: their shells, sessions, settings, file
// managers, display managers and portals. Removing one takes the desktop apart.
const QSet<QString>& desktopCorePackages()
{
    static const QSet<QString> names = nameSet({
        "gnome-shell", "gnome-session", "gnome-session-bin", "gnome-control-center", "gnome-settings-daemon",
        "gnome-shell-extension-prefs", "mutter", "nautilus", "gdm3", "plasma-desktop", "plasma-workspace",
        "kwin-x11", "kwin-wayland", "systemsettings", "dolphin", "sddm", "xfce4-session", "xfce4-panel",
        "xfdesktop4", "xfwm4", "xfce4-settings", "thunar", "cinnamon", "cinnamon-session",
        "cinnamon-control-center", "nemo", "muffin", "mate-session-manager", "mate-panel", "marco", "caja",
        "mate-control-center", "mate-settings-daemon", "lxqt-session", "lxqt-panel", "lxqt-config", "pcmanfm-qt",
        "lxsession", "lxpanel", "pcmanfm", "openbox", "budgie-desktop", "budgie-control-center", "lightdm",
        "xdg-desktop-portal", "xdg-desktop-portal-gtk", "xdg-desktop-portal-gnome", "xdg-desktop-portal-kde",
        "policykit-1-gnome", "polkit-kde-agent-1", "network-manager-gnome", "plasma-nm", "gnome-keyring",
        "xserver-xorg-core", "xwayland",
    });
    return names;
}

// A protected package ("Protected: yes", or dpkg's older "Important: yes") counts too: the
// administrator helper refuses a plan that names one, so the user is never offered one.
bool isBaseSystemPackage(const DpkgPackage& package)
{
    return package.isBaseSystem() || desktopCorePackages().contains(package.name);
}

QString lastBundleComponent(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

std::optional<QString> cleaned(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString value = InstalledAppScanner::sanitizeDisplayName(*text);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

bool isInside(const FileURL& url, const FileURL& folder)
{
    return SafetyBlocklistRules::isStrictlyBelow(SafetyBlocklistRules::canonicalPathKey(url),
                                                 SafetyBlocklistRules::canonicalPathKey(folder));
}

mode_t typeOf(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}


// A path below the system root as the installed system names it, as dpkg lists it.
std::string installedPathOf(const FileURL& file, const FileURL& systemRoot)
{
    const std::string& root = systemRoot.native();
    return root == "/" || !file.native().starts_with(root + '/') ? file.native() : file.native().substr(root.size());
}

bool sameFile(const FileURL& a, const FileURL& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The path with every link on it followed; none when it leads nowhere.
std::optional<QString> realPathOf(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

std::int64_t measuredTotal(const std::vector<FileURL>& urls)
{
    std::int64_t total = 0;
    for (const FileURL& url : urls)
        total += ApfsSizeCalculator::measureAllocatedBytes(url);
    return total;
}

// The entries an application installed by hand is made of, as found now: its files, its desktop
// entry and those of its other launchers.
std::vector<InstalledAppRecord::FoundPart> foundPartsOf(const std::vector<FileURL>& files, const FileURL& entry,
                                                        const std::vector<AppLauncher>& otherLaunchers)
{
    std::vector<FileURL> urls = files;
    urls.push_back(entry);
    for (const AppLauncher& launcher : otherLaunchers)
        urls.push_back(launcher.url);
    std::vector<InstalledAppRecord::FoundPart> parts;
    for (const FileURL& part : urls) {
        if (const auto identity = ItemIdentityReading::ofEntry(part))
            parts.push_back({part, *identity});
    }
    return parts;
}

// Who owns the entry (a link as the link), as the user running Korvane sees it.
std::optional<InstalledAppRecord::Installer> installerOfFiles(const FileURL& part)
{
    struct stat st {};
    if (::lstat(part.c_str(), &st) != 0)
        return std::nullopt;
    const uid_t current = ::geteuid();
    return InstalledAppRecord::installerOf(st.st_uid, current, st.st_uid == current ? QString() : UserAccount::loginName(st.st_uid));
}

FlatpakInstallation flatpakOf(const AppInstallOwner& owner, const PlatformLocations& locations, const FileURL& systemRoot)
{
    return owner.needsAdministrator
        ? FlatpakInstallation(PlatformLocations::systemFlatpakInstallation(systemRoot), true)
        : FlatpakInstallation(locations.userFlatpakInstallation(), false);
}

// The file by its device and inode, whatever path names it; its path when it cannot be examined.
QString fileKey(const FileURL& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return SafetyBlocklistRules::canonicalPathKey(file);
    return QString::number(st.st_dev) + u':' + QString::number(st.st_ino);
}

// Entries of one owner share a key: a package, a Flatpak of one installation, a snap, or the
// program an application installed by hand starts (two launchers the user made for one AppImage
// are one application; two launchers of two programs in one folder are two). An entry installed
// by hand that runs nothing of its own, or only another owner's program, has none.
std::optional<QString> ownerGroupKey(const AppRecordBuilder::Draft& draft)
{
    const AppInstallOwner& owner = draft.owner;
    if (owner.kind == Kind::userInstall) {
        if (!draft.shortcutOf.isEmpty() || (owner.files.empty() && (!draft.program || !draft.sharedFolder)))
            return std::nullopt;
        return rawValue(owner.kind) + u'/' + fileKey(draft.program ? *draft.program : owner.files.front());
    }
    if (owner.name.isEmpty())
        return std::nullopt;
    // A Flatpak installed both for the user and system-wide is two applications.
    const bool systemWide = owner.kind == Kind::flatpak && owner.needsAdministrator;
    return rawValue(owner.kind) + (systemWide ? QStringLiteral("/system/") : QStringLiteral("/")) + owner.name;
}

// How well an entry stands for its owner: 2 when its id names the owner ("mpv", "org.xfce.mousepad"
// for mousepad, "notes_notes" for the snap notes), 1 when only the program it runs does ("xterm"
// for debian-xterm), 0 otherwise; for an application installed by hand, 1 for a desktop file and 0
// for a link.
int mainEntryScore(const AppRecordBuilder::Draft& draft)
{
    // Of the launchers of one image, one the user wrote stands for it before a link to another.
    if (draft.owner.kind == Kind::userInstall)
        return draft.entry.isLink ? 0 : 1;
    const QString stem = draft.owner.name.section(QLatin1Char(':'), 0, 0);
    const auto same = [&](const QString& name) { return name.compare(stem, Qt::CaseInsensitive) == 0; };
    const QString& id = draft.entry.id;
    if (same(id) || same(id.section(QLatin1Char('.'), -1)) || id.compare(stem + u'_' + stem, Qt::CaseInsensitive) == 0)
        return 2;
    return same(draft.executableName) ? 1 : 0;
}

// Whether `a` stands for the owner rather than `b`, which comes first in the folders' order. Of two
// launchers installed by hand in one folder, the one of the lower id does, so that the row keeps
// its name whatever order the folder lists them in.
bool standsBefore(const AppRecordBuilder::Draft& a, const AppRecordBuilder::Draft& b)
{
    const int scoreA = mainEntryScore(a);
    const int scoreB = mainEntryScore(b);
    if (scoreA != scoreB)
        return scoreA > scoreB;
    return a.owner.kind == Kind::userInstall && a.entry.url.deletingLastComponent() == b.entry.url.deletingLastComponent()
        && a.entry.id < b.entry.id;
}

AppLauncher launcherOf(const AppRecordBuilder::Draft& draft)
{
    return {draft.entry.id, draft.entryName, draft.entry.url, draft.executableName, draft.windowClass, draft.bundleName};
}

// The name of a Debian package's row whose main entry does not stand for the owner on its own (it
// ties with another, or none names the owner): its suite's.
std::optional<QString> suiteNameOf(const std::vector<AppRecordBuilder::Draft>& group, std::size_t main)
{
    if (group.size() < 2 || group[main].owner.kind != Kind::debianPackage)
        return std::nullopt;
    const int best = mainEntryScore(group[main]);
    int atBest = 0;
    std::vector<SuiteName::Launcher> launchers;
    for (const AppRecordBuilder::Draft& draft : group) {
        atBest += mainEntryScore(draft) == best ? 1 : 0;
        launchers.push_back({draft.entryName, draft.listedBy});
    }
    if (best > 0 && atBest == 1)
        return std::nullopt;
    return SuiteName::of(launchers);
}

// Whether the installed path below the system root is a program that may be run: a regular file
// (a link to one counts) with an execute permission.
bool isRunnable(const FileURL& systemRoot, const std::string& path)
{
    const size_t start = path.find_first_not_of('/');
    if (start == std::string::npos)
        return false;
    struct stat st {};
    const FileURL installed = systemRoot.appendingNative(std::string_view(path).substr(start));
    return ::stat(installed.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// The commands among a package's files: its programs directly inside the folders of the search
// path. A data file a package puts there is no command.
QStringList commandsAmong(const std::vector<std::string>& paths, const FileURL& systemRoot)
{
    QSet<QString> names;
    for (const std::string& path : paths) {
        const std::string_view command = InstalledOwnerTable::commandName(path);
        if (!command.empty() && isRunnable(systemRoot, path))
            names.insert(QString::fromUtf8(command.data(), qsizetype(command.size())));
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

} // namespace

struct AppRecordBuilder::PackageFiles {
    std::optional<QDateTime> installedAt;
    QStringList programs;
    // The package's files as its list names them, kept from the rows for their measuring.
    std::vector<std::string> paths;
};

// Several applications of one package read its list once and are measured once.
struct AppRecordBuilder::PackageSlot {
    std::once_flag once;
    PackageFiles files;
    std::once_flag measured;
    std::int64_t bytes = 0;
};

// One launcher's command line as describe() reads it: each part worked out on first ask.
struct AppRecordBuilder::LauncherReading {
    const DesktopEntry& entry;
    std::optional<std::optional<LauncherProgramResolver::Program>> program;
    std::optional<HandInstalledProgram::Handed> handed;
};

struct AppRecordBuilder::Measurements {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<PackageSlot>> packages;
    std::once_flag namedOnce;
    std::optional<NamedPrograms> named;
    std::once_flag folderCheckOnce;
    std::optional<SystemFolderCheck> folderCheck;
    // Each Wine prefix's install records, read once; shared so that a reference outlives a rehash.
    QHash<QString, std::shared_ptr<const std::vector<WineInstallRecords::Record>>> wineRecords;
};

AppRecordBuilder::AppRecordBuilder(Context context)
    : context_(std::move(context)), nativeArchitecture_(AptAutoRemoval::nativeArchitectureOf(context_.owners->dpkgStatus())),
      measurements_(std::make_unique<Measurements>()),
      resolver_(context_.locations.home(), context_.locations.programFolders(context_.systemRoot)),
      handInstalled_(context_.locations, context_.systemRoot, *context_.owners, *context_.documentOpeners)
{
}

const std::optional<LauncherProgramResolver::Program>& AppRecordBuilder::mainProgramOf(LauncherReading& reading) const
{
    if (!reading.program) {
        const QString path = reading.entry.value(QStringLiteral("Path")).value_or(QString()).trimmed();
        reading.program = resolver_.mainProgram(reading.entry.execArguments().value_or(QStringList()),
                                                path.startsWith(u'/') ? std::optional(FileURL::fromPath(path)) : std::nullopt);
    }
    return *reading.program;
}

const HandInstalledProgram::Handed& AppRecordBuilder::handedOf(LauncherReading& reading) const
{
    if (!reading.handed) {
        const auto& program = mainProgramOf(reading);
        reading.handed = program ? handInstalled_.handed(*program) : HandInstalledProgram::Handed();
    }
    return *reading.handed;
}

AppRecordBuilder::~AppRecordBuilder() = default;

std::optional<AppRecordBuilder::Draft> AppRecordBuilder::describe(const DesktopLaunchers::Launcher& launcher,
                                                                  QStringList& warnings) const
{
    const FoundDesktopEntry& found = launcher.location;
    if (launcher.readError != 0) {
        warnings.append(UnreadableText::cannotRead(found.url, launcher.readError));
        return std::nullopt;
    }
    const std::optional<DesktopEntry>& entry = launcher.entry;
    if (!entry) {
        warnings.append(QStringLiteral("Skipped %1: not a valid desktop entry").arg(found.url.path()));
        return std::nullopt;
    }
    if (entry->value(QStringLiteral("Type")) != QLatin1String("Application") || DesktopLaunchers::isNoDisplay(*entry)
        || DesktopLaunchers::isHidden(*entry))
        return std::nullopt;
    Draft draft;
    draft.entry = found;
    const QString fallback = found.url.lastComponent().chopped(8); // ".desktop"
    draft.bundleName = cleaned(entry->value(QStringLiteral("Name"))).value_or(fallback);
    draft.displayName = cleaned(entry->localizedValue(QStringLiteral("Name"), context_.locale)).value_or(fallback);
    draft.entryName = draft.displayName;
    QString program = programOf(entry->execArguments().value_or(QStringList()));
    if (program.isEmpty() && !found.flatpakAppID.isEmpty())
        program = flatpakOf({Kind::flatpak, {}, found.source == Source::systemFlatpak, {}, {}}, context_.locations,
                            context_.systemRoot).command(found.flatpakAppID);
    draft.executableName = lastBundleComponent(program);
    draft.windowClass = cleaned(entry->value(QStringLiteral("StartupWMClass")));
    // A launcher that only starts another launcher ("gtk-launch org.example.App") starts what that
    // one does.
    std::optional<DesktopEntry> started;
    for (int hop = 0; hop < 4; ++hop) {
        auto next = startedLauncher(started ? *started : *entry);
        if (!next)
            break;
        started = std::move(next);
    }
    LauncherReading reading{started ? *started : *entry, std::nullopt, std::nullopt};
    draft.owner = ownerOf(found, reading, draft.sharedFolder);
    if (draft.owner.kind == Kind::userInstall) {
        describeHandInstalled(draft, reading, program);
        draft.packagedFolder = takePackagedFolder(draft.owner);
        // A folder in /opt that stays because it holds a package's files is that package's.
        if (!draft.packagedFolder && draft.sharedFolder && draft.sharedFolder->ownStays) {
            if (const auto listing = context_.owners->packageListingWithin(draft.sharedFolder->folder)) {
                const auto package = context_.owners->package(*listing);
                draft.packagedFolder = {draft.sharedFolder->folder, package ? package->name : listing->section(u':', 0, 0)};
                draft.sharedFolder.reset();
            }
        }
    }
    if (draft.owner.kind == Kind::userInstall && found.source == Source::user)
        draft.launcherIcon = entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed();
    if (!draft.shortcutOf.isEmpty()) {
        // Removing a shortcut removes the launcher, nothing of the program it starts.
        draft.owner.files.clear();
        draft.owner.needsAdministrator = !isInside(found.url, context_.locations.home());
    }
    if (draft.owner.kind == Kind::debianPackage) {
        draft.version = context_.owners->package(draft.owner.name).value_or(DpkgPackage()).version;
        const auto listing = context_.owners->packageListing(found.dpkgPath);
        const QStringList ownListNames = listing ? QStringList{*listing, draft.owner.name} : QStringList{draft.owner.name};
        const bool ownFile = runsOwnFile(reading, ownListNames);
        if (!ownFile)
            draft.programFiles = {launchedProgram(reading)};
        draft.runningPlaces = runningPlacesOf(reading, ownFile ? ownListNames : QStringList());
        if (isMissing(program, draft.programFiles))
            draft.missingPrograms = {program};
        const auto package = listing ? context_.owners->package(*listing) : std::nullopt;
        if (package) {
            const bool native = package->architecture == nativeArchitecture_ || package->architecture == QLatin1String("all");
            draft.listedBy = native ? package->name : package->name + u':' + package->architecture;
        }
    }
    else if (draft.owner.kind == Kind::userInstall)
        draft.version = entry->value(QStringLiteral("X-AppImage-Version")).value_or(QString()).trimmed();
    draft.isProtected = isProtected(draft);
    if (draft.isProtected && draft.owner.kind == Kind::debianPackage && !context_.owners->package(draft.owner.name))
        draft.unsettledPackageState = context_.owners->unsettledState(draft.owner.name).value_or(QString());
    return draft;
}

AppInstallOwner AppRecordBuilder::ownerOf(const FoundDesktopEntry& found, LauncherReading& reading,
                                          std::optional<InstalledAppRecord::SharedFolder>& shared) const
{
    const DesktopEntry& entry = reading.entry;
    switch (found.source) {
    case Source::snap: {
        QString name = entry.value(QStringLiteral("X-SnapInstanceName")).value_or(found.id.section(u'_', 0, 0)).trimmed();
        if (!SnapInstallation::isValidName(name))
            break;
        return {Kind::snap, name, true, SnapInstallation(context_.systemRoot).images(name), {}};
    }
    case Source::userFlatpak:
    case Source::systemFlatpak: {
        AppInstallOwner owner{Kind::flatpak, found.flatpakAppID, found.source == Source::systemFlatpak, {}, {}};
        owner.files = {flatpakOf(owner, context_.locations, context_.systemRoot).appFolder(found.flatpakAppID)};
        return owner;
    }
    case Source::system:
    case Source::localSystem:
        if (const auto owning = context_.owners->packageListing(found.dpkgPath))
            return {Kind::debianPackage, applicationPackage(*owning, entry, found.id), true, {}, {}};
        break;
    case Source::user: break;
    }
    AppInstallOwner owner{Kind::userInstall, {}, !isInside(found.url, context_.locations.home()),
                          installedFilesOf(launchedProgram(reading), reading, shared), {}};
    if (found.source == Source::user && found.isLink) {
        if (auto target = ownLinkTarget(found.file, owner.files))
            owner.files.push_back(std::move(*target));
    }
    for (const FileURL& file : owner.files)
        owner.needsAdministrator = owner.needsAdministrator || !isInside(file, context_.locations.home());
    return owner;
}

QString AppRecordBuilder::applicationPackage(const QString& listName, const DesktopEntry& entry, const QString& id) const
{
    const auto launcherPackage = context_.owners->package(listName);
    if (!launcherPackage)
        return listName;
    // The administrator helper asks the same rule which package a launcher stands for.
    const DpkgPackage application = LauncherApplicationPackage::of(
        *launcherPackage, entry, id, [this](const QString& name) { return context_.owners->packageNamed(name); });
    return application.name == launcherPackage->name ? listName : application.listName();
}

void AppRecordBuilder::describeHandInstalled(Draft& draft, LauncherReading& reading, const QString& program) const
{
    const FileURL& home = context_.locations.home();
    if (const auto wine = WineLauncher::read(reading.entry, home)) {
        // The Windows program is the application: Wine, which starts it, names nothing of it.
        AppInstallOwner& owner = draft.owner;
        draft.winePrefix = wine->prefix;
        if (wine->file)
            draft.executableName = wine->file->lastComponent();
        // Where only the folder it runs in is told, the Windows program is not: nothing of it goes.
        if (wine->folder && wine->file) {
            // What its installer recorded in the prefix's registry speaks for its installation: the
            // uninstaller and icon it names, and the files its uninstall log lists. The folder it
            // recorded is not taken whole for it: what the user put there since stays.
            AppFolderClimb::Evidence evidence;
            if (const auto covering = WineInstallRecords::covering(wineRecords(wine->prefix), *wine->file)) {
                const auto& record = covering;
                if (record->location && (*record->location == *wine->folder || isInside(*record->location, *wine->folder))) {
                    evidence.named = WineInstallRecords::loggedFiles(*record, wine->prefix);
                    // An installer that keeps no log (NSIS keeps its list inside its uninstaller):
                    // what its run wrote beside the uninstaller it recorded there is its own.
                    if (evidence.named.empty() && record->uninstaller && isInside(*record->uninstaller, *record->location))
                        evidence.installedWith = {*record->uninstaller};
                }
                for (const auto& file : {record->uninstaller, record->icon}) {
                    if (file)
                        evidence.named.push_back(*file);
                }
            }
            draft.program = *wine->file;
            const auto record = WineInstallRecords::covering(wineRecords(wine->prefix), *wine->file);
            // The installation's own uninstaller, as its installer recorded it, is no application
            // of its own: its launcher stands with the program the record names as the
            // installation's (its icon's).
            if (record && record->uninstaller && record->icon && sameFile(*record->uninstaller, *wine->file)
                && record->icon->lastComponent().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && record->location
                && isInside(*record->icon, *record->location))
                draft.program = *record->icon;
            std::vector<FileURL> own =
                climbedFolder(*wine->file, *wine->folder, isInside(*wine->folder, home), draft.sharedFolder, evidence);
            // The shortcut goes only with the program it starts.
            if (!own.empty() && wine->shortcut)
                own.push_back(*wine->shortcut);
            owner.files.insert(owner.files.begin(), own.begin(), own.end());
        }
        for (const FileURL& file : owner.files)
            owner.needsAdministrator = owner.needsAdministrator || !isInside(file, home);
        return;
    }
    if (const QString started = launchedProgram(reading); started.startsWith(u'/') && typeOf(FileURL::fromPath(started)) != 0)
        draft.program = FileURL::fromPath(started);
    const HandInstalledProgram::Handed& handed = handedOf(reading);
    if (handed.program) {
        draft.executableName = handed.program->lastComponent();
        return;
    }
    draft.keptProgram = handed.kept;
    draft.shortcutOf = shortcutOwner(program);
}

// A folder a package also installs files into is that package's: only its package manager
// removes them, and the folder with them.
std::optional<InstalledAppRecord::PackagedFolder> AppRecordBuilder::takePackagedFolder(AppInstallOwner& owner) const
{
    for (auto file = owner.files.begin(); file != owner.files.end(); ++file) {
        const auto listing = typeOf(*file) == S_IFDIR ? context_.owners->packageListingWithin(*file) : std::nullopt;
        if (!listing)
            continue;
        const auto package = context_.owners->package(*listing);
        InstalledAppRecord::PackagedFolder packaged{*file, package ? package->name : listing->section(u':', 0, 0)};
        owner.files.erase(file);
        return packaged;
    }
    return std::nullopt;
}

QString AppRecordBuilder::shortcutOwner(const QString& program) const
{
    if (program.isEmpty())
        return {};
    const bool absolute = program.startsWith(QLatin1Char('/'));
    if (absolute) {
        if (const auto listing = context_.owners->packageListing(program.toStdString()))
            return listing->section(QLatin1Char(':'), 0, 0);
        // A program of its own: an AppImage, something in the home folder or in a folder no
        // package lists. Only a command folder's program is known by its name alone.
        if (InstalledOwnerTable::commandName(program.toStdString()).empty())
            return {};
    }
    const auto owners = context_.owners->answering(LeftoverMatchingRules::programName(lastBundleComponent(program)));
    return owners.empty() ? QString() : owners.front()->name;
}

// The folder (or file) the entry runs from in one of the folders where applications are installed
// by hand (each folder from the program's own upward whose every entry the installation's evidence
// covers, else the program and what is evidenced as its own: climbedFolder), or an AppImage the
// entry runs: a regular file with the header every
// AppImage carries, whatever its name says. A link is never taken for the application's files. An
// image without the AppImage name is taken only in the home folder: elsewhere the administrator
// put it, as one of the commands beside it.
std::vector<FileURL> AppRecordBuilder::installedFilesOf(const QString& program, LauncherReading& reading,
                                                        std::optional<InstalledAppRecord::SharedFolder>& shared) const
{
    if (!program.startsWith(QLatin1Char('/')))
        return {};
    const FileURL path = FileURL::fromPath(program);
    const auto parts = SafetyBlocklistRules::nativeComponents(path);
    for (const FileURL& folder : context_.locations.applicationInstallFolders(context_.systemRoot)) {
        const auto base = SafetyBlocklistRules::nativeComponents(folder);
        if (parts.size() <= base.size() || !std::equal(base.begin(), base.end(), parts.begin()))
            continue;
        const FileURL top = folder.appendingNative(parts[base.size()]);
        const mode_t type = typeOf(top);
        if (type == S_IFDIR && parts.size() > base.size() + 1)
            return climbedFolder(path, top, isInside(folder, context_.locations.home()), shared, launcherEvidence(reading));
        return type == S_IFDIR || type == S_IFREG ? std::vector<FileURL>{top} : std::vector<FileURL>{};
    }
    if ((AppImageFile::hasAppImageName(path.lastComponent()) || isInside(path, context_.locations.home()))
        && AppImageFile::hasAppImageHeader(path))
        return {path};
    // A program of the user's own in ~/bin or ~/.local/bin is the file itself, never the folder.
    if (typeOf(path) == S_IFREG && handInstalled_.isInHomeProgramFolder(path) && handInstalled_.isOwnProgram(path))
        return {path};
    return {};
}

AppFolderClimb::Evidence AppRecordBuilder::launcherEvidence(LauncherReading& reading) const
{
    AppFolderClimb::Evidence evidence;
    const auto& program = mainProgramOf(reading);
    const std::function<void(const std::vector<LauncherProgramResolver::Program>&)> addHanded =
        [&](const std::vector<LauncherProgramResolver::Program>& handed) {
            for (const LauncherProgramResolver::Program& word : handed) {
                if (word.file && typeOf(*word.file) != S_IFDIR)
                    evidence.named.push_back(*word.file);
                addHanded(word.handed);
            }
        };
    if (program) {
        addHanded(program->handed);
        // What runs a folder whole: a Python package run as a module ("python3 -m app"), a game
        // folder LÖVE or Godot runs.
        if (program->file && (program->file->lastComponent() == QLatin1String("__main__.py")))
            evidence.runWhole.push_back(program->file->deletingLastComponent());
        else if (program->file && typeOf(*program->file) == S_IFDIR)
            evidence.runWhole.push_back(*program->file);
    }
    const QString path = reading.entry.value(QStringLiteral("Path")).value_or(QString()).trimmed();
    const QString tryExec = reading.entry.value(QStringLiteral("TryExec")).value_or(QString()).trimmed();
    if (!tryExec.isEmpty()) {
        if (const auto file = resolver_.locate(tryExec, path.startsWith(u'/') ? FileURL::fromPath(path) : context_.locations.home()))
            evidence.named.push_back(*file);
    }
    const QString icon = reading.entry.value(QStringLiteral("Icon")).value_or(QString()).trimmed();
    if (icon.startsWith(u'/'))
        evidence.named.push_back(FileURL::fromPath(icon));
    return evidence;
}

std::vector<FileURL> AppRecordBuilder::climbedFolder(const FileURL& program, const FileURL& top, bool inHome,
                                                     std::optional<InstalledAppRecord::SharedFolder>& shared,
                                                     AppFolderClimb::Evidence evidence) const
{
    if (const auto realTop = realPathOf(top)) {
        const std::string folder = FileURL::fromPath(*realTop).native();
        evidence.launched = namedPrograms().launchedWithin(folder);
        evidence.commands = namedPrograms().linkTargetsWithin(folder);
    }
    evidence.systemRoot = context_.systemRoot;
    const auto climbed = AppFolderClimb::climbFrom(program, top, evidence);
    // A program reached through a link that leads out of the folder lies in no folder of its own.
    if (!climbed)
        return {};
    if (climbed->stopped) {
        std::vector<InstalledAppRecord::StayingEntry> others;
        for (const AppFolderClimb::Kept& kept : climbed->stopped->kept)
            others.push_back({kept.entry, InstalledAppRecord::StayingEntry::Reason(int(kept.reason))});
        shared = InstalledAppRecord::SharedFolder{climbed->stopped->folder, std::move(others),
                                                  climbed->folder.value_or(climbed->parts.front()), !inHome, !climbed->folder};
    }
    // The administrator removes nothing in /opt but a folder directly in it.
    if (climbed->stopped && !inHome)
        return {};
    // Nor one its helper would refuse: the detail then promises only what the helper takes.
    if (!inHome) {
        if (const auto refusal = systemFolderCheck().refusal(top.native())) {
            shared = InstalledAppRecord::SharedFolder{top, {}, top, true, false, QString::fromStdString(*refusal)};
            return {};
        }
    }
    return climbed->parts;
}

std::optional<DesktopEntry> AppRecordBuilder::startedLauncher(const DesktopEntry& entry) const
{
    const QStringList arguments = entry.execArguments().value_or(QStringList());
    const auto program = resolver_.mainProgram(arguments);
    if (!program || program->arguments.isEmpty())
        return std::nullopt;
    const QString name = lastBundleComponent(program->written);
    const QStringList& words = program->arguments;
    // gtk-launch names the launcher by its id; gio launch and dex by its file.
    if (name == QLatin1String("gtk-launch")) {
        QString id = words.front();
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!context_.launchers || id.isEmpty())
            return std::nullopt;
        for (const DesktopLaunchers::Launcher& launcher : *context_.launchers) {
            if (launcher.inEffect && launcher.location.id == id && launcher.entry)
                return launcher.entry;
        }
        return std::nullopt;
    }
    const qsizetype at = name == QLatin1String("gio") && words.front() == QLatin1String("launch") ? 1 : name == QLatin1String("dex") ? 0 : -1;
    if (at < 0 || at >= words.size() || !words.at(at).startsWith(u'/') || !words.at(at).endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    return DesktopEntry::read(FileURL::fromPath(words.at(at)));
}

const SystemFolderCheck& AppRecordBuilder::systemFolderCheck() const
{
    std::call_once(measurements_->folderCheckOnce, [this] {
        // As the administrator's helper reads it: only what the owner of the system's root can change.
        struct stat root {};
        const std::uint32_t owner = ::stat(context_.systemRoot.c_str(), &root) == 0 ? root.st_uid : 0;
        measurements_->folderCheck.emplace(context_.systemRoot, owner);
    });
    return *measurements_->folderCheck;
}

const std::vector<WineInstallRecords::Record>& AppRecordBuilder::wineRecords(const FileURL& prefix) const
{
    const std::lock_guard lock(measurements_->mutex);
    auto& records = measurements_->wineRecords[prefix.path()];
    if (!records)
        records = std::make_shared<const std::vector<WineInstallRecords::Record>>(WineInstallRecords::read(prefix));
    return *records;
}

const NamedPrograms& AppRecordBuilder::namedPrograms() const
{
    std::call_once(measurements_->namedOnce, [this] {
        const FileURL& root = context_.systemRoot;
        measurements_->named = context_.launchers
            ? NamedPrograms::read(LauncherTargetTable::of(*context_.launchers, context_.locations, root).without({}), context_.locations, root)
            : NamedPrograms::read(context_.locations, root);
    });
    return *measurements_->named;
}

QString AppRecordBuilder::launchedProgram(LauncherReading& reading) const
{
    const FileURL& home = context_.locations.home();
    const auto& program = mainProgramOf(reading);
    if (!program)
        return {};
    // Started through a tool (firejail, systemd-run --user, one no table names), the program
    // installed by hand it is handed is the one the launcher is for.
    const std::optional<FileURL>& handed = handedOf(reading).program;
    if ((!handed && !program->file) || handedOf(reading).launcherOnly)
        return {};
    // However the line spells it (a bare name on the search path, ~/bin/tool in a shell's command
    // line, /home/<user>/bin/tool), a link of the home folder stands for what it leads to there.
    const FileURL& file = handed ? *handed : *program->file;
    if (typeOf(file) != S_IFLNK || !isInside(file, home))
        return file.path();
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(file.c_str(), nullptr), &std::free);
    const FileURL resolved = target ? FileURL::fromNative(target.get()) : file;
    return isInside(resolved, home) ? resolved.path() : file.path();
}

// Where the launcher's program runs a file of the application's own packages, that file is the
// program (as for its packages, runsOwnFile); else the program itself.
std::vector<FileURL> AppRecordBuilder::runningPlacesOf(LauncherReading& reading, const QStringList& ownListNames) const
{
    const auto& program = mainProgramOf(reading);
    if (!program)
        return {};
    const auto listOf = [this](const QString& listName) -> const std::vector<std::string>& { return packageFiles(listName).paths; };
    std::vector<FileURL> places;
    const auto add = [&](const LauncherProgramResolver::Program& started) {
        for (FileURL& place : RunningPlaces::of(started, resolver_, *context_.documentOpeners, context_.systemRoot,
                                                context_.locations.programFolders(context_.systemRoot))) {
            if (std::find(places.begin(), places.end(), place) == places.end())
                places.push_back(std::move(place));
        }
    };
    if (ownListNames.isEmpty()) {
        add(*program);
        return places;
    }
    for (const LauncherProgramResolver::Program& handed : program->handed) {
        LauncherProgramResolver::Program alone = *program;
        alone.handed = {handed};
        if (ProgramPackages::runsFileOf(alone, ownListNames, listOf, context_.systemRoot))
            add(handed);
    }
    return places;
}

// A program the launcher names that no shell finds: launchedProgram found no file for the program
// it writes out (a launcher too tangled to read names none).
bool AppRecordBuilder::isMissing(const QString& written, const QStringList& programFiles)
{
    return !written.isEmpty() && programFiles == QStringList{QString()};
}

// Whether the launcher's program is handed a file of the application's own packages: then it is
// what runs the application (an interpreter, an engine), and the application's program is that file.
bool AppRecordBuilder::runsOwnFile(LauncherReading& reading, const QStringList& ownListNames) const
{
    const auto& program = mainProgramOf(reading);
    const auto listOf = [this](const QString& listName) -> const std::vector<std::string>& { return packageFiles(listName).paths; };
    return program && ProgramPackages::runsFileOf(*program, ownListNames, listOf, context_.systemRoot);
}

// What a launcher the user linked into the menu leads to is the application's own only where
// nothing else reads it: inside the application's files (which go anyway), or a desktop file of the
// user's kept directly in a folder of applications installed by hand. Anything else (a file in
// Documents, another launcher the menu shows, a file of the system's) stays.
std::optional<FileURL> AppRecordBuilder::ownLinkTarget(const FileURL& target, const std::vector<FileURL>& files) const
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(target);
    for (const FileURL& file : files) {
        if (SafetyBlocklistRules::isAtOrBelow(key, SafetyBlocklistRules::canonicalPathKey(file)))
            return std::nullopt;
    }
    const QString name = target.lastComponent();
    struct stat st {};
    if (!name.endsWith(QLatin1String(".desktop")) || name.startsWith(QLatin1Char('.')) || ::lstat(target.c_str(), &st) != 0
        || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    const FileURL folder = target.deletingLastComponent();
    for (const FileURL& installFolder : context_.locations.applicationInstallFolders(context_.systemRoot)) {
        if (isInside(installFolder, context_.locations.home()) && installFolder == folder)
            return target;
    }
    return std::nullopt;
}

std::vector<FileURL> AppRecordBuilder::programLinksTo(const std::vector<FileURL>& files) const
{
    std::vector<FileURL> links;
    QStringList targets;
    for (const FileURL& file : files) {
        if (const auto resolved = realPathOf(file))
            targets.append(*resolved);
    }
    if (targets.isEmpty())
        return links;
    const auto leadsIn = [&](const FileURL& link) {
        const auto target = realPathOf(link);
        return target && std::any_of(targets.begin(), targets.end(), [&](const QString& own) {
                   return *target == own || target->startsWith(own + u'/');
               });
    };
    // The administrator's commands of an application in /opt ("/usr/local/bin/code" leading to
    // its bin/code) would lead nowhere once it went: they go with it, with the same approval.
    for (const char* folder : {"usr/local/bin", "usr/local/sbin"}) {
        const FileURL commands = context_.systemRoot.appendingNative(folder);
        std::vector<std::string> names;
        if (FolderNames::listSorted(commands, names) != 0)
            continue;
        for (const std::string& name : names) {
            const FileURL link = commands.appendingNative(name);
            if (typeOf(link) == S_IFLNK && !context_.owners->packageListing(installedPathOf(link, context_.systemRoot))
                && std::all_of(files.begin(), files.end(), [&](const FileURL& file) { return !isInside(file, context_.locations.home()); })
                && leadsIn(link))
                links.push_back(link);
        }
    }
    const FileURL& home = context_.locations.home();
    const std::optional<QString> realHome = realPathOf(home);
    for (const FileURL& folder : context_.locations.programFolders(context_.systemRoot)) {
        // A folder reached through a link is another place's: the removal never walks through one.
        const QString below = QDir(QDir::cleanPath(home.path())).relativeFilePath(QDir::cleanPath(folder.path()));
        if (!realHome || !isInside(folder, home) || realPathOf(folder) != QDir::cleanPath(*realHome + u'/' + below))
            continue;
        std::vector<std::string> names;
        if (FolderNames::listSorted(folder, names) != 0)
            continue;
        for (const std::string& name : names) {
            const FileURL link = folder.appendingNative(name);
            struct stat st {};
            if (FolderNames::isHidden(name) || ::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)
                || st.st_uid != ::geteuid() || std::find(files.begin(), files.end(), link) != files.end())
                continue;
            if (leadsIn(link))
                links.push_back(link);
        }
    }
    return links;
}

std::optional<InstalledAppRecord::UsersOwnProgram> AppRecordBuilder::usersOwnProgramOf(const std::vector<FileURL>& files) const
{
    if (files.empty() || typeOf(files.front()) != S_IFREG || !handInstalled_.isInHomeProgramFolder(files.front())
        || AppImageFile::hasAppImageHeader(files.front()))
        return std::nullopt;
    QFile file;
    const bool script = RegularFile::openInto(file, files.front()) && file.read(2) == "#!";
    return InstalledAppRecord::UsersOwnProgram{files.front(), script};
}

bool AppRecordBuilder::isProtected(const Draft& draft) const
{
    const QString executable = draft.executableName.toLower();
    if (draft.entry.id.toLower().startsWith(QLatin1String("com.korvane.")) || executable == QLatin1String("korvane")
        || executable == QLatin1String("korvanemenubar"))
        return true;
    if (draft.owner.kind != Kind::debianPackage)
        return false;
    const auto package = context_.owners->package(draft.owner.name);
    // A package whose status cannot be read may be essential: it is never offered for removal.
    return !package || isBaseSystemPackage(*package);
}

std::shared_ptr<AppRecordBuilder::PackageSlot> AppRecordBuilder::packageSlot(const QString& listName) const
{
    const std::lock_guard lock(measurements_->mutex);
    auto& entry = measurements_->packages[listName];
    if (!entry)
        entry = std::make_shared<PackageSlot>();
    return entry;
}

const AppRecordBuilder::PackageFiles& AppRecordBuilder::packageFiles(const QString& listName) const
{
    const std::shared_ptr<PackageSlot> slot = packageSlot(listName);
    std::call_once(slot->once, [&] {
        const DpkgDatabase database(context_.systemRoot);
        DpkgPackage package = context_.owners->package(listName).value_or(DpkgPackage());
        if (package.name.isEmpty())
            package.name = listName;
        const auto kept = context_.fileLists ? context_.fileLists->constFind(listName) : InstalledOwnerTable::FileLists::const_iterator();
        slot->files.paths = context_.fileLists && kept != context_.fileLists->constEnd()
            ? DpkgDatabase::parseFileList(*kept)
            : database.fileList(package).value_or(std::vector<std::string>());
        slot->files.programs = commandsAmong(slot->files.paths, context_.systemRoot);
        slot->files.installedAt = InstalledAppScanner::installDate(database.listFile(listName));
    });
    return slot->files;
}

std::int64_t AppRecordBuilder::packageBytes(const QString& listName) const
{
    const std::shared_ptr<PackageSlot> slot = packageSlot(listName);
    const PackageFiles& files = packageFiles(listName);
    std::call_once(slot->measured, [&] { slot->bytes = DpkgDatabase(context_.systemRoot).allocatedBytes(files.paths); });
    return slot->bytes;
}

InstalledAppRecord AppRecordBuilder::complete(const Draft& draft, QStringList& warnings) const
{
    const AppInstallOwner& owner = draft.owner;
    QString version = draft.version;
    std::optional<QDateTime> installedAt;
    QStringList programs;
    switch (owner.kind) {
    case Kind::debianPackage: {
        const PackageFiles& files = packageFiles(owner.name);
        installedAt = files.installedAt;
        programs = files.programs;
        break;
    }
    case Kind::flatpak: {
        const FlatpakInstallation installation = flatpakOf(owner, context_.locations, context_.systemRoot);
        installedAt = InstalledAppScanner::installDate(installation.activeDeploy(owner.name).value_or(owner.files.front()));
        version = installation.version(owner.name, &warnings);
        break;
    }
    case Kind::snap:
        installedAt = owner.files.empty() ? std::nullopt : InstalledAppScanner::installDate(owner.files.back());
        version = SnapInstallation(context_.systemRoot).version(owner.name, &warnings);
        break;
    case Kind::userInstall:
        installedAt = InstalledAppScanner::installDate(owner.files.empty() ? draft.entry.url : owner.files.front());
        break;
    }
    InstalledAppRecord record(draft.entry.id, draft.displayName, draft.bundleName, draft.entry.url, version, 0,
                              installedAt, std::nullopt, {}, draft.isProtected, owner, draft.executableName,
                              draft.windowClass);
    record.entryName = draft.entryName;
    record.unsettledPackageState = draft.unsettledPackageState;
    record.otherLaunchers = draft.otherLaunchers;
    record.shortcutOf = draft.shortcutOf;
    record.launcherIcon = draft.launcherIcon;
    record.winePrefix = draft.winePrefix;
    record.packagedFolder = draft.packagedFolder;
    record.sharedFolder = draft.sharedFolder;
    record.othersTaken = draft.othersTaken;
    record.programs = std::move(programs);
    if (owner.kind == Kind::debianPackage) {
        const auto listOf = [this](const QString& listName) -> const std::vector<std::string>& { return packageFiles(listName).paths; };
        record.programPackages = ProgramPackages::find(record, draft.programFiles, *context_.owners, context_.systemRoot,
                                                       listOf, &isBaseSystemPackage);
        record.startedPrograms = ProgramPackages::startedPrograms(draft.programFiles, *context_.owners, context_.systemRoot, listOf);
        record.missingPrograms = draft.missingPrograms;
        record.runningPlaces = draft.runningPlaces;
        const auto removable = context_.owners->removableLauncherListings(record);
        for (const auto& [launcher, listName] : context_.owners->launcherListings(record)) {
            if (std::find(removable.begin(), removable.end(), std::pair(launcher, listName)) == removable.end())
                record.stayingLaunchers.push_back({launcher, listName});
        }
    }
    if (owner.kind == Kind::userInstall) {
        // A launcher that only starts another owner's program says nothing untold, unless it hands
        // that program a file that looks like the application's and stays.
        record.programUntold = owner.files.empty() && (draft.shortcutOf.isEmpty() || draft.keptProgram) && !draft.isProtected
            && !draft.packagedFolder;
        if (record.programUntold)
            record.keptProgram = draft.keptProgram;
        record.usersOwnProgram = usersOwnProgramOf(owner.files);
        for (FileURL& link : programLinksTo(owner.files))
            record.owner.files.push_back(std::move(link));
        record.foundParts = foundPartsOf(record.owner.files, draft.entry.url, draft.otherLaunchers);
        record.installedBy = installerOfFiles(owner.files.empty() ? draft.entry.url : owner.files.front());
    }
    return record;
}

void AppRecordBuilder::measure(InstalledAppRecord& record) const
{
    const AppInstallOwner& owner = record.owner;
    switch (owner.kind) {
    case Kind::debianPackage: {
        // Its package and the packages that install its launchers go together: a suite's
        // metapackage takes next to nothing, the package of its launchers the program.
        QStringList counted{owner.name};
        record.allocatedBytes = packageBytes(owner.name);
        for (const auto& [launcher, listName] : context_.owners->removableLauncherListings(record)) {
            if (!counted.contains(listName)) {
                counted.append(listName);
                record.allocatedBytes += packageBytes(listName);
            }
        }
        break;
    }
    case Kind::flatpak:
        // A deploy's files are hard links into the installation's repository, whose objects the
        // uninstall prunes along with it.
        for (const FileURL& deploy : owner.files)
            record.allocatedBytes += ApfsSizeCalculator::measureHeldBytes(deploy);
        break;
    case Kind::snap: record.allocatedBytes = measuredTotal(owner.files); break;
    case Kind::userInstall: {
        std::vector<FileURL> parts = owner.files;
        parts.push_back(record.bundleURL);
        for (const AppLauncher& launcher : record.otherLaunchers)
            parts.push_back(launcher.url);
        record.allocatedBytes = measuredTotal(parts);
        break;
    }
    }
    if (!record.isProtected && context_.inspect)
        record.owner.origin = context_.inspect(record);
}

std::vector<AppRecordBuilder::Draft> AppRecordBuilder::groupedByOwner(std::vector<Draft> drafts)
{
    std::vector<Draft> grouped;
    std::vector<std::vector<Draft>> members;
    QHash<QString, std::size_t> slots;
    for (Draft& draft : drafts) {
        const std::optional<QString> key = ownerGroupKey(draft);
        const auto found = key ? slots.constFind(*key) : slots.constEnd();
        if (found != slots.constEnd()) {
            members[*found].push_back(std::move(draft));
            continue;
        }
        if (key)
            slots.insert(*key, members.size());
        members.emplace_back().push_back(std::move(draft));
    }
    for (std::vector<Draft>& group : members) {
        std::size_t main = 0;
        for (std::size_t i = 1; i < group.size(); ++i) {
            if (standsBefore(group[i], group[main]))
                main = i;
        }
        Draft chosen = group[main];
        if (auto name = suiteNameOf(group, main))
            chosen.displayName = *name;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i == main)
                continue;
            chosen.otherLaunchers.push_back(launcherOf(group[i]));
            chosen.isProtected = chosen.isProtected || group[i].isProtected;
            // Launchers of one image may each bring a file of their own (what a linked one leads to).
            AppInstallOwner& owner = chosen.owner;
            for (const FileURL& file : group[i].owner.files) {
                if (std::find(owner.files.begin(), owner.files.end(), file) == owner.files.end())
                    owner.files.push_back(file);
            }
            owner.needsAdministrator = owner.needsAdministrator || group[i].owner.needsAdministrator;
            for (const QString& program : group[i].programFiles) {
                if (!chosen.programFiles.contains(program))
                    chosen.programFiles.append(program);
            }
            for (const FileURL& place : group[i].runningPlaces) {
                if (std::find(chosen.runningPlaces.begin(), chosen.runningPlaces.end(), place) == chosen.runningPlaces.end())
                    chosen.runningPlaces.push_back(place);
            }
            for (const QString& missing : group[i].missingPrograms) {
                if (!chosen.missingPrograms.contains(missing))
                    chosen.missingPrograms.append(missing);
            }
        }
        grouped.push_back(std::move(chosen));
    }
    // Another application's program among what one takes cannot be told apart from its
    // installation: it goes with it, and the detail names that application before anything goes.
    std::vector<QString> programKeys;
    std::vector<QStringList> fileKeys;
    for (const Draft& draft : grouped) {
        const bool own = draft.owner.kind == Kind::userInstall && draft.program && draft.shortcutOf.isEmpty();
        programKeys.push_back(own ? SafetyBlocklistRules::canonicalPathKey(*draft.program) : QString());
        QStringList keys;
        if (draft.owner.kind == Kind::userInstall) {
            for (const FileURL& file : draft.owner.files)
                keys.append(SafetyBlocklistRules::canonicalPathKey(file));
        }
        fileKeys.push_back(std::move(keys));
    }
    for (std::size_t d = 0; d < grouped.size(); ++d) {
        Draft& draft = grouped[d];
        for (std::size_t o = 0; o < grouped.size(); ++o) {
            const Draft& other = grouped[o];
            if (o == d || programKeys[o].isEmpty() || fileKeys[d].isEmpty())
                continue;
            const QString& key = programKeys[o];
            const bool inside = std::any_of(fileKeys[d].begin(), fileKeys[d].end(),
                                            [&](const QString& file) { return SafetyBlocklistRules::isAtOrBelow(key, file); });
            if (!inside || (draft.program && sameFile(*draft.program, *other.program)))
                continue;
            std::vector<FileURL> launchers{other.entry.url};
            for (const AppLauncher& launcher : other.otherLaunchers)
                launchers.push_back(launcher.url);
            draft.othersTaken.push_back({other.displayName, *other.program, std::move(launchers)});
        }
    }
    return grouped;
}

QString AppRecordBuilder::programOf(const QStringList& arguments)
{
    return LauncherProgramResolver::writtenProgram(arguments);
}
