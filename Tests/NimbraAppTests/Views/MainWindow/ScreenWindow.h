#pragma once

#include "MainWindowTestSupport.h"
#include "NimbraAppTests/Shell/FakeUpdateService.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Shell/AppUpdater.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"

#include <QLocale>

#include <memory>

// The whole main window as the program shows it, over a store with every developer tool detected
// (the longest sidebar), a volume of the given size, an update checker and an analytics tracker of
// a build that configured neither. Byte counts are written for US English.
struct ScreenWindow : WindowFixture {
    static constexpr std::int64_t GB = OverviewStoreFixture::GB;

    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<AnalyticsTracker> analytics;
    std::unique_ptr<MainWindowView> view;

    // `adjust`, when given, changes the services before the store is made over them.
    explicit ScreenWindow(AppLanguage language, std::optional<VolumeSpaceSnapshot> snapshot = VolumeSpaceSnapshot{500 * GB, 180 * GB, 0},
                          const std::function<void(CleanerServices&)>& adjust = {})
    {
        DetectedDeveloperEnvironment all;
        all.hasXcode = all.hasDocker = all.hasPackageManagers = all.hasAIModels = all.hasAIAgentData = all.hasProjectWorkspace = true;
        services = countingServices(home.url(), calls, all, snapshot, FullDiskAccessStatus::granted);
        if (adjust)
            adjust(services);
        makeStore();
        localization->setPlainLanguage(language);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        updater = std::make_unique<AppUpdater>(AppUpdater::Availability::unconfigured, QStringLiteral("0.1.0"),
                                               [](std::function<void()>) { return std::make_unique<FakeUpdateService>(); });
        analytics = std::make_unique<AnalyticsTracker>(AnalyticsConfiguration{}, preferences.open(), QStringLiteral("0.1.0"), true,
                                                       [](const AnalyticsTracker::Request&) {});
        visibility.setIsVisible(true);
        view = std::make_unique<MainWindowView>(MainWindowEnvironment{
            .store = *store,
            .monitor = *monitor,
            .windowVisibility = visibility,
            .localization = *localization,
            .updater = updater.get(),
            .analytics = analytics.get(),
            .volumeIdentity = [] {
                return VolumeIdentity::fromMount(QStringLiteral("Home"), QStringLiteral("/home"), QStringLiteral("ext4"));
            },
        });
        finishTurn();
    }

    // Results as a finished scan leaves them, with every safe candidate selected.
    void showResults(std::vector<CleanupCategorySummary> categories)
    {
        store->setTreemapRoot(TreemapBuilder::buildRoot(categories));
        store->setCategories(std::move(categories));
        store->setHasScanned(true);
        ScanProgress progress = store->scanProgress();
        progress.completedSteps = progress.totalSteps = 12;
        store->setScanProgress(progress);
        store->selectSafeCleanupPreset();
        finishTurn();
    }
};
