/*
 * Picks the application to uninstall, loads what would go with it, and keeps the user's choice of
 * leftovers. resetSelectedApp starts a load, loadLeftovers sends a search and an inspection to
 * workers, and applyLeftovers joins both results into the state. The selection methods then edit
 * that result, and the queries derive readiness and freed bytes from it. Changes to uninstaller_
 * are made on a copy and handed over whole through setUninstaller. A generation counter and a task
 * handle keep a late result from landing on another application, and leftoversOwnerID records
 * whose findings are shown.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// The two halves of one leftover load, joined on the GUI thread.
struct LeftoverLoad {
    // Each half stays empty until its worker has answered; the load goes on only when both are
    // set, whichever comes first.
    std::optional<AppLeftoverSearch> search;
    std::optional<AppBundleInspection> inspection;
};

// The inspection's receipts and those of the found items, each once, in code-point order.
QStringList receiptList(const AppBundleInspection& inspection, const std::vector<AppLeftoverItem>& items)
{
    QStringList receipts = inspection.pkgReceiptIDs;
    for (const auto& item : items) {
        if (item.pkgReceiptID)
            receipts.append(*item.pkgReceiptID);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first: b, a, b becomes
    // a, b, b and then a, b.
    std::sort(receipts.begin(), receipts.end());
    receipts.erase(std::unique(receipts.begin(), receipts.end()), receipts.end());
    return receipts;
}

// Not offered while the application's program stays installed: what lies in the home folder (its
// settings, caches and data, which the program still uses), and, when the user keeps the program,
// the packages only the application uses (the program's own among them).
bool heldBackWhileProgramStays(const AppLeftoverItem& item, const AppRemovalPlan& plan)
{
    // The kind of item decides before the admin question: a package only this application uses
    // stays on offer when the program stays for a reason other than the user's choice.
    if (item.isExclusivePackage())
        return plan.keepsProgram;
    return !item.requiresAdmin;
}

// Moves the leftovers between those offered and those held back as the plan leaves the program or
// takes it; those that come back take their default choice again. Largest first, as the search
// gives them.
void holdBackForProgram(UninstallerState& state, const AppRemovalPlan& plan)
{
    // The earlier held-back items are taken out before the list is refilled. Each is judged anew
    // under the current plan and may land in the held-back list again.
    std::vector<AppLeftoverItem> returning = std::move(state.heldBackLeftovers);
    std::vector<AppLeftoverItem> offered;
    state.heldBackLeftovers.clear();
    const auto place = [&](AppLeftoverItem& item, bool comesBack) {
        if (plan.leavesProgram() && heldBackWhileProgramStays(item, plan)) {
            // A held-back item must lose its selection, or its ID would linger in the set while
            // the item is not on offer. The ID is read before the item is moved away on the next
            // step.
            state.selectedLeftoverIDs.remove(item.id);
            state.heldBackLeftovers.push_back(std::move(item));
            return;
        }
        // Only returning items get their default back. An item that was on offer all along keeps
        // the user's choice, even where that differs from the default.
        if (comesBack && item.isSelectedByDefault && !item.isSharedLocked)
            state.selectedLeftoverIDs.insert(item.id);
        offered.push_back(std::move(item));
    };
    for (AppLeftoverItem& item : state.leftovers)
        place(item, false);
    for (AppLeftoverItem& item : returning)
        place(item, true);
    // Returning items were appended at the end, so sizes 50, 20 plus a returning 30 stand as 50,
    // 20, 30 until sorted to 50, 30, 20. The stable sort leaves items of equal size in the order
    // they had.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const AppLeftoverItem& a, const AppLeftoverItem& b) { return a.allocatedBytes > b.allocatedBytes; });
    state.leftovers = std::move(offered);
}

} // namespace

void CleanerStore::resetSelectedApp(std::optional<InstalledAppRecord> app)
{
    if (leftoversTask_)
        leftoversTask_->cancel();
    // Raised even when the selection is cleared, so that results and watch rounds of the earlier
    // load see a different number and stop.
    ++leftoversGeneration_;
    droppedAppLeftovers_ = false;
    auto state = uninstaller_;
    state.selectedApp = app;
    state.dropSelectedAppFindings();
    state.isLoadingLeftovers = app.has_value();
    setUninstaller(std::move(state));
    if (!app) {
        leftoversTask_.reset();
        return;
    }
    // The store and the queued call hold the same task, so a later reset can cancel this load
    // through leftoversTask_ before or after it starts.
    const TaskHandle task;
    leftoversTask_ = task;
    // Queued, so the load begins from the event loop after this call has returned; a second
    // selection made before then cancels it, and loadLeftovers returns at once.
    QMetaObject::invokeMethod(this, [this, app = *app, task] { loadLeftovers(app, task); }, Qt::QueuedConnection);
}

// The leftover search and the bundle inspection run side by side; the result is applied once
// both are in, and only while this load is still the current one.
void CleanerStore::loadLeftovers(const InstalledAppRecord& app, const TaskHandle& task)
{
    if (task.isCancelled())
        return;
    // The search needs the application's figures (its packages, what its removal frees): while they
    // count it waits, and the figures' arrival starts it (installedAppsMeasured); without them it
    // does not run.
    if (uninstaller_.appSizes == AppSizesState::counting)
        return;
    // Ends the loading state without setting leftoversOwnerID; isReadyToUninstall also asks for
    // measured sizes, so the application cannot be removed from here.
    if (uninstaller_.appSizes == AppSizesState::failed) {
        auto state = uninstaller_;
        state.isLoadingLeftovers = false;
        setUninstaller(std::move(state));
        return;
    }
    const std::int64_t generation = leftoversGeneration_;
    // Only a Debian package that may be removed has an apt answer to wait for.
    if (app.owner.kind == AppInstallOwner::Kind::debianPackage && !app.isProtected)
        watchPackageManagerWhileInspecting(generation);
    const auto join = std::make_shared<LeftoverLoad>();
    // Called by both result handlers. The first call finds the other half missing and returns; the
    // second has both and goes on, so the result is applied at most once.
    const auto arrive = [this, app, task, generation, join] {
        if (!join->search || !join->inspection)
            return;
        // The path key is compared as well as the generation, since the findings are stored under
        // the key of the application they were made for.
        if (task.isCancelled() || generation != leftoversGeneration_ || !uninstaller_.selectedApp ||
            uninstaller_.selectedApp->pathKey != app.pathKey)
            return;
        // The state must not change under a running clean, so the result is discarded and only the
        // flag remembers it. The loading state stays on, which keeps isReadyToUninstall false
        // until a new load has been applied.
        if (isCleaning_) {
            droppedAppLeftovers_ = true;
            return;
        }
        applyLeftovers(app, std::move(*join->search), std::move(*join->inspection));
    };
    // Both workers get their own copy of the list, so neither reads the store's state off the GUI
    // thread.
    const auto apps = uninstaller_.installedApps;
    onWorker<AppLeftoverSearch>(
        [services = services_, app, apps, stop = task.token()] {
            return UninstallerServiceCalls::findLeftovers(services, app, apps, stop);
        },
        [join, arrive](AppLeftoverSearch search) {
            join->search = std::move(search);
            arrive();
        });
    onWorker<AppBundleInspection>(
        [services = services_, app, apps, stop = task.token()] {
            return UninstallerServiceCalls::inspectAppBundle(services, app, apps, stop);
        },
        [join, arrive](AppBundleInspection inspection) {
            join->inspection = std::move(inspection);
            arrive();
        });
}

// A package manager that holds dpkg's locks makes apt's answer wait: the detail says who it waits for.
void CleanerStore::watchPackageManagerWhileInspecting(std::int64_t generation)
{
    if (!services_.packageManagerHolder)
        return;
    // The holder is looked up on a worker and the answer handled by the store. The next round is
    // set up only from that answer, so rounds of one load never overlap, and a slow lookup merely
    // delays the next one.
    onWorker<std::optional<DpkgLock::Holder>>([services = services_] { return services.packageManagerHolder(); },
                                              [this, generation](std::optional<DpkgLock::Holder> holder) {
                                                  // This ends the watch: a new selection changes the
                                                  // generation, and a finished load clears
                                                  // isLoadingLeftovers. Without it the timer would go
                                                  // on for good.
                                                  if (generation != leftoversGeneration_ || !uninstaller_.isLoadingLeftovers)
                                                      return;
                                                  // The state is handed over only when the holder
                                                  // changed, not once a second.
                                                  if (uninstaller_.packageManagerHolder != holder) {
                                                      auto state = uninstaller_;
                                                      state.packageManagerHolder = holder;
                                                      setUninstaller(std::move(state));
                                                  }
                                                  QTimer::singleShot(std::chrono::seconds(1), this, [this, generation] {
                                                      watchPackageManagerWhileInspecting(generation);
                                                  });
                                              });
}

void CleanerStore::applyLeftovers(const InstalledAppRecord& app, AppLeftoverSearch search, AppBundleInspection inspection)
{
    auto state = uninstaller_;
    state.packageManagerHolder.reset();
    // A package apt removes with the application anyway is listed there, not again among those only
    // it uses: the detail, the figures and the run then count it once.
    if (inspection.removalPlan && app.owner.kind == AppInstallOwner::Kind::debianPackage) {
        const AppRemovalPlan& plan = *inspection.removalPlan;
        // If the plan already takes a package listed here as exclusive, that entry goes; an
        // exclusive package the plan does not take remains a leftover with its own checkbox and
        // size.
        std::erase_if(search.items, [&](const AppLeftoverItem& item) { return item.isExclusivePackage() && plan.takes(item.displayName); });
        // The figure is stored only when the plan reports no problem with the packages; otherwise
        // an earlier figure for this application, if there is one, stays as it was.
        if (plan.packagesProblem.isEmpty())
            state.plannedAppBytes.insert(app.pathKey, plan.bytesWithExclusivePackages(app));
        // It cannot go, so a batch does not take it either.
        if (plan.cannotGo())
            state.batchSelectedAppKeys.remove(app.pathKey);
        // Restores the user's earlier choice for this application, which setProgramKept stores by
        // path key, so it survives a reload. It comes last because plan refers to the very value
        // replaced here.
        inspection.removalPlan = plan.keepingProgram(state.keptProgramAppKeys.contains(app.pathKey));
    }
    // Must follow the removal of doubled packages and precede the move of search.items below,
    // which would leave nothing to read the receipts from.
    inspection.pkgReceiptIDs = receiptList(inspection, search.items);
    state.bundleInspection = std::move(inspection);
    state.selectedLeftoverIDs.clear();
    for (const auto& item : search.items) {
        if (item.isSelectedByDefault && !item.isSharedLocked)
            state.selectedLeftoverIDs.insert(item.id);
    }
    state.leftovers = std::move(search.items);
    // Emptied before holdBackForProgram runs, since that treats whatever is in this list as
    // returning items and would mix in those of an earlier load.
    state.heldBackLeftovers.clear();
    if (state.bundleInspection.removalPlan)
        holdBackForProgram(state, *state.bundleInspection.removalPlan);
    state.leftoverWarnings = std::move(search.warnings);
    // Set together with the end of loading: from here on uninstallPlan and isReadyToUninstall
    // accept the findings as those of the selected application.
    state.leftoversOwnerID = app.pathKey;
    state.isLoadingLeftovers = false;
    setUninstaller(std::move(state));
}

std::vector<AppLeftoverItem> CleanerStore::selectedLeftovers() const
{
    std::vector<AppLeftoverItem> selected;
    for (const auto& item : uninstaller_.leftovers) {
        // Walks the offered list rather than the ID set, so the result keeps the list's order and
        // an ID without an offered item has no effect.
        if (!item.isSharedLocked && uninstaller_.selectedLeftoverIDs.contains(item.id))
            selected.push_back(item);
    }
    return selected;
}

std::vector<AppLeftoverItem> CleanerStore::selectedAdminLeftovers() const
{
    auto selected = selectedLeftovers();
    std::erase_if(selected, [](const AppLeftoverItem& item) { return !item.requiresAdmin; });
    return selected;
}

int CleanerStore::unlockedLeftoversCount() const
{
    return int(std::count_if(uninstaller_.leftovers.begin(), uninstaller_.leftovers.end(),
                             [](const AppLeftoverItem& item) { return !item.isSharedLocked; }));
}

bool CleanerStore::allUnlockedLeftoversSelected() const
{
    // Tells "all selected" from "nothing to select": with an empty list, or with locked items
    // only, the answer is false.
    bool anyUnlocked = false;
    for (const auto& item : uninstaller_.leftovers) {
        if (item.isSharedLocked)
            continue;
        anyUnlocked = true;
        if (!uninstaller_.selectedLeftoverIDs.contains(item.id))
            return false;
    }
    return anyUnlocked;
}

bool CleanerStore::isReadyToUninstall() const
{
    const auto& app = uninstaller_.selectedApp;
    // Besides idle scans and finished loads, the findings must belong to this application, so a
    // removal never starts from another one's list.
    return app && canUninstall(*app) && !isScanning_ && !isCleaning_ && !uninstaller_.isLoadingApps &&
           uninstaller_.appSizes == AppSizesState::measured &&
           !uninstaller_.isLoadingLeftovers && uninstaller_.leftoversOwnerID == app->pathKey;
}

bool CleanerStore::canUninstall(const InstalledAppRecord& app) const
{
    return !app.isProtected && !refusingPlan(app);
}

const AppRemovalPlan* CleanerStore::refusingPlan(const InstalledAppRecord& app) const
{
    // The inspected plan of the selected application is asked first; if it does not refuse, the
    // batch plan can still do so. The pointer leads into uninstaller_, so use it before the state
    // is replaced.
    const auto& selected = uninstaller_.selectedApp;
    const auto& inspected = uninstaller_.bundleInspection.removalPlan;
    if (selected && selected->pathKey == app.pathKey && uninstaller_.leftoversOwnerID == app.pathKey && inspected
        && inspected->cannotGo())
        return &*inspected;
    const auto batch = uninstaller_.batchRemovalPlans.constFind(app.pathKey);
    return batch != uninstaller_.batchRemovalPlans.constEnd() && batch->cannotGo() ? &*batch : nullptr;
}

const std::optional<AppRemovalPlan>& CleanerStore::uninstallPlan() const
{
    // Gives the returned reference something lasting to point to when no findings belong to the
    // selection.
    static const std::optional<AppRemovalPlan> none;
    const auto& app = uninstaller_.selectedApp;
    if (!app || uninstaller_.leftoversOwnerID != app->pathKey)
        return none;
    return uninstaller_.bundleInspection.removalPlan;
}

std::int64_t CleanerStore::uninstallReclaimableBytes() const
{
    if (!isReadyToUninstall())
        return 0;
    const auto& plan = uninstallPlan();
    // With a plan its own figures count, otherwise the application's allocated size. A plan that
    // removes 300 bytes plus 50 in packages, with selected leftovers of 20 and 5, gives 375.
    std::int64_t bytes = plan ? plan->removedBytes + plan->packageBytes() : uninstaller_.selectedApp->allocatedBytes;
    for (const auto& item : selectedLeftovers())
        bytes += item.allocatedBytes;
    return bytes;
}

void CleanerStore::setProgramKept(bool keep)
{
    const auto& plan = uninstallPlan();
    // Does nothing when the choice is already as asked, so the leftovers are not sorted anew for
    // no change.
    if (isCleaning_ || !plan || !plan->offersProgram() || plan->keepsProgram == keep)
        return;
    auto state = uninstaller_;
    if (keep)
        state.keptProgramAppKeys.insert(state.selectedApp->pathKey);
    else
        state.keptProgramAppKeys.remove(state.selectedApp->pathKey);
    // The plan is switched first, because holdBackForProgram decides from it which leftovers to
    // offer. Keeping the program withdraws items and their selection; taking it brings them back
    // with their defaults.
    state.bundleInspection.removalPlan = plan->keepingProgram(keep);
    holdBackForProgram(state, *state.bundleInspection.removalPlan);
    setUninstaller(std::move(state));
}

bool CleanerStore::isProgramKept() const
{
    const auto& plan = uninstallPlan();
    return plan && plan->keepsProgram;
}

void CleanerStore::setLeftoverSelected(const AppLeftoverItem& item, bool selected)
{
    const auto& listed = uninstaller_.leftovers;
    // The item may come from an older list or have been held back since; only an ID still on offer
    // may enter the selection.
    const bool known = std::any_of(listed.begin(), listed.end(), [&](const auto& l) { return l.id == item.id; });
    if (isCleaning_ || item.isSharedLocked || !known)
        return;
    auto state = uninstaller_;
    if (selected)
        state.selectedLeftoverIDs.insert(item.id);
    else
        state.selectedLeftoverIDs.remove(item.id);
    setUninstaller(std::move(state));
}

void CleanerStore::setLeftoverGroupSelected(AppComponentCategory group, bool selected)
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    for (const auto& item : state.leftovers) {
        // Locked items are skipped both ways, and other groups keep their selection.
        if (item.componentCategory != group || item.isSharedLocked)
            continue;
        if (selected)
            state.selectedLeftoverIDs.insert(item.id);
        else
            state.selectedLeftoverIDs.remove(item.id);
    }
    setUninstaller(std::move(state));
}

bool CleanerStore::isLeftoverGroupSelected(AppComponentCategory group) const
{
    // A group with no unlocked items counts as not selected, as in allUnlockedLeftoversSelected.
    bool any = false;
    for (const auto& item : uninstaller_.leftovers) {
        if (item.componentCategory != group || item.isSharedLocked)
            continue;
        any = true;
        if (!uninstaller_.selectedLeftoverIDs.contains(item.id))
            return false;
    }
    return any;
}

void CleanerStore::selectSafeLeftovers()
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    // Replaces the selection instead of adding to it: an item that is not rated safe is dropped
    // even if the user had ticked it.
    state.selectedLeftoverIDs.clear();
    for (const auto& item : state.leftovers) {
        if (item.safety == SafetyLevel::safe && !item.isSharedLocked)
            state.selectedLeftoverIDs.insert(item.id);
    }
    setUninstaller(std::move(state));
}

void CleanerStore::setAllLeftoversSelected(bool selected)
{
    if (isCleaning_)
        return;
    auto state = uninstaller_;
    // Clearing first serves both directions: with false nothing is added afterwards, with true the
    // set ends up holding just the unlocked items on offer.
    state.selectedLeftoverIDs.clear();
    for (const auto& item : state.leftovers) {
        if (selected && !item.isSharedLocked)
            state.selectedLeftoverIDs.insert(item.id);
    }
    setUninstaller(std::move(state));
}
