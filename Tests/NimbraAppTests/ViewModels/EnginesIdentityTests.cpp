// The findings of every scan step carry the identity of the entry they name, and every cleaner
// leaves an item alone when its path names another entry by the time it is cleaned.

#include "FixtureEngines.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"
#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/ItemReplacement.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A home with one finding for each cleaner that removes by path without a tool.
class FindingIdentityTest : public ::testing::Test {
protected:
    // Each file is sized and filled so that it yields one finding in one category. The package is
    // aged by 30 days, the report is the only personal file above the large-file threshold, and
    // the two pictures share size and fill, so one of them counts as the copy. A new file here can
    // add a finding and upset the exact category list the test expects.
    FindingIdentityTest()
    {
        fixture.file("home/.cache/com.example.app/data", 8192);
        fixture.file("home/.config/tool/tool.log", 4096);
        fixture.file("home/.local/share/Trash/files/old.txt", 4096);
        fixture.fileWithContents("home/.local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
        fixture.file("sys/tmp/build.bin", 2'000'000);
        fixture.file("home/Downloads/old.deb", 5000, 'p');
        fixture.setModifiedDaysAgo("home/Downloads/old.deb", 30);
        fixture.file("home/Documents/report.pdf", 7000, 'r');
        fixture.file("home/Pictures/a.jpg", 3000, 'd');
        fixture.file("home/Videos/b.jpg", 3000, 'd');
        // An engaged optional holding an empty set answers that nothing is mounted, which keeps
        // the installer finding independent of the disk images mounted on the test machine.
        const auto nothingMounted = [] { return std::optional<QSet<QString>>(QSet<QString>()); };
        engines.oldInstallers = std::make_shared<OldInstallerCleaner>(home, trash, OldInstallerCleaner::Clock{}, nothingMounted);
        // With 6000 as the threshold the 7000-byte report is a large file, while the 5000-byte
        // package and the 3000-byte pictures stay below it.
        engines.largeFiles = std::make_shared<LargeFileCleaner>(home, 6000, std::nullopt, trash);
        engines.duplicates = std::make_shared<DuplicateFileCleaner>(home, 1, std::nullopt, trash);
    }

    // The findings of the steps that fill the general and personal-file categories.
    std::vector<CleanupCandidate> findings()
    {
        // Candidates are appended in step order and, within a step, in summary order, which the
        // category list compared later relies on.
        std::vector<CleanupCandidate> found;
        for (const ScanStep& step : engines.scanSteps()) {
            if (step.developerCategory || step.id == QLatin1String("docker"))
                continue;
            for (const CleanupCategorySummary& summary : step.runWithProgress({}, RunningAppsSnapshot::empty(), {}, {}).summaries)
                found.insert(found.end(), summary.candidates.begin(), summary.candidates.end());
        }
        return found;
    }

    // Findings carry absolute paths, but the fixture's helpers take paths relative to its root.
    QString relative(const FileURL& url) const { return QDir(fixture.path()).relativeFilePath(url.path()); }

    // The members are built in the order they stand: the variable is unset before anything else
    // exists, since a data folder set elsewhere would move the Trash out of the fixture, and the
    // engines come last because they need the fixture, the home and the trash function.
    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.url("home");
    std::vector<FileURL> trashed;
    TrashFunction trash = [this](const FileURL& url) { trashed.push_back(url); };
    Engines engines = fixtureEngines(fixture, home, trash);
};

} // namespace

TEST_F(FindingIdentityTest, EveryFindingReplacedSinceTheScanIsLeftAlone)
{
    // The scan runs to its end before any entry is replaced, so the identities held here are those
    // of the original entries.
    const std::vector<CleanupCandidate> found = findings();
    QStringList categories;
    for (const CleanupCandidate& candidate : found) {
        categories << rawValue(candidate.category);
        // Presence is asserted before the comparison, because two empty identities would compare
        // equal and prove nothing.
        ASSERT_TRUE(candidate.identity) << candidate.url.c_str();
        EXPECT_EQ(candidate.identity, ItemIdentityReading::ofEntry(candidate.url)) << candidate.url.c_str();
    }
    // The Trash stands second because the cache step yields two summaries, the caches and then the
    // Trash.
    EXPECT_EQ(categories, (QStringList{"appCaches", "trash", "appLogs", "temporaryFiles", "oldInstallers", "largeFiles",
                                       "duplicateFiles"}));

    int n = 0;
    for (const CleanupCandidate& candidate : found) {
        // The seven findings take the three kinds of replacement in turn: 0, 1, 2, 0, 1, 2, 0.
        const ItemReplacement::Kind& kind = ItemReplacement::kinds()[size_t(n++) % 3];
        const std::string label = rawValue(candidate.category).toStdString() + " replaced by " + kind.name;
        const QString kept = ItemReplacement::replace(fixture, relative(candidate.url), kind);
        // A duplicate is compared with its original first, which a replaced copy no longer matches.
        const QString expected = candidate.category == CleanupCategoryKind::duplicateFiles
            ? QStringLiteral("Original copy changed or missing; skipped to prevent data loss.")
            : QString::fromLatin1(changedSinceScanText);
        // Both ways of removal run against the same replaced entry, so the first must leave it in
        // place for the second to be a real trial.
        for (const bool permanently : {true, false}) {
            const auto outcomes = engines.clean(candidate, CleanupOptions{permanently, {}, HostActions::inert(), {}, {}});
            ASSERT_EQ(outcomes.size(), 1u) << label;
            EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped) << label;
            EXPECT_EQ(outcomes[0].message, expected) << label;
        }
        EXPECT_TRUE(FixtureHome::exists(fixture.url(kept))) << label;
    }
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(FixtureHome::exists(home.appending(".local/share/Trash/info/old.txt.trashinfo")))
        << "the description of a Trash entry left alone stays";
}

// The Trash is measured again on its own after a cleanup; its findings carry identities too.
TEST_F(FindingIdentityTest, TheTrashMeasuredOnItsOwnCarriesIdentities)
{
    auto options = CleanerServices::liveOptions();
    options.home = home;
    const auto trashFindings = CleanerServices::live(options).scanTrash().candidates;
    ASSERT_EQ(trashFindings.size(), 1u);
    EXPECT_EQ(trashFindings[0].identity, ItemIdentityReading::ofEntry(trashFindings[0].url));
    // Two empty readings would also have satisfied the equality above; this rules that out.
    EXPECT_TRUE(trashFindings[0].identity);
}
