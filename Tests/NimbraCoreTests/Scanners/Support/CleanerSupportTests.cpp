#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

// Findings removed by their path get the identity of the entry they name; those a tool cleans, or
// whose entry cannot be examined, get none, and one already recorded is kept.
TEST(CleanerSupport, RecordsIdentitiesOfFindingsRemovedByTheirPathOnly)
{
    FixtureHome fixture;
    const FileURL folder = fixture.folder("cache");
    const FileURL target = fixture.folder("crate/target");
    const auto finding = [](const FileURL& url, CliCleanupAction action) {
        CleanupCandidate candidate;
        candidate.url = url;
        candidate.cliAction = std::move(action);
        return candidate;
    };
    std::vector<CleanupCandidate> found{
        finding(folder, CliCleanupAction::none()),
        finding(target, CliCleanupAction::cargoClean(fixture.url("crate/Cargo.toml"), target)),
        finding(folder, CliCleanupAction::brewCleanup()),
        finding(folder, CliCleanupAction::pnpmStorePrune()),
        finding(folder, CliCleanupAction::pruneAgedEntries(7, QDateTime::currentDateTime())),
        finding(folder, CliCleanupAction::simctlRuntime(QStringLiteral("r"))),
        finding(folder, CliCleanupAction::dockerSafePrune()),
        finding(fixture.url("gone"), CliCleanupAction::none()),
        finding(folder, CliCleanupAction::none()),
    };
    const ItemIdentity earlier{{1, 2}, S_IFDIR, {}};
    found.back().identity = earlier;

    CleanerSupport::recordIdentities(found);

    EXPECT_EQ(found[0].identity, ItemIdentityReading::ofEntry(folder));
    EXPECT_TRUE(found[0].identity && found[0].identity->type == S_IFDIR);
    EXPECT_EQ(found[1].identity, ItemIdentityReading::ofEntry(target));
    for (std::size_t i = 2; i < 8; ++i)
        EXPECT_FALSE(found[i].identity) << i;
    EXPECT_EQ(found[8].identity, earlier);
}

// Many findings of one folder, one reached through a linked folder, a link, and findings whose
// folder is missing or that name no folder: each gets what its whole path names, read alone.
TEST(CleanerSupport, RecordedIdentitiesAreThoseTheirPathsNameAlone)
{
    FixtureHome fixture;
    fixture.folder("real");
    fixture.symlink("linked", fixture.native("real"));
    std::vector<CleanupCandidate> found;
    const auto add = [&found](const FileURL& url) {
        CleanupCandidate candidate;
        candidate.url = url;
        found.push_back(std::move(candidate));
    };
    for (int i = 0; i < 150; ++i)
        add(i % 2 == 0 ? fixture.file(QStringLiteral("cache/entry%1").arg(i), 10)
                       : fixture.folder(QStringLiteral("cache/entry%1").arg(i)));
    add(fixture.file("real/inside", 10));
    add(fixture.url("linked/inside"));
    add(fixture.symlink("cache/link", fixture.native("real")));
    add(fixture.url("missing/entry"));
    add(fixture.url("cache/gone"));
    add(FileURL::fromNative("relative-name"));

    CleanerSupport::recordIdentities(found);

    for (const CleanupCandidate& candidate : found)
        EXPECT_EQ(candidate.identity, ItemIdentityReading::ofEntry(candidate.url)) << candidate.url.native();
    EXPECT_TRUE(found[1].identity && found[1].identity->type == S_IFDIR);
    EXPECT_EQ(found[151].identity, found[150].identity);
    EXPECT_TRUE(found[152].identity && found[152].identity->type == S_IFLNK);
    EXPECT_FALSE(found[153].identity);
    EXPECT_FALSE(found[154].identity);
}

// A finding's note replaced by another cleaner's keeps the line that says its size is unknown.
TEST(CleanerSupport, AReplacedNoteKeepsTheSizeUnknownLine)
{
    const QString unknown = QStringLiteral("Size unknown: could not read /home/ana/w/target/locked");
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, "Build output."},
        {QStringLiteral("Rebuilt by cargo."), "Build output."},
        {unknown, "Build output.\n" + unknown},
        {QStringLiteral("Rebuilt by cargo.\n") + unknown, "Build output.\n" + unknown},
    };
    for (const auto& [note, expected] : cases)
        EXPECT_EQ(CleanerSupport::replacedNote(note, QStringLiteral("Build output.")), expected)
            << note.value_or("(none)").toStdString();
}
