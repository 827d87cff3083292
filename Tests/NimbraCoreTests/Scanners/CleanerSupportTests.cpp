#include "NimbraCore/Scanners/CleanerSupport.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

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

    EXPECT_EQ(found[0].identity, ItemIdentity::ofEntry(folder));
    EXPECT_TRUE(found[0].identity && found[0].identity->type == S_IFDIR);
    EXPECT_EQ(found[1].identity, ItemIdentity::ofEntry(target));
    for (std::size_t i = 2; i < 8; ++i)
        EXPECT_FALSE(found[i].identity) << i;
    EXPECT_EQ(found[8].identity, earlier);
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
