#include "NimbraCore/Uninstaller/Inventory/ExclusivePackageFinder.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"


#include <algorithm>
#include <array>

namespace {

using Kind = AppInstallOwner::Kind;

std::vector<FlatpakInstallation> flatpakInstallations(const PlatformLocations& locations, const FileURL& systemRoot)
{
    return {FlatpakInstallation(locations.userFlatpakInstallation(), false),
            FlatpakInstallation(PlatformLocations::systemFlatpakInstallation(systemRoot), true)};
}

// The deployed refs of the user's installation, then of the system's.
using DeployedRefs = std::array<std::vector<FlatpakInstallation::DeployedRef>, 2>;

DeployedRefs deployedRefsOf(const std::vector<FlatpakInstallation>& installations)
{
    return {installations[0].deployedRefs(), installations[1].deployedRefs()};
}

// A ref's application id: "app/<id>/<arch>/<branch>" gives <id>; empty for a runtime.
QString appIDOf(const QString& ref)
{
    return ref.startsWith(QLatin1String("app/")) ? ref.section(u'/', 1, 1) : QString();
}

// The runtime goes when no other application or runtime of either installation names it as its
// runtime or SDK.
std::optional<ExclusivePackage> runtimeOnlyFor(const InstalledAppRecord& app,
                                               const std::vector<FlatpakInstallation>& installations,
                                               const DeployedRefs& refs)
{
    const std::size_t ownIndex = app.owner.needsAdministrator ? 1 : 0;
    const FlatpakInstallation& own = installations[ownIndex];
    const QString runtime = own.runtimeOf(app.owner.name);
    const auto folder = own.runtimeFolder(runtime);
    if (!folder)
        return std::nullopt;
    for (std::size_t index = 0; index < refs.size(); ++index) {
        for (const FlatpakInstallation::DeployedRef& ref : refs[index]) {
            const bool itself = ref.ref == QStringLiteral("runtime/") + runtime
                || (appIDOf(ref.ref) == app.owner.name && index == ownIndex);
            if (itself)
                continue;
            if (!ref.metadataRead || ref.runtime == runtime || ref.sdk == runtime)
                return std::nullopt;
        }
    }
    // Its files are hard links into the installation's repository, pruned along with it.
    return ExclusivePackage{runtime, ApfsSizeCalculator::measureHeldBytes(*folder), *folder};
}

// The applications of the inventory that each Debian package brings with it (see
// InstalledOwnerTable::launcherKeysOf), by the package's owner key.
QHash<QString, std::vector<ExclusivePackage::Application>> applicationsByPackage(const std::vector<InstalledAppRecord>& records,
                                                                                 const InstalledOwnerTable& owners)
{
    QHash<QString, std::vector<ExclusivePackage::Application>> byKey;
    for (const InstalledAppRecord& record : records) {
        for (const QString& key : owners.launcherKeysOf(record)) {
            if (key.startsWith(QLatin1String("deb:")))
                byKey[key].push_back({record.pathKey, record.displayName, true});
        }
    }
    return byKey;
}

QString debianKeyOf(const ExclusivePackage& package)
{
    return InstalledOwnerTable::Owner::keyOf(InstalledOwnerTable::Kind::debianPackage, package.name);
}

bool namesApplication(const ExclusivePackage& package, const QString& pathKey)
{
    return std::any_of(package.applications.begin(), package.applications.end(),
                       [&](const ExclusivePackage::Application& application) { return application.pathKey == pathKey; });
}

// Another application whose own packages are among those the application would take along.
struct CarriedApplication {
    ExclusivePackage::Application application;
    QStringList packages; // as apt names them
};

// Names, in each of the application's packages that is another application's own (apart from the
// application's own source parts), that application; returns those applications with their packages.
std::vector<CarriedApplication> nameApplicationsOfPackages(InstalledAppRecord& app,
                                                           const QHash<QString, std::vector<ExclusivePackage::Application>>& byPackage,
                                                           const InstalledOwnerTable& owners)
{
    const QSet<QString> own = owners.keysOf(app);
    std::vector<CarriedApplication> carried;
    for (ExclusivePackage& package : app.exclusivePackages) {
        const QString key = debianKeyOf(package);
        if (own.contains(key))
            continue;
        for (const ExclusivePackage::Application& other : byPackage.value(key)) {
            if (other.pathKey == app.pathKey || namesApplication(package, other.pathKey))
                continue;
            package.applications.push_back(other);
            const auto known = std::find_if(carried.begin(), carried.end(), [&](const CarriedApplication& entry) {
                return entry.application.pathKey == other.pathKey;
            });
            if (known == carried.end())
                carried.push_back({other, {package.name}});
            else
                known->packages.append(package.name);
        }
    }
    return carried;
}

// What uninstalling the application removes of its own: its package and the packages that install
// its launchers (a suite's metapackage holds none of them), by listName, its own first.
QStringList packagesRemovedWithApplication(const InstalledAppRecord& app, const InstalledOwnerTable& owners)
{
    QStringList names{app.owner.name};
    for (const auto& [launcher, listName] : owners.removableLauncherListings(app)) {
        if (!names.contains(listName))
            names.append(listName);
    }
    return names;
}

// The packages of another application that apt's remove takes along (those of `taken`): its own
// package and those of its launchers, and the packages holding a program of it that goes whole
// with `going` (each of its providers); empty when none of them is taken.
QStringList packagesTakenOf(const InstalledAppRecord& other, const QStringList& taken, const QStringList& going,
                            const InstalledOwnerTable& owners, const ProgramPackages::FileList& listOf)
{
    QStringList own{other.owner.name};
    for (const auto& [launcher, listName] : owners.launcherListings(other))
        own.append(listName);
    QStringList found;
    for (const QString& listName : own) {
        if (taken.contains(listName) && !found.contains(listName))
            found.append(listName);
    }
    for (const InstalledAppRecord::StartedProgram& program : other.startedPrograms) {
        const bool touched = std::any_of(program.providers.begin(), program.providers.end(),
                                         [&](const auto& provider) { return taken.contains(provider.listName); });
        if (!touched || !ProgramPackages::goesWith(program, going, listOf))
            continue;
        for (const auto& provider : program.providers) {
            if (taken.contains(provider.listName) && !found.contains(provider.listName))
                found.append(provider.listName);
        }
    }
    return found;
}

} // namespace

// One analysis and every answer it gave, with the stamps of what it was built from.
struct ExclusivePackageFinder::AptCache {
    FileStamp status;
    std::vector<FileStamp> others; // apt's marks and configuration
    std::shared_ptr<const AptAutoRemoval> analysis;
    QHash<QString, std::vector<ExclusivePackage>> answers; // by the packages the application's removal takes
};

// apt's settings with the stamps of the configuration they were read from.
struct ExclusivePackageFinder::SettingsCache {
    FileURL systemRoot;
    std::vector<FileStamp> stamps;
    AptAutoRemoveSettings settings;
};

ExclusivePackageFinder::ExclusivePackageFinder(Collaborators collaborators, ConfigurationReader readConfiguration)
    : c_(std::move(collaborators)), readConfiguration_(std::move(readConfiguration))
{
}

std::shared_ptr<ExclusivePackageFinder> ExclusivePackageFinder::live(const PlatformLocations& locations,
                                                                     const FileURL& systemRoot)
{
    return std::make_shared<ExclusivePackageFinder>(Collaborators{locations, systemRoot, ProcessRunner::live()},
                                                    &AptAutoRemoveSettings::readConfiguration);
}

void ExclusivePackageFinder::fill(std::vector<InstalledAppRecord>& records, const InstalledOwnerTable& owners)
{
    const std::lock_guard lock(mutex_);
    // apt's marks and configuration are stamped once for the whole inventory, when its first Debian
    // package asks: one analysis answers every record.
    std::optional<std::shared_ptr<const AptAutoRemoval>> analysis;
    const auto analysed = [&] {
        if (!analysis)
            analysis = aptAnalysis(owners);
        return *analysis;
    };
    std::optional<std::optional<std::vector<SnapInstallation::Description>>> snapDescriptions;
    const std::vector<FlatpakInstallation> installations = flatpakInstallations(c_.locations, c_.systemRoot);
    std::optional<DeployedRefs> flatpakRefs;
    for (InstalledAppRecord& record : records) {
        record.exclusivePackages.clear();
        if (record.isProtected || record.owner.name.isEmpty())
            continue;
        switch (record.owner.kind) {
        case Kind::debianPackage: record.exclusivePackages = debianPackages(record, owners, analysed()); break;
        case Kind::flatpak: {
            if (!flatpakRefs)
                flatpakRefs = deployedRefsOf(installations);
            const auto runtime = runtimeOnlyFor(record, installations, *flatpakRefs);
            record.exclusivePackages = runtime ? std::vector<ExclusivePackage>{*runtime} : std::vector<ExclusivePackage>{};
            break;
        }
        case Kind::snap:
            if (!snapDescriptions)
                snapDescriptions = SnapInstallation(c_.systemRoot).describeAll();
            record.exclusivePackages = snaps(record, *snapDescriptions);
            break;
        case Kind::userInstall: break;
        }
    }
    const auto byPackage = applicationsByPackage(records, owners);
    for (InstalledAppRecord& record : records) {
        if (record.owner.kind == Kind::debianPackage && !record.exclusivePackages.empty()) {
            attributeToOtherApplications(record, byPackage, owners, analysed());
            attributeToApplicationsTakenAlong(record, records, owners, analysed());
        }
    }
}

// apt's remove may take along another application installed by hand, or the package holding its
// program (vim-gtk3, GVim's program, depends on vim-common, Vim's launcher): what only that
// application still needs then goes because it goes, and is not this application's own.
void ExclusivePackageFinder::attributeToApplicationsTakenAlong(InstalledAppRecord& app,
                                                               const std::vector<InstalledAppRecord>& records,
                                                               const InstalledOwnerTable& owners,
                                                               const std::shared_ptr<const AptAutoRemoval>& analysis)
{
    if (!analysis)
        return;
    const QStringList removed = packagesRemovedWithApplication(app, owners);
    QStringList taken;
    for (const AptAutoRemoval::Package& package : analysis->takenAlong(removed))
        taken.append(package.listName);
    if (taken.isEmpty())
        return;
    const QStringList going = removed + taken;
    ProgramPackages::ReadLists lists(owners.systemRoot());
    const ProgramPackages::FileList listOf = lists.function();
    for (const InstalledAppRecord& other : records) {
        if (other.pathKey == app.pathKey || other.owner.kind != Kind::debianPackage)
            continue;
        const QStringList kept = packagesTakenOf(other, taken, going, owners, listOf);
        if (kept.isEmpty())
            continue;
        QSet<QString> stillUnneeded;
        for (const AptAutoRemoval::Package& package : analysis->unneededAfterRemoving(removed, kept))
            stillUnneeded.insert(package.aptName);
        for (ExclusivePackage& package : app.exclusivePackages) {
            if (!stillUnneeded.contains(package.name) && !namesApplication(package, other.pathKey))
                package.applications.push_back({other.pathKey, other.displayName, false});
        }
    }
}

// A package apt would take with the application may be another application of the list (LibreOffice
// Math, recommended by LibreOffice Writer): it names that application, and so does every package
// that application needs and nothing else left does.
void ExclusivePackageFinder::attributeToOtherApplications(
    InstalledAppRecord& app, const QHash<QString, std::vector<ExclusivePackage::Application>>& byPackage,
    const InstalledOwnerTable& owners, const std::shared_ptr<const AptAutoRemoval>& analysis)
{
    const std::vector<CarriedApplication> carried = nameApplicationsOfPackages(app, byPackage, owners);
    if (carried.empty() || !analysis)
        return;
    for (const CarriedApplication& other : carried) {
        // What the application would still leave unneeded if the other one stayed is its own.
        QSet<QString> stillUnneeded;
        for (const AptAutoRemoval::Package& package :
             analysis->unneededAfterRemoving(packagesRemovedWithApplication(app, owners), other.packages))
            stillUnneeded.insert(package.aptName);
        for (ExclusivePackage& package : app.exclusivePackages) {
            if (!stillUnneeded.contains(package.name) && !namesApplication(package, other.application.pathKey))
                package.applications.push_back({other.application.pathKey, other.application.displayName, false});
        }
    }
}

std::vector<FileStamp> ExclusivePackageFinder::configurationStamps(const FileURL& systemRoot)
{
    const std::vector<FileURL> places = PlatformLocations::aptConfigurationPlaces(systemRoot);
    std::vector<FileStamp> stamps{FileStamp::of(places.front())};
    for (const FileStamp& stamp : FileStamp::ofFolder(places.back()))
        stamps.push_back(stamp);
    return stamps;
}

std::vector<FileStamp> ExclusivePackageFinder::aptStamps(const InstalledOwnerTable& owners) const
{
    std::vector<FileStamp> stamps{FileStamp::of(PlatformLocations::aptExtendedStates(owners.systemRoot()))};
    for (FileStamp& stamp : configurationStamps(owners.systemRoot()))
        stamps.push_back(std::move(stamp));
    return stamps;
}

void ExclusivePackageFinder::prepare()
{
    const std::lock_guard lock(mutex_);
    (void)settings(c_.systemRoot);
}

AptAutoRemoveSettings ExclusivePackageFinder::settings(const FileURL& systemRoot)
{
    // Stamped before reading, so that a change while reading only makes the next call read again.
    std::vector<FileStamp> stamps = configurationStamps(systemRoot);
    if (!settings_ || settings_->systemRoot != systemRoot || settings_->stamps != stamps) {
        // apt-config is a process (and starts dpkg): the files tell the same where they can.
        std::optional<AptAutoRemoveSettings> read = readConfiguration_ ? readConfiguration_(systemRoot) : std::nullopt;
        if (!read)
            read = AptAutoRemoveSettings::read(c_.runner);
        settings_ = std::make_shared<SettingsCache>(SettingsCache{systemRoot, std::move(stamps), std::move(*read)});
    }
    return settings_->settings;
}

std::shared_ptr<const AptAutoRemoval> ExclusivePackageFinder::aptAnalysis(const InstalledOwnerTable& owners)
{
    if (owners.dpkgStatus().empty())
        return nullptr;
    // Stamped before reading, so that a change while reading only makes the next call read again.
    std::vector<FileStamp> others = aptStamps(owners);
    if (apt_ && apt_->status == owners.dpkgStatusStamp() && apt_->others == others)
        return apt_->analysis;
    const QString native = AptAutoRemoval::nativeArchitectureOf(owners.dpkgStatus());
    AptAutoRemoval::Input input{owners.dpkgStatus(),
                                AptExtendedStates::readAutoInstalled(owners.systemRoot(), native),
                                settings(owners.systemRoot()), native};
    auto cache = std::make_shared<AptCache>();
    cache->status = owners.dpkgStatusStamp();
    cache->others = std::move(others);
    cache->analysis = std::make_shared<const AptAutoRemoval>(std::move(input));
    apt_ = cache;
    return apt_->analysis;
}

std::vector<ExclusivePackage> ExclusivePackageFinder::debianPackages(const InstalledAppRecord& app,
                                                                     const InstalledOwnerTable& owners,
                                                                     const std::shared_ptr<const AptAutoRemoval>& analysis)
{
    if (!analysis)
        return {};
    const QStringList removed = packagesRemovedWithApplication(app, owners);
    const QString key = removed.join(u' ');
    const auto found = apt_->answers.constFind(key);
    if (found != apt_->answers.constEnd())
        return *found;
    const DpkgDatabase database(owners.systemRoot());
    std::vector<ExclusivePackage> packages;
    for (const AptAutoRemoval::Package& package : analysis->unneededAfterRemoving(removed)) {
        // apt's autoremove may take one of priority important; the administrator helper never does.
        if (const auto record = owners.package(package.listName); record && record->isBaseSystem())
            continue;
        packages.push_back({package.aptName, package.bytes, database.listFile(package.listName)});
    }
    apt_->answers.insert(key, packages);
    return packages;
}

std::optional<ExclusivePackage> ExclusivePackageFinder::flatpakRuntimeOnlyFor(const InstalledAppRecord& app,
                                                                               const PlatformLocations& locations,
                                                                               const FileURL& systemRoot)
{
    const std::vector<FlatpakInstallation> installations = flatpakInstallations(locations, systemRoot);
    return runtimeOnlyFor(app, installations, deployedRefsOf(installations));
}

std::vector<ExclusivePackage> ExclusivePackageFinder::snaps(const InstalledAppRecord& app,
                                                            const std::optional<std::vector<SnapInstallation::Description>>& all) const
{
    if (!all)
        return {};
    const SnapInstallation installation(c_.systemRoot);
    std::vector<ExclusivePackage> packages;
    for (const QString& name : SnapInstallation::unneededAfterRemoving(*all, app.owner.name)) {
        std::int64_t bytes = 0;
        for (const FileURL& image : installation.images(name))
            bytes += ApfsSizeCalculator::measureAllocatedBytes(image);
        packages.push_back({name, bytes, PlatformLocations::snapMountFolder(c_.systemRoot).appending(name)});
    }
    return packages;
}
