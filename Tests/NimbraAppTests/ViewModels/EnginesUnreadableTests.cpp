// Every category that measures its items on disk names, in an item's note, each folder inside it
// the user cannot read, and warns of each such folder once. A file hard-linked into a cache keeps
// its data under the cache's name, so no item that holds another of its names counts it (removing
// the item frees none of it), and each such item says why its figure is smaller.

#include "FixtureEngines.h"
#include "NimbraCore/Models/Files/FileOverlaps.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// One item of a category: where it lies below the fixture, the folder inside it the user cannot
// read (none for a file), and the file of the cache it holds under another name.
struct UnreadableRow {
    K category;
    QString item;
    QString locked;
    QString cacheFile = "home/.cache/blobs/blob";
};

const std::vector<UnreadableRow>& unreadableRows()
{
    static const std::vector<UnreadableRow> rows{
        {K::temporaryFiles, "sys/tmp/build-1", "sys/tmp/build-1/a/b/c/locked"}, // below the levels judged
        {K::aiAgentData, "home/.codex/cache", "home/.codex/cache/locked"},
        {K::aiAgentData, "home/.gemini/antigravity/brain", "home/.gemini/antigravity/brain/old-chat/locked"},
        {K::xcodeAndSimulators, "home/Library/Developer/Xcode/Archives/2024-01-02/App.xcarchive",
         "home/Library/Developer/Xcode/Archives/2024-01-02/App.xcarchive/locked"},
        {K::aiModels, "home/.ollama/models", "home/.ollama/models/locked"},
        {K::packageManagers, "home/.nvm/versions/node/v18.0.0", "home/.nvm/versions/node/v18.0.0/locked"},
        {K::oldInstallers, "home/Downloads/tool.pkg", "home/Downloads/tool.pkg/locked"},
        {K::docker, "home/.docker/desktop/vms/0/data/Docker.raw", {}},
        // Its own: the personal-file walk names each file once, wherever it meets it first.
        {K::largeFiles, "home/Documents/big.bin", {}, "home/.cache/blobs/big"},
    };
    return rows;
}

class UnreadableFolderEnginesTest : public ::testing::Test {
protected:
    UnreadableFolderEnginesTest()
    {
        fixture.file("home/.cache/blobs/blob", 1'000'000, 'b');
        fixture.file("home/.cache/blobs/big", 1'000'000, 'g');
        fixture.file("home/.cache/blobs/twin-a", 1'200'000, 't');
        fixture.file("home/.cache/blobs/twin-b", 1'200'000, 't');
        for (const UnreadableRow& row : unreadableRows()) {
            if (row.locked.isEmpty()) {
                fixture.hardLink(row.item, row.cacheFile);
                continue;
            }
            fixture.file(row.locked + "/inner", 64 * 1024);
            fixture.file(row.item + "/own", 2'000'000, 'o'); // above every category's least size
            fixture.hardLink(row.item + (row.item.endsWith("/brain") ? "/old-chat/blob" : "/blob"), row.cacheFile);
        }
        fixture.file("home/.nvm/versions/node/v20.0.0/bin/node", 4096);
        // An old session: nothing in it changed within the retention.
        for (const char* entry : {"old-chat/locked/inner", "old-chat/locked", "old-chat/blob", "old-chat"})
            fixture.setModifiedDaysAgo(QStringLiteral("home/.gemini/antigravity/brain/") + entry, 60);
        fixture.hardLink("home/Pictures/twin.bin", "home/.cache/blobs/twin-a");
        fixture.hardLink("home/Videos/twin.bin", "home/.cache/blobs/twin-b");
        engines.largeFiles = std::make_shared<LargeFileCleaner>(home, 500'000, std::nullopt, [](const FileURL&) {});
    }

    std::vector<CleanupCategorySummary> scanUnprivileged()
    {
        std::vector<CleanupCategorySummary> summaries;
        for (const UnreadableRow& row : unreadableRows()) {
            if (!row.locked.isEmpty())
                fixture.setMode(row.locked, 0);
        }
        {
            const UnprivilegedScope unprivileged(fixture);
            if (unprivileged.active()) {
                for (const ScanStep& step : engines.scanSteps()) {
                    for (CleanupCategorySummary& summary :
                         step.runWithProgress({}, RunningAppsSnapshot::empty(), {}, {}).summaries)
                        summaries.push_back(std::move(summary));
                }
            }
        }
        for (const UnreadableRow& row : unreadableRows()) {
            if (!row.locked.isEmpty())
                fixture.setMode(row.locked, 0755);
        }
        return summaries;
    }

    static const CleanupCategorySummary* summaryOf(const std::vector<CleanupCategorySummary>& summaries, K kind)
    {
        const auto found = std::find_if(summaries.begin(), summaries.end(),
                                        [kind](const CleanupCategorySummary& s) { return s.kind == kind; });
        return found == summaries.end() ? nullptr : &*found;
    }

    static const CleanupCandidate* candidateAt(const CleanupCategorySummary& summary, const FileURL& url)
    {
        const auto found = std::find_if(summary.candidates.begin(), summary.candidates.end(),
                                        [&url](const CleanupCandidate& c) { return c.url == url; });
        return found == summary.candidates.end() ? nullptr : &*found;
    }

    static std::vector<SharedFile> sharedOf(const CleanupCandidate& candidate)
    {
        return {candidate.footprint.shared().begin(), candidate.footprint.shared().end()};
    }

    ScopedEnvironment xdg{"XDG_DATA_HOME", std::nullopt};
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.url("home");
    Engines engines = fixtureEngines(fixture, home);
};

} // namespace

TEST_F(UnreadableFolderEnginesTest, EachCategoryNamesWhatItCouldNotReadAndWhatItShares)
{
    const std::vector<CleanupCategorySummary> summaries = scanUnprivileged();
    if (summaries.empty())
        GTEST_SKIP() << "cannot drop root privileges here";
    for (const UnreadableRow& row : unreadableRows()) {
        const std::string label = rawValue(row.category).toStdString() + " " + row.item.toStdString();
        const CleanupCategorySummary* summary = summaryOf(summaries, row.category);
        ASSERT_TRUE(summary) << label;
        const CleanupCandidate* item = candidateAt(*summary, fixture.url(row.item));
        ASSERT_TRUE(item) << label << " among " << summary->candidates.size() << ": "
                          << summary->warnings.join(" | ").toStdString();
        EXPECT_TRUE(sharedOf(*item).empty()) << label;
        const std::int64_t own = row.locked.isEmpty() ? 0 : FixtureHome::allocatedBytes(fixture.url(row.item + "/own"));
        EXPECT_LT(item->allocatedBytes, own + FixtureHome::allocatedBytes(fixture.url(row.cacheFile))) << label;
        EXPECT_TRUE(item->warningNote.value_or("").contains("hard links")) << label << ": "
                                                                           << item->warningNote.value_or("(none)").toStdString();
        if (row.locked.isEmpty()) {
            EXPECT_EQ(item->allocatedBytes, 0) << label;
            EXPECT_FALSE(item->warningNote.value_or("").contains("Size unknown")) << label;
            continue;
        }
        const QString locked = fixture.url(row.locked).path();
        EXPECT_TRUE(item->warningNote && item->warningNote->endsWith("Size unknown: could not read " + locked))
            << label << ": " << item->warningNote.value_or("(none)").toStdString();
        EXPECT_EQ(summary->warnings.count("Cannot read " + locked + ": Permission denied"), 1)
            << label << ": " << summary->warnings.join(" | ").toStdString();
    }

    // Of two identical files the one offered is itself linked into the cache: removing it frees nothing.
    const CleanupCategorySummary* duplicates = summaryOf(summaries, K::duplicateFiles);
    ASSERT_TRUE(duplicates);
    ASSERT_EQ(duplicates->candidates.size(), 1u);
    const CleanupCandidate& copy = duplicates->candidates[0];
    EXPECT_EQ(copy.allocatedBytes, 0);
    EXPECT_TRUE(sharedOf(copy).empty());

    // Nothing any item holds is counted by another: no total counts the cache's files at all.
    EXPECT_EQ(FileOverlaps::of(summaries).excess([](const CleanupCandidate&) { return true; }), 0);
}
