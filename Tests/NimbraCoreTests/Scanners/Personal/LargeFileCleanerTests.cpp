/*
 * Runs the large-file cleaner against real files in a fixture home and checks what it offers, in
 * what order, and what a clean removes. Each test creates files, scans, and where removal matters
 * passes the resulting candidates back to clean(), so a candidate can be out of date by then.
 * Sizes are compared as allocated blocks read back from disk, not as the lengths written. The last
 * test also calls the step that lowers a candidate to the space its removal would free, with
 * chosen answers for shared blocks.
 */
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"
#include "NimbraCore/Scanners/Personal/PersonalFileSpace.h"

#include <unistd.h>

namespace {

// The first part of each expected note. A reason for freeing less space follows it after a
// newline, so the comparisons take the whole text.
const QString personalNote = QStringLiteral("Personal file — review before removing. Moves to Trash by default.");

class LargeFileCleanerTest : public CleanerTest {
protected:
    // Without roots the cleaner picks the personal folders of home itself. An engaged but empty
    // list is different: it gives the cleaner nothing to walk.
    LargeFileCleaner cleaner(std::int64_t minimumBytes, std::optional<std::vector<FileURL>> roots = std::nullopt)
    {
        return LargeFileCleaner(home, minimumBytes, std::move(roots), fakeTrash);
    }
};

} // namespace

TEST_F(LargeFileCleanerTest, OffersFilesFromTheAllocatedThresholdForReview)
{
    // The same number of bytes as the threshold taken below, so this file is offered only if the
    // limit is inclusive.
    fixture.file(rel("Documents/at-threshold.mov"), 8192);
    fixture.file(rel("Documents/below.mov"), 4096);
    // 16 MiB long but written as a hole. Measured by length it would head the list; measured by
    // blocks it stays under the threshold.
    fixture.sparseFile(rel("Documents/sparse.img"), 1 << 24);
    fixture.file(rel("Downloads/Setup.dmg"), 16384);
    fixture.file(rel("Downloads/tool_1.0_amd64.deb"), 16384);
    fixture.file(rel("Downloads/Tool.AppImage"), 16384);
    fixture.file(rel("Videos/Trip/clip.mp4"), 12288);
    fixture.file(rel("Music/album/track.flac"), 20480);
    fixture.file(rel("Pictures/raw.cr2"), 8192);
    fixture.file(rel("Movies/old.mov"), 40960);
    // Read back from the disk because the block size of the file system decides what 8192 written
    // bytes occupy.
    const std::int64_t threshold = FixtureHome::allocatedBytes(at("Documents/at-threshold.mov"));
    // With large allocation units both files could take the same space, and the threshold would
    // then separate nothing.
    ASSERT_GT(threshold, FixtureHome::allocatedBytes(at("Documents/below.mov")));

    const CleanupCategorySummary summary = cleaner(threshold).scan();
    EXPECT_EQ(summary.kind, CleanupCategoryKind::largeFiles);
    EXPECT_EQ(summary.title, "Large & Old Files");
    // Ordered by space, largest first: 20480, 12288, then two files of 8192, where the path
    // decides and Documents comes before Pictures.
    EXPECT_EQ(names(summary), (QStringList{"track.flac", "clip.mp4", "at-threshold.mov", "raw.cr2"}))
        << "installers in Downloads belong to the installer cleaner; sparse files are measured on disk; the "
           "videos, music and pictures folders are personal folders, ~/Movies is not one here";
    for (const CleanupCandidate& c : summary.candidates) {
        EXPECT_EQ(c.category, CleanupCategoryKind::largeFiles);
        EXPECT_EQ(c.safety, SafetyLevel::caution);
        EXPECT_FALSE(c.isSelectedByDefault);
        EXPECT_EQ(c.deletionMethod, DeletionMethod::trash);
        EXPECT_EQ(c.warningNote, personalNote);
        EXPECT_EQ(c.allocatedBytes, FixtureHome::allocatedBytes(c.url));
        EXPECT_TRUE(c.modifiedAt);
    }
    EXPECT_EQ(named(summary, "clip.mp4")->subtitle, "~/Videos/Trip");
    EXPECT_EQ(named(summary, "at-threshold.mov")->subtitle, "~/Documents");
}

TEST_F(LargeFileCleanerTest, KeepsTheTwoHundredLargestInSizeThenPathOrder)
{
    // Sizes cycle through one to five blocks of 4096, so each size has 50 files. With the two on
    // the Desktop, 52 files have 20480 bytes. The 200 kept are those 52, then 50 of 16384, 50 of
    // 12288 and 48 of 8192.
    for (int i = 0; i < 250; ++i)
        fixture.file(rel(QStringLiteral("Documents/f%1.bin").arg(i, 3, 10, QLatin1Char('0'))), 4096 * (1 + i % 5));
    fixture.file(rel("Desktop/B.mov"), 4096 * 5);
    fixture.file(rel("Desktop/a.mov"), 4096 * 5);

    const CleanupCategorySummary summary = cleaner(1).scan();
    ASSERT_EQ(summary.candidates.size(), 200u);
    // Cutting the list at 200 is not reported as a problem, although 52 files were left out.
    EXPECT_TRUE(summary.warnings.isEmpty());
    EXPECT_EQ(summary.candidates[0].displayName, "B.mov") << "upper case sorts first";
    EXPECT_EQ(summary.candidates[1].displayName, "a.mov");
    // The first index with i % 5 == 4, and so the first five-block file in Documents. Both Desktop
    // files come earlier because size ties are settled by the whole path.
    EXPECT_EQ(summary.candidates[2].displayName, "f004.bin");
    for (size_t i = 1; i < summary.candidates.size(); ++i) {
        const auto& a = summary.candidates[i - 1];
        const auto& b = summary.candidates[i];
        // The path comparison is strict, so a file listed twice would fail here too.
        EXPECT_TRUE(a.allocatedBytes > b.allocatedBytes || (a.allocatedBytes == b.allocatedBytes && a.url.path() < b.url.path()))
            << i;
    }
}

TEST_F(LargeFileCleanerTest, ARefusedFileIsReportedAndNotReplaced)
{
    // This folder name contains .icloud without ending in it, and the file inside is still
    // offered.
    fixture.file(rel("Documents/Notes.icloud-export/large.bin"), 20000);
    fixture.file(rel("Documents/medium.bin"), 12000);
    fixture.file(rel("Documents/small.bin"), 5000);
    // By size this one would come second, between large.bin and medium.bin. It is left out of the
    // list and named in a warning instead.
    fixture.file(rel("Documents/refused.icloud/inner.bin"), 16000);

    const CleanupCategorySummary summary = cleaner(1, std::vector<FileURL>{at("Documents")}).scan();
    EXPECT_EQ(names(summary), (QStringList{"large.bin", "medium.bin", "small.bin"}));
    EXPECT_EQ(summary.warnings, QStringList{skippedWarning(at("Documents/refused.icloud/inner.bin"), "package-or-cloud-path")});

    EXPECT_TRUE(cleaner(1, std::vector<FileURL>{}).scan().candidates.empty()) << "an empty root list walks nothing";
}

TEST_F(LargeFileCleanerTest, RemovesOnlyRegularFiles)
{
    fixture.file(rel("Documents/old.mov"), 8192);
    fixture.file(rel("Documents/trashed.mov"), 8192);
    fixture.file(rel("Documents/becomes-folder.mov"), 8192);
    LargeFileCleaner subject = cleaner(1);
    const CleanupCategorySummary summary = subject.scan();
    ASSERT_EQ(summary.candidates.size(), 3u);

    const FileURL folderNow = at("Documents/becomes-folder.mov");
    // The candidate from the scan now points at a folder of the same path. The cleaner has to look
    // at the path again when it cleans and not rely on what the scan saw.
    ASSERT_EQ(::unlink(folderNow.c_str()), 0);
    fixture.file(rel("Documents/becomes-folder.mov/inside"), 10);
    const QString refusal =
        SafetyViolationError::blocklistedSegment(folderNow, "personal-directory-blocked").errorDescription();
    // The refusal must not depend on the way of removal, so the Trash and permanent removal are
    // both tried.
    for (const bool permanently : {false, true}) {
        const auto outcomes = subject.clean({*named(summary, "becomes-folder.mov")}, permanently);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
        EXPECT_EQ(outcomes[0].message, refusal);
        EXPECT_TRUE(exists(at("Documents/becomes-folder.mov/inside")));
    }

    // old.mov is passed twice. The first pass removes it, and the second gets its own outcome
    // saying so, which keeps one outcome for each item passed in.
    const auto outcomes =
        subject.clean({*named(summary, "old.mov"), *named(summary, "trashed.mov"), *named(summary, "old.mov")}, true);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[0].reclaimedBytes, named(summary, "old.mov")->allocatedBytes);
    EXPECT_FALSE(exists(at("Documents/old.mov")));
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(at("Documents/trashed.mov"))) << "permanent removal, whatever the deletion method says";
    EXPECT_EQ(outcomes[2].message, QStringLiteral("Already removed."));
    EXPECT_TRUE(trashed.empty());

    fixture.file(rel("Documents/to-trash.mov"), 8192);
    // The new file needs its own scan, since clean() takes candidates. Cleaning without the
    // permanent flag then sends it to the fake Trash, which records the URL.
    const CleanupCategorySummary again = subject.scan();
    EXPECT_EQ(subject.clean({*named(again, "to-trash.mov")}, false).at(0).status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashed, std::vector<FileURL>{at("Documents/to-trash.mov")});
}

TEST_F(LargeFileCleanerTest, StoppingKeepsWarningsAndLeavesLaterItemsWithoutOutcomes)
{
    fixture.file(rel("Documents/a.bin"), 8192);
    fixture.file(rel("Documents/b.bin"), 8192);
    LargeFileCleaner subject = cleaner(1);
    std::stop_source stop;
    // Requested before the first call, so both scan() and clean() start with a token that is
    // already stopped.
    stop.request_stop();
    EXPECT_TRUE(subject.scan({}, stop.get_token()).candidates.empty());

    const CleanupCategorySummary summary = subject.scan();
    ASSERT_EQ(summary.candidates.size(), 2u);
    // Items not reached get no outcome at all. They are not reported as skipped, and their files
    // stay in place.
    EXPECT_TRUE(subject.clean(summary.candidates, true, stop.get_token()).empty());
    EXPECT_TRUE(exists(at("Documents/a.bin")));
}

// A file whose data another name keeps (a snapshot made with `cp -al`) frees nothing, and says so;
// blocks a reflinked copy shares are not counted, as the file system reports them.
TEST_F(LargeFileCleanerTest, OffersWhatRemovingAFileFreesAndSaysWhyItIsLess)
{
    const FileURL linked = fixture.file(rel("Videos/linked.mkv"), 60000);
    // The second name raises the link count, so removing the one in Videos leaves the data on
    // disk.
    fixture.hardLink("snapshot/linked.mkv", rel("Videos/linked.mkv"));
    const FileURL own = fixture.file(rel("Videos/own.mkv"), 60000);

    const CleanupCategorySummary summary = cleaner(4096).scan();
    const CleanupCandidate* held = named(summary, "linked.mkv");
    ASSERT_TRUE(held);
    // The file is still listed at zero bytes: the 4096 limit is held against the blocks it
    // occupies, not against what its removal would free.
    EXPECT_EQ(held->allocatedBytes, 0);
    EXPECT_EQ(held->warningNote, personalNote + "\nThis file has other hard links, which keep its data: removing it "
                                                "frees no space.");
    ASSERT_TRUE(named(summary, "own.mkv"));
    EXPECT_EQ(named(summary, "own.mkv")->allocatedBytes, FixtureHome::allocatedBytes(own));
    EXPECT_EQ(named(summary, "own.mkv")->warningNote, personalNote);

    const std::int64_t blocks = FixtureHome::allocatedBytes(own);
    struct Case {
        std::optional<std::int64_t> shared;
        std::int64_t freed;
        std::optional<QString> line;
    };
    // With 61440 allocated bytes the four cases free 61440, 61440, 53248 and 0. No answer counts
    // the same as nothing shared and adds no line, and a shared amount above the file's own blocks
    // stops at zero instead of going negative.
    for (const Case& c : std::initializer_list<Case>{
             {std::nullopt, blocks, std::nullopt},
             {0, blocks, std::nullopt},
             {8192, blocks - 8192,
              QStringLiteral("This file shares part of its blocks with another file (a copy or a snapshot): only the "
                             "space it alone holds is counted.")},
             {blocks * 2, 0,
              QStringLiteral("This file shares all its blocks with another file (a copy or a snapshot): removing it "
                             "frees no space.")},
         }) {
        // Answers in place of the file system, so the cases do not need one that can share blocks
        // between files.
        PersonalFileSpace space(home, {}, [&](int, const char*) { return c.shared; });
        CleanupCandidate candidate;
        candidate.allocatedBytes = blocks;
        candidate.warningNote = personalNote;
        ScannedPersonalFile file{own, 60000, blocks, std::nullopt, 0, 0, false};
        // Changes the candidate in place, which is why each case starts from a fresh one holding
        // the full size and the plain note.
        space.takeFreedSpace(candidate, file);
        EXPECT_EQ(candidate.allocatedBytes, c.freed) << c.shared.value_or(-1);
        EXPECT_EQ(candidate.warningNote, c.line ? personalNote + "\n" + *c.line : personalNote);
    }
    (void)linked;
}
