#pragma once

#include "NimbraAppTests/ViewModels/StoreTestSupport.h"
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerTestSupport.h"
#include "TestSupport/TestPatience.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraApp/Views/Uninstaller/AppIconCache.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace UninstallerTest {

using CleanupTest::waitFor;

// What the fake engines answer. Fill it before the screen is made: the services read it from
// worker threads.
struct Engines {
    std::vector<InstalledAppRecord> apps;
    AppLeftoverSearch leftovers;
    AppBundleInspection inspection;
    OrphanedLeftoverSearch orphans;
    CLIToolScanResult tools;
    std::vector<AppLeftoverItem> toolLeftovers;
    RunningAppsSnapshot running;
    // The orphan scan runs until it is stopped (at most 20 s) and then finds nothing.
    bool orphanScanWaitsForStop = false;
    // An uninstall moves the application to the Trash; without, the test asks for none.
    bool uninstallRemoves = false;
    // Another package manager holding dpkg's locks (the store asks while it inspects a package's
    // application); the inspection then waits until the test sets inspectionGoesOn.
    std::optional<DpkgLock::Holder> packageManagerHolder;
    std::shared_ptr<std::atomic<bool>> inspectionGoesOn = std::make_shared<std::atomic<bool>>(true);
};

// The uninstaller screen over a store whose uninstaller and package services answer from
// `engines`, in a window root with a design environment. It records what the desktop and the
// main window were asked for.
class ScreenFixture {
public:
    explicit ScreenFixture(Engines answers, AppLanguage language = AppLanguage::english)
        : engines(std::make_shared<const Engines>(std::move(answers))), host(language)
    {
        AppIconCache::setLoader([](const InstalledAppRecord& app) { return iconFor(app); });
        CleanerServices services = countingServices(home.url(), calls);
        const auto e = engines;
        services.loadInstalledApps = [e, loads = appLoads] {
            ++*loads;
            return e->apps;
        };
        services.findLeftovers = [e](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token) {
            return e->leftovers;
        };
        services.inspectAppBundle = [e](const InstalledAppRecord&, const CleanerServices::Apps&, std::stop_token stop) {
            while (!*e->inspectionGoesOn && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return e->inspection;
        };
        if (e->packageManagerHolder)
            services.packageManagerHolder = [e] { return e->packageManagerHolder; };
        services.scanOrphanedLeftovers = [e](const CleanerServices::Apps&, const RunningAppsSnapshot&, std::stop_token stop) {
            if (!e->orphanScanWaitsForStop)
                return e->orphans;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestPatience::processMilliseconds);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return OrphanedLeftoverSearch{};
        };
        if (e->uninstallRemoves) {
            services.uninstall = [](const InstalledAppRecord& app, const CleanerServices::Leftovers&, bool,
                                    const RunningAppsSnapshot&, const UninstallWatch&, const CleanerServices::Plan&) {
                return std::vector<CleanupItemOutcome>{CleanupItemOutcome::make(std::nullopt, app.displayName, app.bundleURL,
                                                                                app.allocatedBytes, OutcomeStatus::succeeded,
                                                                                QStringLiteral("Moved to Trash"))};
            };
        }
        services.loadCLITools = [e, loads = toolLoads](std::stop_token) {
            ++*loads;
            return e->tools;
        };
        services.findCLIToolLeftovers = [e](const CLIToolRecord&, const std::vector<CLIToolRecord>&, bool, std::stop_token) {
            return e->toolLeftovers;
        };
        HostActions actions = HostActions::inert();
        actions.captureRunningApps = [this] {
            ++runningCaptures;
            return engines->running;
        };
        actions.revealInFinder = [this](const FileURL& url) { revealed.push_back(url); };
        store = std::make_unique<CleanerStore>(services, actions, preferences.open());
    }

    ~ScreenFixture() { AppIconCache::setLoader({}); }

    // Makes the screen, shows it at `size` and lets its loads finish.
    AppUninstallerView* show(QSize size = {1180, 760}, bool active = true)
    {
        AppUninstallerView::Actions actions;
        actions.onUninstall = [this](const InstalledAppRecord& app) { sheets.push_back(CleanupSheetMode::uninstall(app)); };
        actions.onBatchUninstall = [this](const std::vector<InstalledAppRecord>& apps) {
            sheets.push_back(CleanupSheetMode::batchUninstall(apps));
        };
        actions.onCleanOrphaned = [this](const std::vector<AppLeftoverItem>& items) {
            sheets.push_back(CleanupSheetMode::orphanedLeftovers(items));
        };
        actions.onUninstallCLITool = [this](const CLIToolRecord& tool, const std::vector<AppLeftoverItem>& leftovers) {
            sheets.push_back(CleanupSheetMode::cliToolUninstall(tool, leftovers));
        };
        screen = new AppUninstallerView(store.get(), std::move(actions));
        // Decided before the screen is shown, whatever the test window's activation.
        screen->setAppearsActive(active);
        host.place(screen, size);
        settle();
        return screen;
    }

    // Lets the store's work finish and its changes reach the screen.
    void settle()
    {
        // A change of the turn just ended starts its load a few queued turns later: until then the
        // store reports nothing loading, and the wait below would end before the load began.
        DesignTest::settle();
        EXPECT_TRUE(waitFor([this] {
            const auto& u = store->uninstaller();
            return !u.isLoadingApps && !u.isLoadingLeftovers && !u.isLoadingOrphaned && !store->cliTools().isLoading
                && !store->cliTools().isLoadingLeftovers;
        }));
        finishTurn();
        QCoreApplication::processEvents();
        DesignTest::spin(30);
    }

    void select(const InstalledAppRecord& app)
    {
        store->resetSelectedApp(app);
        settle();
    }

    // A flat icon per application, coloured by its name, so pictures tell rows apart.
    static QImage iconFor(const InstalledAppRecord& app)
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(int(qHash(app.displayName) % 360), 120, 220));
        return image;
    }

    FixtureHome home;
    PreferencesFile preferences;
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    std::shared_ptr<std::atomic<int>> appLoads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> toolLoads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<const Engines> engines;
    int runningCaptures = 0;
    std::vector<FileURL> revealed;
    std::vector<CleanupSheetMode> sheets;
    std::unique_ptr<CleanerStore> store;
    // After the store, so the screen goes first.
    Host host;
    AppUninstallerView* screen = nullptr;
};

// An application found in its desktop entry folder, with a version and a date.
inline InstalledAppRecord datedApp(const QString& name, std::int64_t bytes, const QString& version = QStringLiteral("1.0"))
{
    InstalledAppRecord record = app(name, bytes);
    record.version = version;
    record.installedAt = QDateTime(QDate(2024, 3, 14), QTime(10, 0));
    return record;
}

inline AppLeftoverItem leftoverIn(AppComponentCategory category, const QString& path, std::int64_t bytes,
                                  bool admin = false, bool locked = false, SafetyLevel safety = SafetyLevel::safe)
{
    AppLeftoverItem item = leftover(path, bytes, safety);
    item.componentCategory = category;
    item.requiresAdmin = admin;
    item.isSharedLocked = locked;
    item.isSelectedByDefault = !locked && safety == SafetyLevel::safe;
    return item;
}

} // namespace UninstallerTest
