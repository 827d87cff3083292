/*
 * Builds the record of closures through which the store reaches the engine layer, and stops the
 * program when a required one is empty. live() makes the long-lived engines, captures them in the
 * closures and hands the record to helpers that add the command-line tool and uninstaller
 * services. The owner table is the main shared state: listing the installed applications fills it,
 * and the engines, the leftover matcher, the package plan and the orphan search read it through
 * that one object. The receipt inspector is shared in the same way by matching, inspection,
 * removal and the orphan search. A closure copied into another, as the package plan is, has to be
 * assigned first.
 */
#include "NimbraApp/ViewModels/CleanerServices.h"

#include "NimbraApp/ViewModels/CurrentOwnerTable.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/ViewModels/SessionRetentionBox.h"
#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolLeftoverMatcher.h"
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"
#include "NimbraCore/CommandLineTools/CLIToolUninstaller.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Probes/FullDiskAccessChecker.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/SystemFigures/VolumeSpaceMonitor.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Support/DeveloperEnvironmentDetector.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"
#include "NimbraCore/Uninstaller/Leftovers/SystemComponentScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/UninstalledAppLog.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"
#include "NimbraStatusKit/Readers/HardwareHealthReader.h"

#include <QDir>
#include <QtGlobal>

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The uninstall executor and the orphan scanner, built once, reading dpkg's records through the
// shared receipt inspector.
void addRemovalServices(CleanerServices& services, const FileURL& home, const std::shared_ptr<PkgReceiptInspector>& receipts,
                        const std::shared_ptr<CurrentOwnerTable>& owners)
{
    // One live collaborator is replaced before the set is moved into the executor, so
    // configuration items are looked up through the shared inspector. The lambda holds its own
    // shared pointer, which keeps the inspector alive as long as the executor.
    AppUninstallExecutor::Collaborators removal = AppUninstallExecutor::live(home);
    removal.packageConfigItems = [receipts](const QString& package) { return receipts->packageConfigItems(package); };
    const auto executor = std::make_shared<AppUninstallExecutor>(std::move(removal));
    OrphanedLeftoverScanner::Collaborators search = OrphanedLeftoverScanner::live(home);
    search.receipts = receipts;
    // The table is asked for when the search needs it. Capturing its present content here would
    // fix the scanner to what was known before the first listing.
    search.owners = [owners] { return owners->get(); };
    const auto orphans = std::make_shared<const OrphanedLeftoverScanner>(std::move(search));
    // An application installed by hand that went is noted, so that the orphan search later finds
    // the folders named after it that the user kept.
    const auto log = std::make_shared<const UninstalledAppLog>(UninstalledAppLog::liveFile(BasePlaceRule::livePlaces(home)));
    // Wraps an uninstall result: the outcomes are shown to the log and then returned unchanged, so
    // the store sees exactly what the executor reported.
    const auto noted = [log](const InstalledAppRecord& app, CleanerServices::Outcomes outcomes) {
        // entryFor decides from the application and its outcomes whether there is anything to
        // note; without an entry the log is not touched. The result of add is dropped, so whatever
        // it returns does not alter the outcomes of a removal that has already run.
        if (const auto entry = UninstalledAppLog::entryFor(app, outcomes, QDate::currentDate()))
            (void)log->add(*entry);
        return outcomes;
    };
    // The empty braces stand for the receipt IDs, so this is the same executor call as
    // uninstallWithReceipts with no receipts named. A change to how one of the two calls the
    // executor usually belongs in both.
    services.uninstall = [executor, noted](const InstalledAppRecord& app, const CleanerServices::Leftovers& leftovers,
                                           bool permanently, const RunningAppsSnapshot& running, const UninstallWatch& watch,
                                           const CleanerServices::Plan& plan) {
        return noted(app, executor->uninstall(app, leftovers, permanently, running, {}, true, watch, plan));
    };
    services.uninstallWithReceipts = [executor, noted](const InstalledAppRecord& app, const CleanerServices::Leftovers& leftovers,
                                                       bool permanently, const RunningAppsSnapshot& running,
                                                       const QStringList& receiptIDs, const UninstallWatch& watch,
                                                       const CleanerServices::Plan& plan) {
        return noted(app, executor->uninstall(app, leftovers, permanently, running, receiptIDs, true, watch, plan));
    };
    services.scanOrphanedLeftovers = [orphans](const CleanerServices::Apps& apps, const RunningAppsSnapshot& running,
                                               std::stop_token stop) {
        // The stop token is moved in because nothing here reads it afterwards. Only the groups and
        // the warnings of the scan are passed on.
        OrphanedLeftoverScan scan = orphans->scan(apps, running, std::move(stop));
        return OrphanedLeftoverSearch{std::move(scan.groups), std::move(scan.warnings)};
    };
    // Uses the same executor as the application removals but leaves out the noting step: no
    // application is uninstalled here, so there is no record from which to make a log entry.
    services.removeOrphanedLeftovers = [executor](const CleanerServices::Leftovers& items, bool permanently,
                                                  const RunningAppsSnapshot& running, const UninstallWatch& watch) {
        return executor->removeOrphanedLeftovers(items, permanently, running, watch);
    };
}

// The inventory, the receipt inspector and the leftover matcher of the uninstaller, built once; the
// receipt inspector's cache is the one the idle release clears.
void addUninstallerServices(CleanerServices& services, const CleanerServices::LiveOptions& options,
                            const std::shared_ptr<CurrentOwnerTable>& owners)
{
    // A reference into the options, good only while this function runs. The closures below capture
    // copies of the locations and the root instead, as they outlive the call.
    const FileURL& home = options.home;
    const FileURL root = FileURL::fromNative("/");
    const PlatformLocations locations = BasePlaceRule::livePlaces(home);
    // A supplied scanner changes only where the listing comes from. The matcher, the inspector and
    // the removals below are still built on the real root and home.
    const auto scanner = options.installedAppScanner
        ? options.installedAppScanner
        : std::make_shared<InstalledAppScanner>(InstalledAppScanner::live(home));
    // The receipts take dpkg's records from the inventory's table while it holds them.
    const auto receipts = std::make_shared<PkgReceiptInspector>(root, [owners] { return owners->held(); });
    const auto matcher = std::make_shared<AppLeftoverMatcher>(locations, root, receipts, [owners] { return owners->get(); },
                                                              PreselectionEvidenceSources::live(root));
    // The owners are stored in the shared table before the rows are returned, so a search started
    // from those rows already finds the owners that belong to them. The three moves take separate
    // members of the result, so none of them empties what another still needs.
    services.loadInstalledApps = [scanner, owners] {
        InstalledAppRows rows = scanner->listRows();
        owners->set(std::move(rows.scan.owners));
        return InstalledAppListing(std::move(rows.scan.records), std::move(rows.measure));
    };
    services.findLeftovers = [matcher](const InstalledAppRecord& app, const CleanerServices::Apps& all,
                                       std::stop_token stop) {
        AppInspectionResult result = matcher->inspectApp(app, all, std::move(stop));
        return AppLeftoverSearch{std::move(result.items), std::move(result.warnings)};
    };
    // apt is asked as the user: a simulation needs no administrator rights.
    services.planPackageRemoval = [owners, runner = ProcessRunner::live()](const InstalledAppRecord& app,
                                                                          const CleanerServices::Apps& all, std::stop_token stop) {
        // The table is fetched once into a local, so the null test and the dereference concern the
        // same one even if a new listing replaces it meanwhile. Without a table the planner gets
        // the empty one from none().
        const auto table = owners->get();
        return PackageRemovalPlanner::plan(app, table ? *table : InstalledOwnerTable::none(), runner, std::move(stop), all);
    };
    services.packageManagerHolder = [root] { return DpkgLock::holder(PlatformLocations::dpkgDatabase(root)); };
    // The plan closure is copied at this point, so planPackageRemoval must already be assigned: an
    // empty function captured here would throw std::bad_function_call when an inspection reached
    // it. Replacing services.planPackageRemoval later does not change what inspections use.
    services.inspectAppBundle = [receipts, locations, root, owners, plan = services.planPackageRemoval](
                                    const InstalledAppRecord& app, const CleanerServices::Apps& all, std::stop_token stop) {
        const auto table = owners->held();
        // The stop token is passed by copy here, unlike in the searches above, because it is
        // tested and handed on again below.
        AppBundleInspection inspection = SystemComponentScanner::inspectBundle(
            app, receipts->matchingReceipts(app, all), locations, root, stop, table ? *table : InstalledOwnerTable::none());
        // The plan is worked out only for an application of a Debian package that is not
        // protected, and not once a stop was asked for, which spares starting the simulation for a
        // result about to be dropped. In the other cases removalPlan stays as inspectBundle left
        // it.
        if (app.owner.kind == AppInstallOwner::Kind::debianPackage && !app.isProtected && !stop.stop_requested())
            inspection.removalPlan = plan(app, all, std::move(stop));
        return inspection;
    };
    addRemovalServices(services, home, receipts, owners);
    // Empties the inspector in place rather than replacing it, because the matcher, the executor
    // and the orphan scanner hold pointers to this same object.
    services.clearCaches = [receipts] { receipts->clearCache(); };
}

// One scanner and one uninstaller for the life of the record; the uninstaller re-lists through
// that same scanner.
void wireCommandLineTools(CleanerServices& services, const FileURL& home)
{
    // The environment is read once here, so the scanner, the uninstaller and the leftover search
    // work from the same locations for the life of the record.
    const CLIToolLocations locations = CLIToolLocations::forHome(home, ProcessRunner::currentEnvironment());
    const CLIToolRunner runner = CLIToolCommands::liveRunner();
    const auto scanner = std::make_shared<const CLIToolScanner>(locations, runner,
                                                                CLIToolScanner::liveExecutables(locations),
                                                                CLIToolScanner::liveLoginPath(),
                                                                CLIToolScanner::liveLoginShell());
    const auto uninstaller = std::make_shared<CLIToolUninstaller>(
        locations, runner, CLIToolUninstaller::rescanThrough(scanner), CLIToolScanner::liveLoginPath(),
        CLIToolUninstaller::liveIsTrusted(), GuardedRemoval::trashOf(home));
    services.loadCLITools = [scanner](std::stop_token stop) { return scanner->scanAll(std::move(stop)); };
    // Needs no scanner, only a copy of the locations. listingComplete is passed on so that the
    // matcher knows whether the list of other tools it compares with is whole.
    services.findCLIToolLeftovers = [locations](const CLIToolRecord& record, const std::vector<CLIToolRecord>& all,
                                                bool listingComplete, std::stop_token stop) {
        return CLIToolLeftoverMatcher::leftovers(record, all, locations, listingComplete, std::move(stop));
    };
    services.uninstallCLITool = [uninstaller](const CLIToolRecord& record, const CleanerServices::Leftovers& leftovers,
                                              bool permanently, std::stop_token stop) {
        return uninstaller->uninstall(record, leftovers, permanently, std::move(stop));
    };
}

} // namespace

// The retention box and the owner table come first because the engines capture both, and the
// engines come before the closures that hold them. The two helpers run last and complete the
// record before it is returned.
CleanerServices CleanerServices::live(LiveOptions options)
{
    // Shared by the closure the engines read and by setAISessionRetentionDays, so a changed
    // preference reaches the engines without building them again.
    const auto retention = std::make_shared<SessionRetentionBox>(options.aiSessionRetentionDays);
    // The log scan tells a conversation program's folder by the owners the inventory lists.
    const auto owners = std::make_shared<CurrentOwnerTable>(BasePlaceRule::livePlaces(options.home), FileURL::fromNative("/"));
    // The days are read at each call and limited while still 64 bits wide, then narrowed to int:
    // -5 gives 0 and 40000 gives 36500. Narrowing first would turn 4294967303 into 7. The braces
    // fill the options by position, so their order must follow the declaration.
    const Engines engines = Engines::live({options.home, {}, std::nullopt, {},
                                           [retention] { return int(std::clamp<std::int64_t>(retention->days(), 0, 36500)); },
                                           options.dockerTrimImage},
                                          [owners] { return owners->get(); });

    CleanerServices services;
    services.home = options.home;
    services.scanSteps = engines.scanSteps();
    services.heldFiles = [] { return OpenFileTable().holdings(); };
    services.scanTrash = [cleaner = engines.appCache] {
        CleanupCategorySummary trash = cleaner->scanTrash();
        // Identities are recorded before the summary is handed out. ItemSize::endsRow compares a
        // row's recorded identity with a later one to notice that the path names another entry by
        // then.
        CleanerSupport::recordIdentities(trash.candidates);
        return trash;
    };
    services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
        return engines.clean(candidate, cleanup);
    };
    // The store calls this from its constructor and from refreshVolume without a try block, so an
    // exception has to become an empty value here.
    services.volumeSnapshot = [home = options.home]() -> std::optional<VolumeSpaceSnapshot> {
        try {
            return VolumeSpaceMonitor::snapshot(home, true);
        } catch (const std::exception&) {
            return std::nullopt; // an unreadable volume shows no figures rather than wrong ones
        }
    };
    services.volumeSnapshotAfterCommit = [home = options.home]() -> std::optional<VolumeSpaceSnapshot> {
        try {
            return VolumeSpaceMonitor::snapshot(home, true, &readCommittedVolumeCapacity);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // Asks the engine made above rather than a new one, since the answer depends on what the last
    // scan found.
    services.originalOfDuplicate = [duplicates = engines.duplicates](const QUuid& copy) { return duplicates->originalOf(copy); };
    services.fullDiskAccess = [] { return FullDiskAccessChecker::liveStatus(); };
    services.isGone = [](const FileURL& url) {
        struct stat st {};
        // lstat looks at the entry itself, so a link whose target is missing still counts as
        // present. errno is read only after a failure. ENOENT and ENOTDIR mean that the path names
        // nothing; another error, such as EACCES, proves nothing and gives false.
        return ::lstat(url.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    };
    services.measureItem = [](const FileURL& url) -> std::optional<ItemSize> {
        struct stat st {};
        // A path that names nothing is a valid answer, a size of 0 that ends its row. Other
        // failures return no value, which tells the caller that the item could not be examined.
        if (::lstat(url.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? std::optional(ItemSize{true, 0, {}}) : std::nullopt;
        ApfsSizeCalculator::Measurement measured = ApfsSizeCalculator::measure(url);
        // A file or a link keeps its row whatever it measures; a folder emptied of everything goes,
        // but not one that only could not be read to its end (a removal that failed on it).
        const bool holdsNothing = S_ISDIR(st.st_mode) && measured.unreadable.empty()
            && ApfsSizeCalculator::holdsNothing(st, measured.bytes);
        // holdsNothing is worked out before the footprint is moved from. The identity lets endsRow
        // drop a row whose path was taken over by another entry, even when that entry has bytes.
        return ItemSize{holdsNothing, measured.bytes, std::move(measured.footprint), ItemIdentityReading::ofEntry(url)};
    };
    services.hardwareHealth = [](bool forceRefresh) { return HardwareHealthReader::read(forceRefresh); };
    services.detectDeveloperEnvironment =
        options.detectDeveloperEnvironment
            ? options.detectDeveloperEnvironment
            : [home = options.home](const std::vector<FileURL>& roots) {
                  // The sign paths are derived from the home and environment inside these
                  // locations, so both arguments of detect describe the same surroundings.
                  const auto locations = DeveloperEnvironmentDetector::Locations::standard(home, roots);
                  return DeveloperEnvironmentDetector::detect(
                      locations, DeveloperEnvironmentDetector::SignPaths::standard(
                                     BasePlaceRule::places(locations.home, locations.environment)));
              };
    services.setAISessionRetentionDays = [retention](std::int64_t days) { retention->setDays(days); };
    wireCommandLineTools(services, options.home);
    // Must receive the same owner table the engines were given: loadInstalledApps fills it, and
    // with a second table the log scan would not see the listed owners.
    addUninstallerServices(services, options, owners);
    return services;
}

CleanerServices::LiveOptions CleanerServices::liveOptions()
{
    LiveOptions options;
    // The other options keep their defaults. CleanerStore::live adds the docker image preference
    // afterwards.
    options.home = FileURL::fromPath(QDir::homePath());
    return options;
}

void CleanerServices::requireEngineServices() const
{
    // Pairs the name to report with whether the closure has a target. A service that becomes
    // required needs a row here; the ones left out are optional and are tested where they are
    // used.
    const std::pair<const char*, bool> present[] = {
        {"cleanItem", bool(cleanItem)},
        {"loadInstalledApps", bool(loadInstalledApps)},
        {"findLeftovers", bool(findLeftovers)},
        {"inspectAppBundle", bool(inspectAppBundle)},
        {"uninstall", bool(uninstall)},
        {"scanOrphanedLeftovers", bool(scanOrphanedLeftovers)},
        {"removeOrphanedLeftovers", bool(removeOrphanedLeftovers)},
        {"loadCLITools", bool(loadCLITools)},
        {"findCLIToolLeftovers", bool(findCLIToolLeftovers)},
        {"uninstallCLITool", bool(uninstallCLITool)},
    };
    for (const auto& [name, isPresent] : present) {
        // The first empty service in table order is the one named: with findLeftovers and
        // uninstall both empty, the message names findLeftovers.
        if (!isPresent)
            qFatal("CleanerServices: the %s service is missing", name);
    }
}
