#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/CleanerStoreWork.h"
#include "NimbraApp/ViewModels/InstalledAppSearch.h"
#include "NimbraApp/ViewModels/LaterTurn.h"
#include "NimbraApp/ViewModels/SearchQuery.h"
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include <QCollator>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::int64_t largeAppThreshold = 99'999'999;

bool keptByFilter(const InstalledAppRecord& app, AppListFilter filter, const RunningAppsSnapshot& running)
{
    switch (filter) {
    case AppListFilter::all:
        return true;
    case AppListFilter::user:
        return !app.isProtected;
    case AppListFilter::large:
        return app.bytesWithExclusivePackages() > largeAppThreshold; // asked only once sizes are in
    case AppListFilter::running:
        return AppUninstallExecutor::isRunning(app, running);
    }
    return true;
}

// Negative, zero or positive as a sorts before, with or after b; ties fall to the stable sort.
// Without sizes (still counting, or not counted), a sort by size is by name.
int compareApps(const InstalledAppRecord& a, const InstalledAppRecord& b, AppSortOrder sort, bool hasSizes,
                const QCollator& names)
{
    const auto byName = [&] { return names.compare(a.displayName, b.displayName); };
    // The size a row shows: what uninstalling it with the packages only it needs frees.
    const std::int64_t sizeA = a.bytesWithExclusivePackages();
    const std::int64_t sizeB = b.bytesWithExclusivePackages();
    if (!hasSizes && (sort == AppSortOrder::largest || sort == AppSortOrder::smallest))
        return byName();
    switch (sort) {
    case AppSortOrder::largest:
        return sizeA != sizeB ? (sizeA > sizeB ? -1 : 1) : byName();
    case AppSortOrder::smallest:
        return sizeA != sizeB ? (sizeA < sizeB ? -1 : 1) : byName();
    case AppSortOrder::newest: {
        // An undated application counts as installed in the distant past.
        const QDateTime left = a.installedAt.value_or(QDateTime());
        const QDateTime right = b.installedAt.value_or(QDateTime());
        if (a.installedAt.has_value() != b.installedAt.has_value())
            return a.installedAt ? -1 : 1;
        return left != right ? (left > right ? -1 : 1) : byName();
    }
    case AppSortOrder::name:
        return byName();
    }
    return 0;
}

} // namespace

void CleanerStore::setUninstallerTab(UninstallerTab tab)
{
    if (tab != UninstallerTab::orphaned)
        stopOrphanedLeftoverScan();
    auto state = uninstaller_;
    state.activeTab = tab;
    setUninstaller(std::move(state));
}

void CleanerStore::setAppFilter(AppListFilter filter)
{
    auto state = uninstaller_;
    state.appFilter = filter;
    setUninstaller(std::move(state));
    dropSelectionTheListHides();
}

void CleanerStore::setAppSort(AppSortOrder sort)
{
    auto state = uninstaller_;
    state.appSort = sort;
    setUninstaller(std::move(state));
}

void CleanerStore::setAppSearchText(QString text)
{
    auto state = uninstaller_;
    state.searchText = std::move(text);
    setUninstaller(std::move(state));
    dropSelectionTheListHides();
}

void CleanerStore::loadInstalledApps(bool force)
{
    if (isScanning_ || isCleaning_ || uninstaller_.isLoadingOrphaned)
        return;
    // A listing under way refreshes the running applications when its rows arrive.
    if (!force && uninstaller_.isLoadingApps)
        return;
    if (force) {
        if (appsTask_)
            appsTask_->cancel();
        ++appsGeneration_;
        auto state = uninstaller_;
        state.isLoadingApps = false;
        setUninstaller(std::move(state));
    }
    if (!uninstaller_.isLoadingApps) {
        const std::int64_t generation = beginAppsLoad();
        appsTask_ = TaskHandle();
        fetchInstalledAppsUpdatingStore(generation);
    }
    // Read here while the listing runs on its worker, not before it starts.
    refreshRunningApps();
}

std::int64_t CleanerStore::beginAppsLoad()
{
    ++appsGeneration_;
    auto state = uninstaller_;
    state.isLoadingApps = true;
    setUninstaller(std::move(state));
    return appsGeneration_;
}

// Runs under appsTask as it is when called: the orphan scan and loadInstalledApps set it first.
void CleanerStore::fetchInstalledAppsUpdatingStore(std::optional<std::int64_t> generation, AppsThen then)
{
    const std::int64_t current = generation ? *generation : beginAppsLoad();
    const TaskHandle task = appsTask_.value_or(TaskHandle());
    if (task.isCancelled() || isCleaning_) {
        installedAppsLoaded(current, task, {}, then);
        return;
    }
    onWorker<InstalledAppListing>(
        [services = services_] { return UninstallerServiceCalls::loadInstalledApps(services); },
        [this, current, task, then](InstalledAppListing listing) {
            installedAppsLoaded(current, task, std::move(listing), then);
        });
}

void CleanerStore::installedAppsLoaded(std::int64_t generation, const TaskHandle& task, InstalledAppListing listing,
                                       const AppsThen& then)
{
    if (task.isCancelled() || isCleaning_ || generation != appsGeneration_) {
        if (generation == appsGeneration_) {
            auto state = uninstaller_;
            state.isLoadingApps = false;
            setUninstaller(std::move(state));
        }
    } else {
        const bool counting = bool(listing.measure);
        applyInstalledApps(std::move(listing.apps), counting ? AppSizesState::counting : AppSizesState::measured);
        if (counting)
            measureInstalledApps(generation, task, std::move(listing.measure));
    }
    if (then)
        then(uninstaller_.installedApps);
}

void CleanerStore::applyInstalledApps(std::vector<InstalledAppRecord> apps, AppSizesState sizes)
{
    auto state = uninstaller_;
    QSet<QString> listed;
    for (const auto& app : apps)
        listed.insert(app.pathKey);
    state.installedApps = std::move(apps);
    state.isLoadingApps = false;
    state.appSizes = sizes;
    state.batchSelectedAppKeys.intersect(listed);
    setUninstaller(std::move(state));
    forgetBatchRemovalPlans();
    refreshRunningApps();
    if (uninstaller_.selectedApp && !listed.contains(uninstaller_.selectedApp->pathKey))
        resetSelectedApp(std::nullopt);
}

// The rows are out; their figures are measured on a worker and merged into them, by pathKey, while
// this listing is still the latest. The measuring starts once the rows are drawn: its threads
// would take the processor from the drawing, which a loaded machine then delays by as long again.
void CleanerStore::measureInstalledApps(std::int64_t generation, const TaskHandle& task,
                                        std::function<InstalledAppFigures()> measure)
{
    const auto isLatest = [this, generation, task] {
        return !task.isCancelled() && generation == appsGeneration_ && uninstaller_.appSizes == AppSizesState::counting;
    };
    LaterTurn::post(this, [this, isLatest, measure = std::move(measure)]() mutable {
        if (!isLatest())
            return;
        onWorker<std::optional<InstalledAppFigures>>(
            [measure = std::move(measure)] { return UninstallerServiceCalls::measureInstalledApps(measure); },
            [this, isLatest](std::optional<InstalledAppFigures> figures) {
                if (isLatest())
                    installedAppsMeasured(figures);
            });
    });
}

void CleanerStore::installedAppsMeasured(const std::optional<InstalledAppFigures>& figures)
{
    auto state = uninstaller_;
    // A row the measuring has no figures for is as unmeasured as all of them.
    state.appSizes = figures && figures->applyTo(state.installedApps) ? AppSizesState::measured : AppSizesState::failed;
    std::optional<InstalledAppRecord> selected = state.selectedApp;
    if (selected && figures)
        figures->applyTo(*selected);
    // A detail opened while counting waits for its application's figures to search its leftovers
    // (its packages and what its removal frees rest on them); one opened before the listing reads
    // them again when they changed.
    const bool waiting = state.selectedApp && state.isLoadingLeftovers && !state.leftoversOwnerID;
    const bool changed = selected != state.selectedApp;
    if (state.appSizes == AppSizesState::failed && waiting)
        state.isLoadingLeftovers = false;
    setUninstaller(std::move(state));
    if (uninstaller_.appSizes == AppSizesState::measured && (waiting || changed))
        resetSelectedApp(std::move(selected));
    dropSelectionTheListHides();
    findBatchLeftovers();
}

void CleanerStore::refreshRunningApps()
{
    auto state = uninstaller_;
    if (host_.captureRunningApps)
        state.runningSnapshot = host_.captureRunningApps();
    for (auto failure = state.quitFailures.begin(); failure != state.quitFailures.end();) {
        const QString& key = failure.key();
        const auto app = std::find_if(state.installedApps.begin(), state.installedApps.end(),
                                      [&](const InstalledAppRecord& listed) { return listed.pathKey == key; });
        if (app != state.installedApps.end() && AppUninstallExecutor::isRunning(*app, state.runningSnapshot))
            ++failure;
        else
            failure = state.quitFailures.erase(failure);
    }
    setUninstaller(std::move(state));
    dropSelectionTheListHides();
}

std::vector<InstalledAppRecord> CleanerStore::filteredInstalledApps() const
{
    const bool hasSizes = uninstaller_.appSizes == AppSizesState::measured;
    // The large ones are told only by their sizes: none is shown until they are in.
    if (!hasSizes && uninstaller_.appFilter == AppListFilter::large)
        return {};
    const QString query = SearchQuery::trimmed(uninstaller_.searchText);
    std::vector<InstalledAppRecord> kept;
    for (const auto& app : uninstaller_.installedApps) {
        if (keptByList(app, query))
            kept.push_back(app);
    }
    QCollator names;
    names.setCaseSensitivity(Qt::CaseInsensitive);
    const AppSortOrder sort = uninstaller_.appSort;
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        return compareApps(a, b, sort, hasSizes, names) < 0;
    });
    return kept;
}

bool CleanerStore::keptByList(const InstalledAppRecord& app, const QString& query) const
{
    return InstalledAppSearch::matches(app, query) && keptByFilter(app, uninstaller_.appFilter, uninstaller_.runningSnapshot);
}

// The detail offers its buttons only for the row the list shows selected: one the search, the
// filter or the running applications hide leaves the detail empty rather than act out of sight.
void CleanerStore::dropSelectionTheListHides()
{
    const auto& selected = uninstaller_.selectedApp;
    if (!selected)
        return;
    const auto& apps = uninstaller_.installedApps;
    const auto listed = std::find_if(apps.begin(), apps.end(),
                                     [&](const InstalledAppRecord& app) { return app.pathKey == selected->pathKey; });
    // Not listed at all: the list's own load decides (it drops a selection that left the list).
    if (listed == apps.end())
        return;
    const bool sizesHide = uninstaller_.appFilter == AppListFilter::large && uninstaller_.appSizes != AppSizesState::measured;
    if (sizesHide || !keptByList(*listed, SearchQuery::trimmed(uninstaller_.searchText)))
        resetSelectedApp(std::nullopt);
}

std::optional<QString> CleanerStore::launcherFoundBySearch(const InstalledAppRecord& app) const
{
    return InstalledAppSearch::matchedLauncherName(app, SearchQuery::trimmed(uninstaller_.searchText));
}

bool CleanerStore::isAppRunning(const InstalledAppRecord& app) const
{
    return AppUninstallExecutor::isRunning(app, uninstaller_.runningSnapshot);
}

void CleanerStore::quitRunningApp(const InstalledAppRecord& app)
{
    if (app.isProtected || isCleaning_ || uninstaller_.quittingAppKeys.contains(app.pathKey))
        return;
    runQuitRunningApp(app);
}

void CleanerStore::runQuitRunningApp(const InstalledAppRecord& app, std::function<void(bool)> then)
{
    if (app.isProtected || isCleaning_ || uninstaller_.quittingAppKeys.contains(app.pathKey)) {
        if (then)
            QMetaObject::invokeMethod(this, [then] { then(false); }, Qt::QueuedConnection);
        return;
    }
    auto state = uninstaller_;
    state.quitFailures.remove(app.pathKey);
    state.quittingAppKeys.insert(app.pathKey);
    setUninstaller(std::move(state));
    // The desktop's quit waits for the application to go, so it runs off this thread.
    onWorker<AppQuitOutcome>(
        [quit = host_.quitApp, app] { return quit ? quit(app) : AppQuitOutcome{}; },
        [this, app, then](AppQuitOutcome outcome) { quitFinished(app, outcome, then); });
}

void CleanerStore::quitFinished(const InstalledAppRecord& app, const AppQuitOutcome& outcome, const std::function<void(bool)>& then)
{
    auto state = uninstaller_;
    state.quittingAppKeys.remove(app.pathKey);
    setUninstaller(std::move(state));
    refreshRunningApps();
    const bool quit = outcome.result == AppQuitResult::quit;
    if (!quit && isAppRunning(app)) {
        state = uninstaller_;
        state.quitFailures.insert(app.pathKey, AppQuitFailure{outcome.result, terminalName(outcome)});
        setUninstaller(std::move(state));
        if (outcome.result == AppQuitResult::asking)
            watchQuestion(app);
    }
    if (then)
        then(quit);
}

void CleanerStore::watchQuestion(const InstalledAppRecord& app)
{
    if (!host_.isAsking || watchedQuestions_.contains(app.pathKey))
        return;
    watchedQuestions_.insert(app.pathKey);
    readQuestion(app);
}

void CleanerStore::readQuestion(const InstalledAppRecord& app)
{
    onWorker<bool>([isAsking = host_.isAsking, app] { return isAsking(app); }, [this, app](bool asking) {
        const auto failure = uninstaller_.quitFailures.constFind(app.pathKey);
        // Gone, or another quit's answer replaced it: nothing of this one is left to watch.
        if (failure == uninstaller_.quitFailures.cend() || failure->result != AppQuitResult::asking) {
            watchedQuestions_.remove(app.pathKey);
            return;
        }
        if (!asking) {
            watchedQuestions_.remove(app.pathKey);
            auto state = uninstaller_;
            state.quitFailures.remove(app.pathKey);
            setUninstaller(std::move(state));
            return;
        }
        QTimer::singleShot(questionReadInterval, this, [this, app] { readQuestion(app); });
    });
}

QString CleanerStore::terminalName(const AppQuitOutcome& outcome) const
{
    if (!outcome.terminal)
        return {};
    const auto& apps = uninstaller_.installedApps;
    const auto listed = std::find_if(apps.begin(), apps.end(), [&](const InstalledAppRecord& app) {
        return AppUninstallExecutor::isApplicationProcess(app, *outcome.terminal);
    });
    if (listed != apps.end())
        return listed->displayName;
    if (!outcome.terminal->sanitizedName.isEmpty())
        return outcome.terminal->sanitizedName;
    return outcome.terminal->executableURL ? outcome.terminal->executableURL->lastComponent() : QString();
}
