#include "NimbraApp/Analytics/AnalyticsLifecycleObserver.h"

#include <gtest/gtest.h>

namespace {

// The store values the observer reads, and the events it records.
struct FakeStore {
    bool hasScanned = true;
    int categories = 3;
    std::int64_t reclaimable = 5 * 1024 * 1024 + 1;
    std::optional<CleanupExecutionReport> report;
    bool permanent = false;
    std::vector<std::pair<QString, AnalyticsParams>> events;

    AnalyticsLifecycleObserver observer(bool scanning = false, std::optional<QDateTime> reportStart = std::nullopt)
    {
        return AnalyticsLifecycleObserver(
            {[this] { return hasScanned; }, [this] { return categories; }, [this] { return reclaimable; },
             [this] { return report ? &*report : nullptr; }, [this] { return permanent; }},
            [this](const QString& name, const AnalyticsParams& params) { events.emplace_back(name, params); }, scanning,
            reportStart);
    }
};

AnalyticsParamValue integer(std::int64_t value)
{
    return AnalyticsParamValue::integer(value);
}

TEST(AnalyticsLifecycleObserverTests, OnlyTheEndOfAScanIsReported)
{
    FakeStore store;
    auto observer = store.observer();
    observer.isScanningChanged(true);
    EXPECT_TRUE(store.events.empty());
    observer.isScanningChanged(false);
    ASSERT_EQ(store.events.size(), 1u);
    EXPECT_EQ(store.events[0].first, "app_scan_completed");
    EXPECT_EQ(store.events[0].second, (AnalyticsParams{{"categories_count", integer(3)}, {"reclaimable_mb", integer(5)}}));
    observer.isScanningChanged(false);
    EXPECT_EQ(store.events.size(), 1u);

    store.hasScanned = false;
    observer.isScanningChanged(true);
    observer.isScanningChanged(false);
    EXPECT_EQ(store.events.size(), 1u);
}

TEST(AnalyticsLifecycleObserverTests, SizesAreWholeMebibytes)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0}, {1'048'575, 0}, {1'048'576, 1}, {-5, 0}, {3LL << 40, 3LL << 20}};
    for (const auto& [bytes, mebibytes] : cases)
        EXPECT_EQ(AnalyticsLifecycleObserver::wholeMebibytes(bytes), mebibytes) << bytes;
}

TEST(AnalyticsLifecycleObserverTests, EachNewReportIsReportedWithItsSucceededItems)
{
    FakeStore store;
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    auto observer = store.observer(false, first);
    store.report = CleanupExecutionReport{};
    store.report->outcomes = {
        CleanupItemOutcome::make(std::nullopt, "a", FileURL::fromPath("/a"), 3 * 1024 * 1024, OutcomeStatus::succeeded),
        CleanupItemOutcome::make(std::nullopt, "b", FileURL::fromPath("/b"), 1024 * 1024 - 1, OutcomeStatus::succeeded),
        CleanupItemOutcome::make(std::nullopt, "c", FileURL::fromPath("/c"), 9 * 1024 * 1024, OutcomeStatus::failed),
        CleanupItemOutcome::make(std::nullopt, "d", FileURL::fromPath("/d"), 2 * 1024 * 1024, OutcomeStatus::stopped),
    };
    store.permanent = true;

    observer.cleanupReportStartChanged(first);
    EXPECT_TRUE(store.events.empty());

    observer.cleanupReportStartChanged(first.addSecs(60));
    ASSERT_EQ(store.events.size(), 1u);
    EXPECT_EQ(store.events[0].first, "app_cleanup_completed");
    EXPECT_EQ(store.events[0].second,
              (AnalyticsParams{{"succeeded_count", integer(2)}, {"reclaimed_mb", integer(5)}, {"permanent", integer(1)}}))
        << "what a stop part way removed counts as reclaimed";

    // Clearing the report is no event; a run in which nothing succeeded still is.
    observer.cleanupReportStartChanged(std::nullopt);
    EXPECT_EQ(store.events.size(), 1u);
    store.permanent = false;
    store.report->outcomes.resize(0);
    observer.cleanupReportStartChanged(first.addSecs(120));
    ASSERT_EQ(store.events.size(), 2u);
    EXPECT_EQ(store.events[1].second,
              (AnalyticsParams{{"succeeded_count", integer(0)}, {"reclaimed_mb", integer(0)}, {"permanent", integer(0)}}));

    store.report.reset();
    observer.cleanupReportStartChanged(first.addSecs(180));
    EXPECT_EQ(store.events.size(), 2u);
}

} // namespace
