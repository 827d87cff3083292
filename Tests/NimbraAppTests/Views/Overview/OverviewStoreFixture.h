#pragma once

#include "NimbraAppTests/ViewModels/StoreTestSupport.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"

#include <QWidget>

#include <memory>

// A store over fake services, filled by the test with scan states and results, for the overview
// widgets. The home folder and the preferences file are temporary.
class OverviewStoreFixture {
public:
    static constexpr std::int64_t GB = 1'000'000'000;
    static constexpr std::int64_t MB = 1'000'000;

    explicit OverviewStoreFixture(std::optional<VolumeSpaceSnapshot> volume = VolumeSpaceSnapshot{500 * GB, 180 * GB, 12 * GB},
                                  DetectedDeveloperEnvironment detected = {},
                                  FullDiskAccessStatus access = FullDiskAccessStatus::indeterminate)
        : calls_(std::make_shared<ServiceCalls>()),
          store_(std::make_unique<CleanerStore>(countingServices(home_.url(), calls_, detected, volume, access), HostActions::inert(),
                                                prefs_.open()))
    {
        finishTurn();
    }

    [[nodiscard]] CleanerStore& store() { return *store_; }
    [[nodiscard]] CleanerStore* operator->() { return store_.get(); }

    // A finished scan of these categories: the tree built, every step done unless `completed` says
    // fewer.
    void finishScan(std::vector<CleanupCategorySummary> categories, int completed = 12, int total = 12)
    {
        store_->setIsScanning(false);
        store_->setHasScanned(true);
        setResults(std::move(categories));
        ScanProgress progress = store_->scanProgress();
        progress.completedSteps = completed;
        progress.totalSteps = total;
        store_->setScanProgress(progress);
        finishTurn();
    }

    void setResults(std::vector<CleanupCategorySummary> categories)
    {
        store_->setTreemapRoot(TreemapBuilder::buildRoot(categories));
        store_->setCategories(std::move(categories));
        finishTurn();
    }

    void startScanning(ScanProgress progress)
    {
        store_->setIsScanning(true);
        store_->setTreemapRoot(std::nullopt);
        store_->setCategories({});
        store_->setScanProgress(std::move(progress));
        finishTurn();
    }

    // A plausible set of results across several categories, with caution items and many small
    // files (so the map folds some into its aggregate).
    static std::vector<CleanupCategorySummary> sampleResults()
    {
        using K = CleanupCategoryKind;
        using S = SafetyLevel;
        auto candidates = [](K kind, std::initializer_list<std::pair<const char*, std::int64_t>> items, S safety) {
            std::vector<CleanupCandidate> out;
            for (const auto& [name, bytes] : items)
                out.push_back(makeCandidate(kind, bytes, safety, safety == S::safe, QString::fromUtf8(name)));
            return out;
        };
        std::vector<CleanupCandidate> caches = candidates(
            K::appCaches, {{"Chromium cache", 3200 * MB}, {"Thumbnails", 1400 * MB}, {"Spotify data", 900 * MB}, {"Fontconfig", 60 * MB}},
            S::safe);
        for (int i = 0; i < 40; ++i)
            caches.push_back(makeCandidate(K::appCaches, (4 + i) * MB, S::safe, true, QStringLiteral("cache-%1").arg(i)));
        std::vector<CleanupCategorySummary> out;
        out.push_back(makeSummary(K::projectArtifacts,
                                  candidates(K::projectArtifacts, {{"korvane/build", 5400 * MB}, {"site/node_modules", 1900 * MB}}, S::safe)));
        out.push_back(makeSummary(K::packageManagers, candidates(K::packageManagers, {{"npm cache", 2100 * MB}, {"pip cache", 700 * MB}}, S::safe)));
        out.push_back(makeSummary(K::appCaches, std::move(caches), {QStringLiteral("Cannot read /home/user/.cache/private: Permission denied")}));
        out.push_back(makeSummary(K::appLogs, candidates(K::appLogs, {{"journal exports", 450 * MB}}, S::safe)));
        out.push_back(makeSummary(K::largeFiles, candidates(K::largeFiles, {{"ubuntu-24.04.iso", 6100 * MB}, {"holiday.mov", 2300 * MB}}, S::caution)));
        out.push_back(makeSummary(K::duplicateFiles, candidates(K::duplicateFiles, {{"photos copy", 800 * MB}}, S::caution)));
        out.push_back(makeSummary(K::trash, candidates(K::trash, {{"Trash", 1200 * MB}}, S::safe)));
        return out;
    }

    static ScanProgress sampleProgress(const QDateTime& started)
    {
        ScanProgress progress;
        progress.totalSteps = 5;
        progress.completedSteps = 2;
        progress.startedAt = started;
        progress.currentActivity = QStringLiteral("App caches & Trash · Measuring caches: ~/.cache/chromium");
        progress.activityModuleID = QStringLiteral("appCaches");
        progress.inspectedCount = 18234;
        progress.liveFoundBytes = 9400 * MB;
        auto module = [&](const char* id, const char* title, ScanModuleStatus::State state) {
            ScanModuleStatus m;
            m.id = QString::fromLatin1(id);
            m.title = QString::fromLatin1(title);
            m.state = state;
            m.startedAt = started;
            return m;
        };
        ScanModuleStatus projects = module("projects", "Project artifacts", ScanModuleStatus::State::completed);
        projects.phase = QStringLiteral("Done");
        projects.foundCount = 2;
        projects.foundBytes = 7300 * MB;
        projects.peakFraction = 1;
        projects.finishedAt = started.addMSecs(4300);
        ScanModuleStatus packages = module("packages", "Package managers", ScanModuleStatus::State::completed);
        packages.phase = QStringLiteral("Done");
        packages.foundCount = 1;
        packages.foundBytes = 2100 * MB;
        packages.peakFraction = 1;
        packages.finishedAt = started.addMSecs(12800);
        ScanModuleStatus caches = module("appCaches", "App caches & Trash", ScanModuleStatus::State::running);
        caches.phase = QStringLiteral("Measuring caches");
        caches.currentPath = QStringLiteral("~/.cache/chromium");
        caches.completedItems = 14;
        caches.totalItems = 40;
        caches.foundBytes = 1300 * MB;
        ScanModuleStatus logs = module("appLogs", "App logs", ScanModuleStatus::State::running);
        logs.phase = QStringLiteral("Starting…");
        logs.completedItems = 3;
        ScanModuleStatus large = module("largeFiles", "Large & Old Files", ScanModuleStatus::State::running);
        large.phase = QStringLiteral("Starting…");
        progress.modules = {projects, packages, caches, logs, large};
        return progress;
    }

private:
    FixtureHome home_;
    PreferencesFile prefs_;
    std::shared_ptr<ServiceCalls> calls_;
    std::unique_ptr<CleanerStore> store_;
};
