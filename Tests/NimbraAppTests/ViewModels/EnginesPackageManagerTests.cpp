/*
 * Runs the package-manager step from scan to cleanup against a fixture home holding one npm cache.
 * The cleaner is swapped into the fixture engines before the steps are built, its finding goes
 * back through the engines' own cleanup, and a recording trash function shows which folder was
 * handed over.
 */
#include "FixtureEngines.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

// The "packages" step and the cleanup of its category reach the package-manager cleaner.
TEST(Engines, PackageStepAndCleanupRunThePackageManagerCleaner)
{
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    const FileURL home = fixture.folder("home");
    fixture.file("home/.npm/_cacache/index-v5/entry", 8192);
    std::vector<FileURL> trashed;
    const TrashFunction trash = [&](const FileURL& url) { trashed.push_back(url); };
    const auto nothing = [] { return std::optional<FileURL>(); };
    // Checks only that live engines come with a package cleaner; the scan and cleanup below use
    // one built for the fixture.
    EXPECT_TRUE(Engines::live({home, trash, std::nullopt, {}, {}, {}}).packages);

    Engines engines = fixtureEngines(fixture, home, trash);
    // The providers answer with no folder and an empty set, so the result rests on the fixture
    // home rather than on tools of the test machine.
    engines.packages = std::make_shared<PackageManagerCacheCleaner>(home, trash, nothing, nothing, nullptr,
                                                                    [] { return QSet<QString>(); });
    const auto steps = engines.scanSteps();
    const auto step = std::find_if(steps.begin(), steps.end(), [](const ScanStep& s) { return s.id == "packages"; });
    ASSERT_NE(step, steps.end());
    int updates = 0;
    const auto output = step->runWithProgress({}, RunningAppsSnapshot::empty(),
                                              [&](const ScanProgressUpdate&) { ++updates; }, {});
    // Rows without a finding report progress too: the count follows the whole spec table, though
    // one cache exists.
    EXPECT_EQ(updates, int(PackageManagerCacheSpecs::all().size()) + 1) << "one opening update, then one per row";
    ASSERT_EQ(output.summaries.size(), 1u);
    const CleanupCategorySummary& summary = output.summaries[0];
    EXPECT_EQ(summary.kind, CleanupCategoryKind::packageManagers);
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    ASSERT_EQ(summary.candidates.size(), 1u);

    const auto outcomes = engines.clean(summary.candidates[0], CleanupOptions{false, {}, HostActions::inert(), {}, {}});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    // The finding is the whole cache folder, two levels above the file the fixture wrote.
    EXPECT_EQ(trashed, std::vector<FileURL>{home.appending(".npm/_cacache")});
}
