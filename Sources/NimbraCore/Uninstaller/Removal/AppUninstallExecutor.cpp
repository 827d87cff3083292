#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedLocation.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallRun.h"
#include "NimbraCore/Uninstaller/Removal/ConfigPurgeSelection.h"
#include "NimbraCore/Uninstaller/Leftovers/KnownAppComponentRules.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverRules.h"
#include "NimbraCore/Uninstaller/Leftovers/PkgReceiptInspector.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace {

bool bundleIDMatches(const QString& id, const RunningAppProcessInfo& running, const QString& key)
{
    if (!id.isEmpty() && running.bundleID && running.bundleID->toLower() == id.toLower())
        return true;
    return running.bundleURL && SafetyBlocklistRules::canonicalPathKey(*running.bundleURL) == key;
}

// The places a running executable of the application is or lies in.
std::vector<FileURL> ownPlaces(const InstalledAppRecord& app)
{
    std::vector<FileURL> places{app.bundleURL};
    places.insert(places.end(), app.owner.files.begin(), app.owner.files.end());
    if (app.owner.kind == AppInstallOwner::Kind::snap && !app.owner.name.isEmpty())
        places.push_back(PlatformLocations::snapMountFolder(FileURL::fromNative("/")).appending(app.owner.name));
    places.insert(places.end(), app.runningPlaces.begin(), app.runningPlaces.end());
    return places;
}

// What tells the application's processes, worked out once for a look at many.
class ApplicationProcesses {
public:
    explicit ApplicationProcesses(const InstalledAppRecord& app)
    {
        launchers_.emplace_back(app.id, SafetyBlocklistRules::canonicalPathKey(app.bundleURL));
        for (const AppLauncher& launcher : app.otherLaunchers)
            launchers_.emplace_back(launcher.id, SafetyBlocklistRules::canonicalPathKey(launcher.url));
        for (const FileURL& place : ownPlaces(app)) {
            if (!place.isEmpty())
                places_.push_back(SafetyBlocklistRules::canonicalPathKey(place));
        }
        ownsAppImage_ = std::any_of(app.owner.files.begin(), app.owner.files.end(),
                                    [](const FileURL& file) { return AppImageFile::hasAppImageName(file.lastComponent()); });
    }

    // By the identifier or bundle of the application or of any launcher of its owner: UXTerm
    // running keeps the xterm package.
    [[nodiscard]] bool identifies(const RunningAppProcessInfo& process) const
    {
        return std::any_of(launchers_.begin(), launchers_.end(),
                           [&](const auto& launcher) { return bundleIDMatches(launcher.first, process, launcher.second); });
    }

    // By the program file it runs, the script it runs, or the AppImage it runs from.
    [[nodiscard]] bool runsOwnProgram(const RunningAppProcessInfo& process) const
    {
        return runsOwnFile(process.executableURL) || runsOwnFile(process.scriptURL) || runsOwnFile(process.appImageURL);
    }

    // A program of an AppImage whose image could not be told may be any AppImage's.
    [[nodiscard]] bool mayBeOwnImage(const RunningAppProcessInfo& process) const
    {
        return process.inUntoldAppImage && ownsAppImage_;
    }

    [[nodiscard]] bool runsOwnFile(const std::optional<FileURL>& file) const
    {
        if (!file)
            return false;
        const QString key = SafetyBlocklistRules::canonicalPathKey(*file);
        return std::any_of(places_.begin(), places_.end(),
                           [&](const QString& place) { return SafetyBlocklistRules::isAtOrBelow(key, place); });
    }

private:
    std::vector<std::pair<QString, QString>> launchers_;
    std::vector<QString> places_;
    bool ownsAppImage_ = false;
};

// Whether the removal that follows will take the entry the scan found, so that its service may be
// stopped first: not when the name is empty now, nor when another entry took it (refused here,
// before anything of the user's new entry is touched).
bool leftoverStillAsFound(const std::optional<ValidatedLocation>& location, const AppLeftoverItem& item)
{
    if (!location || !location->leafExists())
        return false;
    if (!item.identity)
        return true;
    switch (GuardedRemoval::checkIdentity(*location, *item.identity)) {
    case GuardedRemoval::IdentityCheck::same: return true;
    case GuardedRemoval::IdentityCheck::gone: return false;
    case GuardedRemoval::IdentityCheck::changed: break;
    }
    throw SafetyViolationError::changedSinceScan(item.url);
}

} // namespace

AppUninstallExecutor::AppUninstallExecutor(Collaborators collaborators) : c_(std::move(collaborators)) {}

AppUninstallExecutor::Collaborators AppUninstallExecutor::live(const FileURL& home)
{
    const FileURL root = FileURL::fromNative("/");
    const auto receipts = std::make_shared<PkgReceiptInspector>(root);
    return {BasePlaceRule::livePlaces(home),
            root,
            GuardedRemoval::trashOf(home),
            liveBootout(),
            [](const RunningAppsSnapshot& snapshot) { return RunningProcessInspector::merged(snapshot); },
            PrivilegedUninstallRunner::live(),
            ProcessRunner::live(),
            [receipts](const QString& package) { return receipts->packageConfigItems(package); },
            [] { return OpenFileTable().openFiles(); }};
}

std::vector<CleanupItemOutcome> AppUninstallExecutor::uninstall(const InstalledAppRecord& app,
                                                                const std::vector<AppLeftoverItem>& leftovers,
                                                                bool permanentlyDelete,
                                                                const RunningAppsSnapshot& activeProcesses,
                                                                const QStringList& pkgReceiptIDs,
                                                                bool allowAdminBundleFallback,
                                                                const UninstallWatch& watch,
                                                                const std::optional<AppRemovalPlan>& plan)
{
    const std::lock_guard lock(mutex_);
    AppUninstallRun run(*this, app, leftovers, permanentlyDelete, activeProcesses, pkgReceiptIDs,
                        allowAdminBundleFallback, watch, plan);
    return run.perform();
}

std::vector<CleanupItemOutcome> AppUninstallExecutor::removeOrphanedLeftovers(const std::vector<AppLeftoverItem>& items,
                                                                              bool permanentlyDelete,
                                                                              const RunningAppsSnapshot& activeProcesses,
                                                                              const UninstallWatch& watch)
{
    const std::lock_guard lock(mutex_);
    std::vector<std::optional<CleanupItemOutcome>> slots(items.size());
    std::vector<CleanupItemOutcome> settled;
    std::vector<AppLeftoverItem> purgeItems;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const AppLeftoverItem& item = items[i];
        if (ConfigPurgeSelection::isPurgeItem(item)) {
            purgeItems.push_back(item);
            continue;
        }
        if (!isInOrphanPlaces(item)) {
            slots[i] = leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(orphanPlaceMessage));
        } else if (auto cancelled = beginLeftover(item, watch, settled)) {
            slots[i] = std::move(*cancelled);
        } else {
            const RunningAppsSnapshot snapshot = c_.captureProcesses(activeProcesses);
            if (OrphanedLeftoverRules::isOwnedByRunningProcess(item, snapshot)
                || OpenFileTable::holdsOpen(item.url, c_.openFiles()))
                slots[i] = leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(orphanInUseMessage));
            else
                slots[i] = removeLeftover(item, std::nullopt, permanentlyDelete, snapshot.executablePaths,
                                          watch.removalWatch(), {}, orphanHomeFolders(item));
        }
        settled.push_back(*slots[i]);
    }
    const std::vector<CleanupItemOutcome> purged = purgeOrphanedConfig(purgeItems, activeProcesses, watch);
    std::vector<CleanupItemOutcome> outcomes;
    for (std::size_t i = 0; i < items.size(); ++i)
        outcomes.push_back(slots[i] ? std::move(*slots[i]) : outcomeFor(items[i], purged));
    return outcomes;
}

std::vector<CleanupItemOutcome> AppUninstallExecutor::purgeOrphanedConfig(const std::vector<AppLeftoverItem>& items,
                                                                          const RunningAppsSnapshot& activeProcesses,
                                                                          const UninstallWatch& watch) const
{
    if (items.empty())
        return {};
    const RunningAppsSnapshot snapshot = c_.captureProcesses(activeProcesses);
    AdminValidation validation = validateAdminItems(items, std::nullopt, snapshot.executablePaths);
    const ConfigPurgeSelection selection = ConfigPurgeSelection::select(validation.valid, {}, c_.packageConfigItems);
    for (const AppLeftoverItem& item : selection.uncovered)
        validation.skipped.push_back(leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(partialPurgeMessage)));
    PrivilegedUninstallPlan plan;
    plan.appName = QStringLiteral("Orphaned leftovers");
    plan.purgeTargets = selection.targets;
    plan.forgetPkgIDs = selection.packages;
    plan.permanentlyDelete = true;
    plan.packageManagerWatch = {watch.waitStop(), watch.onPackageManagerWaiting};
    std::vector<CleanupItemOutcome> outcomes = selection.targets.empty() ? std::vector<CleanupItemOutcome>{}
                                                                         : c_.privilegedExecutor(plan);
    outcomes.insert(outcomes.end(), validation.skipped.begin(), validation.skipped.end());
    return outcomes;
}

CleanupItemOutcome AppUninstallExecutor::outcomeFor(const AppLeftoverItem& item, const std::vector<CleanupItemOutcome>& outcomes)
{
    for (const CleanupItemOutcome& outcome : outcomes) {
        if (outcome.candidateID == item.id)
            return outcome;
    }
    return leftoverOutcome(item, OutcomeStatus::failed, QString::fromLatin1(PrivilegedUninstallRunner::incompleteMessage));
}

AppUninstallExecutor::AdminValidation AppUninstallExecutor::validateAdminItems(const std::vector<AppLeftoverItem>& items,
                                                                               const std::optional<FileURL>& bundleURL,
                                                                               const QSet<QString>& runningPaths) const
{
    AdminValidation validation;
    const SafetyPolicyGuard guard(DeletionOperationContext::privilegedAppUninstall(bundleURL), c_.locations,
                                  c_.systemRoot, runningPaths);
    for (const AppLeftoverItem& item : items) {
        if (item.isSharedLocked) {
            validation.skipped.push_back(leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(sharedMessage)));
            continue;
        }
        try {
            const auto location = GuardedRemoval::resolveItem(guard, item.url, item.identity);
            // The administrator helper examines the item again when it runs; one already replaced
            // is not asked for.
            if (location && location->leafExists() && item.identity
                && GuardedRemoval::checkIdentity(*location, *item.identity) == GuardedRemoval::IdentityCheck::changed)
                throw SafetyViolationError::changedSinceScan(item.url);
            validation.valid.push_back(item);
        } catch (const SafetyViolationError& refusal) {
            validation.skipped.push_back(leftoverOutcome(item, OutcomeStatus::skipped, refusal.errorDescription()));
        } catch (const std::exception& error) {
            validation.skipped.push_back(leftoverOutcome(item, OutcomeStatus::failed, describeError(error)));
        }
    }
    return validation;
}

std::optional<CleanupItemOutcome> AppUninstallExecutor::beginLeftover(const AppLeftoverItem& item, const UninstallWatch& watch,
                                                                     const std::vector<CleanupItemOutcome>& settled)
{
    if (watch.stop.stop_requested())
        return leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(FdTreeRemover::cancelledText));
    if (watch.onLeftoverStarted) {
        watch.onLeftoverStarted(item, int(settled.size()), CleanupItemOutcome::freedBytes(settled));
    }
    return std::nullopt;
}

CleanupItemOutcome AppUninstallExecutor::removeLeftover(const AppLeftoverItem& item,
                                                        const std::optional<FileURL>& appBundleURL, bool permanently,
                                                        const QSet<QString>& runningPaths, const RemovalWatch& watch,
                                                        const QString& launcherIcon, const QStringList& homeFolders) const
{
    if (item.isSharedLocked)
        return leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(sharedMessage));
    const QString docker = SafetyBlocklistRules::canonicalPathKey(c_.locations.dockerDesktopFolder());
    if (SafetyBlocklistRules::isAtOrBelow(SafetyBlocklistRules::canonicalPathKey(item.url), docker))
        return leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(dockerDesktopMessage));
    const auto context = DeletionOperationContext::appUninstall(appBundleURL, launcherIcon, homeFolders);
    const std::int64_t tallyBefore = watch.tally().bytes;
    try {
        const SafetyPolicyGuard guard(context, c_.locations, FileURL::fromNative("/"), runningPaths);
        const auto location = GuardedRemoval::resolveItem(guard, item.url, item.identity);
        if (isUserServiceUnit(item.url) && leftoverStillAsFound(location, item))
            c_.bootout(item.url);
        const auto result = GuardedRemoval::perform(item.url, context, c_.locations.home(), FileURL::fromNative("/"),
                                                    runningPaths, permanently, c_.moveToTrash, false, {}, item.identity,
                                                    watch);
        if (result == GuardedRemoval::RemovalResult::alreadyGone)
            return leftoverOutcome(item, OutcomeStatus::skipped, QString::fromLatin1(alreadyGoneMessage));
        CleanupItemOutcome removed = leftoverOutcome(item, OutcomeStatus::succeeded, std::nullopt);
        removed.movedToTrash = !permanently;
        return removed;
    } catch (const SafetyViolationError& refusal) {
        return leftoverOutcome(item, OutcomeStatus::skipped, refusal.errorDescription());
    } catch (const std::exception& error) {
        return GuardedRemoval::withFreedPart(leftoverOutcome(item, GuardedRemoval::statusOf(error), describeError(error)),
                                             watch, tallyBefore, item.allocatedBytes);
    }
}

// A unit file directly in the user's own service folder: its service is stopped before it goes.
bool AppUninstallExecutor::isUserServiceUnit(const FileURL& url) const
{
    const FileURL folder = c_.locations.configHome().appending(QStringLiteral("systemd/user"));
    return SafetyBlocklistRules::canonicalPathKey(url.deletingLastComponent()) == SafetyBlocklistRules::canonicalPathKey(folder)
        && AdministratorPlaces::isUnitFileName(url.lastComponentNative());
}

// Strictly inside a folder where applications keep their data, settings, caches, state or sandboxes.
bool AppUninstallExecutor::isInOrphanPlaces(const AppLeftoverItem& item) const
{
    const PlatformLocations& places = c_.locations;
    std::vector<FileURL> folders{places.dataHome(), places.configHome(), places.cacheHome(), places.stateHome()};
    for (const FileURL& container : places.containerFolders())
        folders.push_back(container);
    const QString key = SafetyBlocklistRules::canonicalPathKey(item.url);
    return KnownAppComponentRules::isKnownPlace(item.url, places) || !orphanHomeFolders(item).isEmpty()
        || std::any_of(folders.begin(), folders.end(), [&](const FileURL& folder) {
               return SafetyBlocklistRules::isStrictlyBelow(key, SafetyBlocklistRules::canonicalPathKey(folder));
           });
}

QStringList AppUninstallExecutor::orphanHomeFolders(const AppLeftoverItem& item) const
{
    const QString name = item.url.lastComponent();
    const bool named = item.matchKind == LeftoverMatchKind::removedPackage || item.matchKind == LeftoverMatchKind::uninstalledApp;
    if (!named || !name.startsWith(QLatin1Char('.'))
        || SafetyBlocklistRules::canonicalPathKey(item.url.deletingLastComponent())
            != SafetyBlocklistRules::canonicalPathKey(c_.locations.home()))
        return {};
    return {name.mid(1)};
}

bool AppUninstallExecutor::isRunning(const InstalledAppRecord& app, const RunningAppsSnapshot& snapshot)
{
    for (const FileURL& place : ownPlaces(app)) {
        if (!place.isEmpty() && RunningProcessInspector::hasRunningExecutable(place, snapshot.executablePaths))
            return true;
    }
    const ApplicationProcesses processes(app);
    return std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [&](const RunningAppProcessInfo& process) {
        return processes.identifies(process) || processes.runsOwnProgram(process) || processes.mayBeOwnImage(process);
    });
}

bool AppUninstallExecutor::isApplicationProcess(const InstalledAppRecord& app, const RunningAppProcessInfo& process)
{
    const ApplicationProcesses processes(app);
    return processes.identifies(process) || processes.runsOwnProgram(process);
}

AppUninstallExecutor::Bootout AppUninstallExecutor::liveBootout()
{
    return [](const FileURL& unitFile) {
        ProcessRunOptions options;
        options.executableURL = FileURL::fromNative(AdministratorPlaces::systemctl);
        options.arguments = {"--user", "disable", "--now", "--", unitFile.lastComponentNative()};
        options.timeout = std::chrono::duration<double>(10.0);
        try {
            (void)ProcessRunner::run(options);
        } catch (const std::exception&) {
            // A service that cannot be stopped does not keep its file from being removed.
        }
    };
}

ProcessRunOptions AppUninstallExecutor::flatpakUninstall(const QString& appID, bool systemWide, const QStringList& runtimes)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(flatpakProgram);
    options.arguments = {"uninstall", systemWide ? "--system" : "--user", "--noninteractive", appID.toStdString()};
    for (const QString& runtime : runtimes)
        options.arguments.push_back("runtime/" + runtime.toStdString());
    options.timeout = systemWide ? std::chrono::duration<double>(std::numeric_limits<double>::infinity())
                                 : std::chrono::duration<double>(600.0);
    return options;
}

CleanupItemOutcome AppUninstallExecutor::leftoverOutcome(const AppLeftoverItem& item, OutcomeStatus status,
                                                         std::optional<QString> message)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, item.allocatedBytes, status, std::move(message));
}

QString AppUninstallExecutor::describeError(const std::exception& error)
{
    if (const auto* refusal = dynamic_cast<const SafetyViolationError*>(&error))
        return refusal->errorDescription();
    if (const auto* failure = dynamic_cast<const FdTreeRemover::Failure*>(&error))
        return failure->errorDescription();
    if (const auto* failure = dynamic_cast<const FreedesktopTrash::Failure*>(&error))
        return failure->errorDescription();
    if (const auto* failure = dynamic_cast<const ProcessRunnerError*>(&error))
        return failure->errorDescription();
    return QString::fromUtf8(error.what());
}
