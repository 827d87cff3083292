/*
 * Lets several applications be ticked and uninstalled in one run, one after another. Ticking
 * starts two background searches for each application, one for what the package manager would
 * remove and one for default leftovers; their results are cached in uninstaller_ by path key and
 * feed the size figures and the readiness test. A generation number makes results asked for before
 * a reset worthless. The run freezes applications, plans and leftovers in stepRun_, and each
 * uninstall's result starts the next, so two removals never overlap within it.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// Two removal paths word "already gone" differently, so both messages are accepted. A skip with
// other wording stays a problem to report.
bool foundGone(const CleanupItemOutcome& outcome)
{
    return outcome.status == OutcomeStatus::skipped
        && (outcome.message == QLatin1String(PrivilegedUninstallRunner::alreadyGoneMessage)
            || outcome.message == QLatin1String(AppUninstallExecutor::alreadyRemovedMessage));
}

bool isPlannedPackage(const CleanupItemOutcome& outcome, const PlannedPackage& package)
{
    return outcome.candidateID && *outcome.candidateID == package.id;
}

// What a batch takes of an application's search by default.
std::vector<AppLeftoverItem> takenByDefault(std::vector<AppLeftoverItem> items)
{
    // One reason is enough to leave an item out: a default-selected item that needs administrator
    // rights is still dropped. Both the search at ticking and the fallback during the run pass
    // through here, so they follow the same rule.
    std::erase_if(items, [](const AppLeftoverItem& item) {
        return !item.isSelectedByDefault || item.isSharedLocked || item.requiresAdmin;
    });
    return items;
}

} // namespace

// Two ticked applications can share what apt removes with them (one depends on the other's
// package): the first run takes it, and the next finds it gone. The package is listed once, where
// it went, and an application whose own package went that way was removed with it: neither is a
// problem of the run.
void CleanerStore::foldEarlierBatchRemovals(const InstalledAppRecord& app, const std::optional<AppRemovalPlan>& plan,
                                            QSet<QString>& packagesGone, std::vector<CleanupItemOutcome>& outcomes)
{
    const bool debian = app.owner.kind == AppInstallOwner::Kind::debianPackage;
    const auto isOwn = [&](const CleanupItemOutcome& outcome) { return debian && outcome.url == app.bundleURL; };
    if (plan) {
        // Say applications A and B both take package lib. A's run puts lib in packagesGone, so B's
        // "already gone" outcome for lib is erased here. Had no earlier application taken lib, the
        // outcome would stay and be shown.
        std::erase_if(outcomes, [&](const CleanupItemOutcome& outcome) {
            return foundGone(outcome) && std::any_of(plan->packages.begin(), plan->packages.end(), [&](const PlannedPackage& package) {
                       return isPlannedPackage(outcome, package) && packagesGone.contains(package.name);
                   });
        });
    }
    // The application's own outcome is rewritten rather than erased, because
    // markUninstalledIfSucceeded needs it to drop the row.
    for (CleanupItemOutcome& outcome : outcomes) {
        if (isOwn(outcome) && foundGone(outcome) && packagesGone.contains(app.owner.name)) {
            outcome.status = OutcomeStatus::succeeded;
            outcome.message = QString::fromLatin1(removedEarlierInBatchMessage);
        }
    }
    // Names are collected last, so that the two steps above compare only with what earlier
    // applications of the batch removed, not with this one's own successes.
    for (const CleanupItemOutcome& outcome : outcomes) {
        if (outcome.status != OutcomeStatus::succeeded)
            continue;
        if (isOwn(outcome))
            packagesGone.insert(app.owner.name);
        if (!plan)
            continue;
        for (const PlannedPackage& package : plan->packages) {
            if (isPlannedPackage(outcome, package))
                packagesGone.insert(package.name);
        }
    }
}

void CleanerStore::setBatchAppSelected(const InstalledAppRecord& app, bool selected)
{
    // Unticking is refused only during a run; ticking also needs an application that may be
    // uninstalled.
    if (isCleaning_ || (selected && !canUninstall(app)))
        return;
    auto state = uninstaller_;
    if (selected)
        state.batchSelectedAppKeys.insert(app.pathKey);
    else
        state.batchSelectedAppKeys.remove(app.pathKey);
    setUninstaller(std::move(state));
    // Starts only searches that are neither cached nor under way. Unticking leaves the cached
    // results in place, so ticking the same application again can use them.
    planBatchRemovals();
}

void CleanerStore::clearBatchAppSelection()
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    state.batchSelectedAppKeys.clear();
    setUninstaller(std::move(state));
}

std::vector<InstalledAppRecord> CleanerStore::batchSelectedApps() const
{
    std::vector<InstalledAppRecord> apps;
    for (const auto& app : uninstaller_.installedApps) {
        // A tick whose application is no longer listed, or may no longer be uninstalled, is passed
        // over here without being cleared.
        if (uninstaller_.batchSelectedAppKeys.contains(app.pathKey) && canUninstall(app))
            apps.push_back(app);
    }
    // Largest first, which is also the order of the run. Equal sizes keep their listed order: 10,
    // 30, 10 becomes 30, then the first 10, then the second.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const auto& a, const auto& b) { return a.allocatedBytes > b.allocatedBytes; });
    return apps;
}

std::int64_t CleanerStore::batchSelectedBundleBytes() const
{
    std::int64_t bytes = 0;
    for (const auto& app : batchSelectedApps())
        bytes += app.allocatedBytes;
    return bytes;
}

CleanerStore::BatchPackages CleanerStore::batchPackagesWithThem(const std::vector<InstalledAppRecord>& apps) const
{
    // A ticked application's package, and a package that installs its launcher, are in that
    // application's figure.
    QSet<QString> counted;
    for (const InstalledAppRecord& app : apps) {
        if (app.owner.kind == AppInstallOwner::Kind::debianPackage)
            counted.insert(app.owner.name);
        if (const auto plan = batchRemovalPlan(app)) {
            for (const PlannedPackage& package : plan->packages) {
                if (package.launcher)
                    counted.insert(package.name);
            }
        }
    }
    // Needs its own pass, after every ticked application has been entered. Say A's plan takes b
    // and lib, B's package is b, and B's plan also takes lib: b is left out as B's own, and lib is
    // counted once, giving a count of 1 and lib's bytes.
    BatchPackages packages;
    for (const InstalledAppRecord& app : apps) {
        const auto plan = batchRemovalPlan(app);
        if (!plan)
            continue;
        for (const PlannedPackage& package : plan->packages) {
            if (counted.contains(package.name))
                continue;
            counted.insert(package.name);
            ++packages.count;
            packages.bytes += package.bytes;
        }
    }
    return packages;
}

std::int64_t CleanerStore::appUninstallBytes(const InstalledAppRecord& app) const
{
    // Until a plan has supplied a figure, the record's own estimate stands in;
    // isAppUninstallBytesPlanned tells the two apart.
    return uninstaller_.plannedAppBytes.value(app.pathKey, app.bytesWithExclusivePackages());
}

bool CleanerStore::isAppUninstallBytesPlanned(const InstalledAppRecord& app) const
{
    return uninstaller_.plannedAppBytes.contains(app.pathKey);
}

bool CleanerStore::isReadyForBatchUninstall() const
{
    if (isScanning_ || isCleaning_ || uninstaller_.isLoadingApps || uninstaller_.isLoadingLeftovers
        || uninstaller_.appSizes != AppSizesState::measured)
        return false;
    const auto apps = batchSelectedApps();
    // The run must not start while a plan or leftover list of a ticked application is outstanding,
    // since performBatchUninstall copies whatever is cached at that moment.
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const InstalledAppRecord& app) { return isPlanningBatchRemoval(app) || isFindingBatchLeftovers(app); }))
        return false;
    // One application that is not running is enough, so a running one does not hold back the rest.
    // With nothing ticked the result is false.
    return std::any_of(apps.begin(), apps.end(), [&](const InstalledAppRecord& app) {
        return !AppUninstallExecutor::isRunning(app, uninstaller_.runningSnapshot);
    });
}

std::optional<AppRemovalPlan> CleanerStore::batchRemovalPlan(const InstalledAppRecord& app) const
{
    const auto found = uninstaller_.batchRemovalPlans.constFind(app.pathKey);
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage || found == uninstaller_.batchRemovalPlans.constEnd())
        return std::nullopt;
    // The cached plan stays as it was computed and the keep-program choice is applied at each
    // read, so changing that choice needs no new planning.
    return found->keepingProgram(uninstaller_.keptProgramAppKeys.contains(app.pathKey));
}

bool CleanerStore::isPlanningBatchRemoval(const InstalledAppRecord& app) const
{
    // False without a planning service or for a protected application: no plan will be made for
    // them, and the readiness test would otherwise wait for ever.
    return services_.planPackageRemoval && app.owner.kind == AppInstallOwner::Kind::debianPackage && !app.isProtected
        && !uninstaller_.batchRemovalPlans.contains(app.pathKey);
}

void CleanerStore::planBatchRemovals()
{
    // Comes before the early return, because leftovers can be searched for even when there is no
    // service to plan packages.
    findBatchLeftovers();
    if (!services_.planPackageRemoval)
        return;
    for (const InstalledAppRecord& app : batchSelectedApps()) {
        // The first test skips applications whose plan is stored, the second those whose plan is
        // still being made.
        if (!isPlanningBatchRemoval(app) || planningBatchKeys_.contains(app.pathKey))
            continue;
        planningBatchKeys_.insert(app.pathKey);
        onWorker<AppRemovalPlan>(
            [services = services_, app, all = uninstaller_.installedApps] {
                return UninstallerServiceCalls::planPackageRemoval(services, app, all);
            },
            [this, key = app.pathKey, generation = batchPlanGeneration_](AppRemovalPlan plan) {
                // forgetBatchRemovalPlans raised the number after this was asked for. The key must
                // stay in the set here, as it may now belong to a newer request for the same
                // application.
                if (generation != batchPlanGeneration_)
                    return;
                planningBatchKeys_.remove(key);
                auto state = uninstaller_;
                // The list may have changed while the worker ran, so the row is looked up afresh.
                // No figure is stored for an application that has left the list, nor from a plan
                // that reports a package problem.
                const auto listed = std::find_if(state.installedApps.begin(), state.installedApps.end(),
                                                 [&](const InstalledAppRecord& app) { return app.pathKey == key; });
                if (listed != state.installedApps.end() && plan.packagesProblem.isEmpty())
                    state.plannedAppBytes.insert(key, plan.bytesWithExclusivePackages(*listed));
                // apt would take part of the system or another application with it: the batch
                // leaves it (canUninstall).
                if (plan.cannotGo())
                    state.batchSelectedAppKeys.remove(key);
                // Last, because the move ends the use of plan. It is stored for an application
                // just unticked as well, which keeps it from being planned again.
                state.batchRemovalPlans.insert(key, std::move(plan));
                setUninstaller(std::move(state));
            });
    }
}

// The leftovers a batch takes by default are found when their application is ticked, so that its
// confirmation names each before anything goes; like the detail's, a search waits for the
// applications' figures.
void CleanerStore::findBatchLeftovers()
{
    if (!services_.findLeftovers || uninstaller_.appSizes != AppSizesState::measured)
        return;
    for (const InstalledAppRecord& app : batchSelectedApps()) {
        if (uninstaller_.batchLeftovers.contains(app.pathKey) || findingBatchLeftoverKeys_.contains(app.pathKey))
            continue;
        findingBatchLeftoverKeys_.insert(app.pathKey);
        onWorker<std::vector<AppLeftoverItem>>(
            [services = services_, app, all = uninstaller_.installedApps] {
                // The empty stop token means this search cannot be stopped; a result that is no
                // longer wanted is dropped by its generation instead.
                return takenByDefault(UninstallerServiceCalls::findLeftovers(services, app, all, {}).items);
            },
            [this, key = app.pathKey, generation = batchPlanGeneration_](std::vector<AppLeftoverItem> items) {
                if (generation != batchPlanGeneration_)
                    return;
                findingBatchLeftoverKeys_.remove(key);
                auto state = uninstaller_;
                // An empty result is stored too: an entry with no items means "searched, nothing
                // to take", while a missing entry means the search is still to finish.
                state.batchLeftovers.insert(key, std::move(items));
                setUninstaller(std::move(state));
            });
    }
}

bool CleanerStore::isFindingBatchLeftovers(const InstalledAppRecord& app) const
{
    // The choice made in the open detail answers for that application, so its cached search need
    // not be waited for.
    return services_.findLeftovers && !uninstaller_.batchLeftovers.contains(app.pathKey) && !batchOwnLeftoverChoice(app);
}

std::optional<std::vector<AppLeftoverItem>> CleanerStore::batchLeftovers(const InstalledAppRecord& app) const
{
    // The user's own ticks in the detail take precedence over the defaults. No value means the
    // leftovers are not known yet, an empty list that none will be taken.
    auto items = batchOwnLeftoverChoice(app);
    if (!items) {
        const auto found = uninstaller_.batchLeftovers.constFind(app.pathKey);
        if (found == uninstaller_.batchLeftovers.constEnd())
            return std::nullopt;
        items = *found;
    }
    const auto plan = batchRemovalPlan(app);
    // While its program stays installed, its folders in the home folder are the program's still.
    if (plan && plan->leavesProgram())
        return std::vector<AppLeftoverItem>{};
    // A package apt removes with the application anyway is named with the plan, not again here.
    if (plan)
        std::erase_if(*items, [&](const AppLeftoverItem& item) { return item.isExclusivePackage() && plan->takes(item.displayName); });
    return items;
}

void CleanerStore::forgetBatchRemovalPlans()
{
    // Raised first, so that results still on their way count as out of date. The sets of keys
    // under way are emptied as well, or the planning started below would skip those applications.
    ++batchPlanGeneration_;
    planningBatchKeys_.clear();
    findingBatchLeftoverKeys_.clear();
    // With nothing cached the state is left alone, sparing a needless update.
    if (!uninstaller_.batchRemovalPlans.isEmpty() || !uninstaller_.plannedAppBytes.isEmpty()
        || !uninstaller_.batchLeftovers.isEmpty()) {
        auto state = uninstaller_;
        state.batchRemovalPlans.clear();
        state.plannedAppBytes.clear();
        state.batchLeftovers.clear();
        setUninstaller(std::move(state));
    }
    planBatchRemovals();
}

void CleanerStore::uninstallBatchApps()
{
    if (!isReadyForBatchUninstall())
        return;
    setIsCleaning(true);
    const TaskHandle handle;
    cleanupTask_ = handle;
    QMetaObject::invokeMethod(this, [this, handle] { performBatchUninstall(handle); }, Qt::QueuedConnection);
}

void CleanerStore::performBatchUninstall(const TaskHandle& task)
{
    auto run = std::make_unique<StepRun>();
    run->kind = StepRun::Kind::batch;
    run->handle = task;
    run->apps = batchSelectedApps();
    // Plans and leftovers are frozen for the whole run, because uninstaller_ changes after each
    // application while later ones must still get what was gathered at the start.
    for (const InstalledAppRecord& app : run->apps) {
        if (const auto plan = batchRemovalPlan(app))
            run->plans.insert(app.pathKey, *plan);
        if (auto leftovers = batchLeftovers(app))
            run->leftovers.insert(app.pathKey, std::move(*leftovers));
    }
    const auto first = run->apps.empty() ? std::nullopt : std::optional(run->apps.front().displayName);
    run->start = beginCleanupRun(int(run->apps.size()), first);
    // Must be in place before the next call, which dereferences stepRun_ at once. An empty batch
    // is finished there without any removal.
    stepRun_ = std::move(run);
    uninstallNextBatchApp();
}

// One application: stop test, leftovers resolved, stop test again, one uninstall call, recorded.
void CleanerStore::uninstallNextBatchApp()
{
    StepRun& run = *stepRun_;
    // Once this returns true the run has been finished, so callers must return without touching
    // it. Of 5 applications with 2 completed, the line reports 3; one whose leftovers were only
    // being resolved counts among them.
    const auto stopped = [this] {
        if (!stepRun_->handle.isCancelled())
            return false;
        stepRun_->logs = {appsCancellationLine(int(stepRun_->apps.size()) - cleanupProgress_.completedItems)};
        finishStepRun();
        return true;
    };
    // Tested before the stop: a stop during the last application leaves nothing unprocessed, so no
    // cancellation line is logged.
    if (run.next == run.apps.size()) {
        finishStepRun();
        return;
    }
    if (stopped())
        return;
    // Copied, since the callbacks below outlive this call.
    const InstalledAppRecord app = run.apps[run.next++];
    auto progress = cleanupProgress_;
    progress.currentItemName = app.displayName;
    setCleanupProgress(std::move(progress));
    resolvedLeftoversForBatch(app, [this, app, stopped](std::vector<AppLeftoverItem> leftovers) {
        if (stopped())
            return;
        // Taken anew for each application, because one may have been opened or closed while
        // earlier ones were being removed.
        const RunningAppsSnapshot running = host_.captureRunningApps ? host_.captureRunningApps() : RunningAppsSnapshot{};
        const auto planned = stepRun_->plans.constFind(app.pathKey);
        std::optional<AppRemovalPlan> plan;
        if (app.owner.kind == AppInstallOwner::Kind::debianPackage && planned != stepRun_->plans.constEnd())
            plan = *planned;
        // While its program stays installed, its folders in the home folder are the program's still.
        if (plan && plan->leavesProgram())
            leftovers.clear();
        // The batch stops after the application in hand, but a stop while its package removal
        // waits for another package manager ends that wait.
        UninstallWatch watch;
        watch.packageManagerStop = stepRun_->handle.token();
        watch.onPackageManagerWaiting = packageManagerWaitHandler(stepRun_->handle);
        onWorker<UninstallerServiceCalls::Outcomes>(
            [services = services_, app, leftovers, permanently = permanentDelete_, running, plan, watch] {
                return UninstallerServiceCalls::uninstall(services, app, leftovers, permanently, running, {}, watch, plan);
            },
            [this, app, plan](UninstallerServiceCalls::Outcomes outcomes) {
                // Has to come first: it edits the outcomes in place, and both the recorded step
                // and the list update must see the edited version.
                foldEarlierBatchRemovals(app, plan, stepRun_->packagesGone, outcomes);
                recordCleanupStep(outcomes, 1);
                markUninstalledIfSucceeded(app, outcomes);
                // The next application starts only from here, after this one's outcomes are
                // recorded, which keeps the removals strictly in turn.
                uninstallNextBatchApp();
            });
    });
}

std::optional<std::vector<AppLeftoverItem>> CleanerStore::batchOwnLeftoverChoice(const InstalledAppRecord& app) const
{
    // Both the selection and the loaded leftovers must be this application's; while its detail is
    // still loading there is no choice to honour. If the user unticked everything, the result is
    // an empty list, not a missing one.
    if (!uninstaller_.selectedApp || uninstaller_.selectedApp->pathKey != app.pathKey
        || uninstaller_.leftoversOwnerID != app.pathKey)
        return std::nullopt;
    auto chosen = selectedLeftovers();
    std::erase_if(chosen, [](const AppLeftoverItem& item) { return item.requiresAdmin || item.isExclusivePackage(); });
    return chosen;
}

// What the batch's confirmation named (batchLeftovers), else, for an application whose leftovers
// were not found before the run (no search service then), its default-selected leftovers.
void CleanerStore::resolvedLeftoversForBatch(const InstalledAppRecord& app,
                                             std::function<void(std::vector<AppLeftoverItem>)> then)
{
    if (stepRun_ != nullptr && stepRun_->leftovers.contains(app.pathKey)) {
        // Queued although the items are at hand, so that the continuation runs after the caller
        // has returned, as it does with a search, instead of nesting one application's step inside
        // another's.
        QMetaObject::invokeMethod(this, [then, items = stepRun_->leftovers.value(app.pathKey)] { then(items); }, Qt::QueuedConnection);
        return;
    }
    // The run's token: a stop while the search runs ends it, and the run stops before this application.
    const std::stop_token stop = stepRun_ ? stepRun_->handle.token() : std::stop_token();
    onWorker<std::vector<AppLeftoverItem>>(
        [services = services_, app, apps = uninstaller_.installedApps, stop] {
            return takenByDefault(UninstallerServiceCalls::findLeftovers(services, app, apps, stop).items);
        },
        std::move(then));
}
