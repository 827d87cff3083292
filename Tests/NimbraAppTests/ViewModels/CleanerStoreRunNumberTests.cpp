#include "StoreTestSupport.h"

#include <gtest/gtest.h>

// A report belongs to the latest run only when that run wrote it: a run that ends without writing
// one leaves the earlier report, whose run number then no longer matches.
TEST(CleanerStoreRunNumbers, ReportRunMatchesOnlyWhenTheLatestRunWroteIt)
{
    FixtureHome home;
    PreferencesFile preferences;
    CleanerStore store(countingServices(home.url(), std::make_shared<ServiceCalls>()), HostActions::inert(),
                       preferences.open());
    EXPECT_EQ(store.cleanupRunsStarted(), 0);
    EXPECT_EQ(store.cleanupReportRun(), 0);

    store.setIsCleaning(true);
    store.setIsCleaning(true);
    EXPECT_EQ(store.cleanupRunsStarted(), 1) << "only a change to true starts a run";
    store.setCleanupReport(CleanupExecutionReport{});
    store.setIsCleaning(false);
    EXPECT_EQ(store.cleanupReportRun(), 1);

    store.setIsCleaning(true);
    store.setIsCleaning(false);
    EXPECT_EQ(store.cleanupRunsStarted(), 2);
    EXPECT_EQ(store.cleanupReportRun(), 1);
    EXPECT_TRUE(store.cleanupReport().has_value());
}
