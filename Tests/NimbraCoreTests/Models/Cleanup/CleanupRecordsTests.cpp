/*
 * Exercises the plain value types behind a cleanup: category kinds, safety levels, container
 * runtimes, command-line actions, candidates, category summaries and volume space. The tests hold
 * raw values and derived texts to exact strings, and equality to the whole payload rather than to
 * an id. Summaries add up the candidates they are given, split by safety, while the volume figures
 * are computed from sizes and clamped at zero. Each test builds its own values, so they can run in
 * any order.
 */
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Scanning/TreemapRectNode.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Candidates differ by a fresh id on each call, so two made with the same arguments are still
// unequal; a test that needs equal ones has to copy.
CleanupCandidate recordCandidate(std::int64_t bytes, SafetyLevel safety)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::appCaches;
    c.displayName = QStringLiteral("item");
    c.url = FileURL::fromPath(QStringLiteral("/home/u/item"));
    c.allocatedBytes = bytes;
    c.safety = safety;
    return c;
}

} // namespace

TEST(CleanupCategoryKind, RawValuesFollowTheDeclaredOrderAndMatchExactly)
{
    const QStringList expected = {"projectArtifacts", "xcodeAndSimulators", "packageManagers", "aiModels",
                                  "aiAgentData", "appCaches", "appLogs", "temporaryFiles", "oldInstallers",
                                  "largeFiles", "duplicateFiles", "trash", "docker", "appUninstaller"};
    // Has to be an ASSERT: the loop below indexes allCases by the length of expected, and a
    // shorter allCases would be read past its end.
    ASSERT_EQ(CleanupCategoryKinds::allCases.size(), size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto kind = CleanupCategoryKinds::allCases[size_t(i)];
        EXPECT_EQ(rawValue(kind), expected[i]);
        EXPECT_EQ(cleanupCategoryKindFromRawValue(expected[i]), kind);
        // The sort index equals the position in the list, so moving a kind changes its raw value
        // check and its sort order together.
        EXPECT_EQ(sortIndex(kind), int(i));
    }
    EXPECT_FALSE(cleanupCategoryKindFromRawValue(QStringLiteral("Trash")));
    EXPECT_FALSE(cleanupCategoryKindFromRawValue(QString()));
    // Fourteen kinds take the indexes 0 to 13, which makes 14 the first value past the end.
    EXPECT_TRUE(rawValue(static_cast<CleanupCategoryKind>(14)).isEmpty()) << "out of range gives no text";
}

TEST(SafetyLevel, SafeSortsBeforeCaution)
{
    EXPECT_TRUE(SafetyLevel::safe < SafetyLevel::caution);
    EXPECT_FALSE(SafetyLevel::caution < SafetyLevel::safe);
    // Equal levels must not compare as less in either direction, since sorting algorithms need a
    // strict ordering.
    EXPECT_FALSE(SafetyLevel::safe < SafetyLevel::safe);
    EXPECT_FALSE(SafetyLevel::caution < SafetyLevel::caution);
    EXPECT_EQ(safetyLevelFromRawValue(QStringLiteral("caution")), SafetyLevel::caution);
    EXPECT_FALSE(safetyLevelFromRawValue(QStringLiteral("Safe")));
    EXPECT_EQ(deletionMethodFromRawValue(QStringLiteral("cliPrune")), DeletionMethod::cliPrune);
    EXPECT_EQ(rawValue(DeletionMethod::permanent), QStringLiteral("permanent"));
}

TEST(ContainerRuntimeKind, DerivedTexts)
{
    struct Row {
        ContainerRuntimeKind kind;
        const char* context;
        const char* display;
        const char* title;
    };
    // Only the exact profile name "default" is left out of the texts. "Default" and the empty name
    // count as named profiles, which gives "colima-Default" and "colima-".
    const Row rows[] = {
        {ContainerRuntimeKind::dockerDesktop(), "desktop-linux", "Docker Desktop disk image", "Docker Desktop"},
        {ContainerRuntimeKind::colima("default"), "colima", "Colima disk image", "Colima"},
        {ContainerRuntimeKind::colima("work"), "colima-work", "Colima (work) disk image", "Colima (work)"},
        {ContainerRuntimeKind::colima("Default"), "colima-Default", "Colima (Default) disk image", "Colima (Default)"},
        {ContainerRuntimeKind::colima(""), "colima-", "Colima () disk image", "Colima ()"},
        {ContainerRuntimeKind::dockerEngine(), "default", "Docker Engine data", "Docker Engine"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.kind.contextName(), QString::fromUtf8(row.context));
        EXPECT_EQ(row.kind.displayName(), QString::fromUtf8(row.display));
        EXPECT_EQ(row.kind.runtimeTitle(), QString::fromUtf8(row.title));
    }
    // The profile name takes part in equality, so two Colima profiles are two runtimes.
    EXPECT_NE(ContainerRuntimeKind::colima("a"), ContainerRuntimeKind::colima("b"));
    EXPECT_EQ(ContainerRuntimeKind::dockerDesktop(), ContainerRuntimeKind::dockerDesktop());
}

TEST(CliCleanupAction, Classification)
{
    // Erasing a device is a simctl action but not a runtime one; the two questions are answered
    // separately.
    const auto erase = CliCleanupAction::simctlEraseDevice(QStringLiteral("UDID"));
    EXPECT_TRUE(erase.isSimctlAction());
    EXPECT_FALSE(erase.isSimulatorRuntime());
    EXPECT_TRUE(CliCleanupAction::simctlRuntime(QStringLiteral("r")).isSimulatorRuntime());
    EXPECT_TRUE(CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::colima("default")).isContainerPrune());
    EXPECT_TRUE(CliCleanupAction::dockerSafePrune().isContainerPrune());
    EXPECT_FALSE(CliCleanupAction::none().isContainerPrune());
    // The same payload under two cases is two different actions.
    EXPECT_NE(CliCleanupAction::simctlRuntime(QStringLiteral("x")), CliCleanupAction::simctlEraseDevice(QStringLiteral("x")));
    EXPECT_EQ(CliCleanupAction::simctlUnavailable({"a", "b"}), CliCleanupAction::simctlUnavailable({"a", "b"}));
    // Both actions are built from scratch, so matching hashes must come from the path contents and
    // not from shared storage.
    EXPECT_EQ(qHash(CliCleanupAction::cargoClean(FileURL::fromNative("/p/Cargo.toml"), FileURL::fromNative("/p/target")), 0),
              qHash(CliCleanupAction::cargoClean(FileURL::fromNative("/p/Cargo.toml"), FileURL::fromNative("/p/target")), 0))
        << "actions made apart hash alike by their payload";
    // An action without a payload gives a null identifier, which QString keeps apart from an empty
    // one through isNull.
    EXPECT_TRUE(CliCleanupAction::brewCleanup().identifier().isNull());
    // The identifier list is compared in order, so the same two entries swapped make another
    // action.
    EXPECT_NE(CliCleanupAction::simctlUnavailable({"a", "b"}), CliCleanupAction::simctlUnavailable({"b", "a"}));
}

TEST(CleanupCandidate, EqualityAndHashingCoverEveryField)
{
    const CleanupCandidate a = recordCandidate(10, SafetyLevel::safe);
    CleanupCandidate b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Changing one field while the id stays the same shows that equality looks beyond the id.
    b.isSelectedByDefault = !a.isSelectedByDefault;
    EXPECT_EQ(a.id, b.id);
    EXPECT_NE(a, b);
    // A QSet keeps unequal elements even when their hashes collide, so the size of 2 rests on
    // equality.
    const QSet<CleanupCandidate> both = {a, b};
    EXPECT_EQ(both.size(), 2);

    CleanupCandidate c = a;
    // Assigning a null QString still gives the optional note a value, whereas the copy taken from
    // a has none.
    c.warningNote = QString();
    EXPECT_NE(a, c) << "an empty note is not the same as no note";
}

TEST(CleanupCategorySummary, Totals)
{
    CleanupCategorySummary empty{CleanupCategoryKind::trash, QStringLiteral("Trash"), {}, {}};
    EXPECT_EQ(empty.totalBytes(), 0);
    EXPECT_EQ(empty.safeBytes(), 0);
    EXPECT_EQ(empty.id(), CleanupCategoryKind::trash);

    // Caution items count towards the total, 5 + 7 = 12, but add nothing to the safe bytes.
    CleanupCategorySummary caution{CleanupCategoryKind::largeFiles, QStringLiteral("Large"),
                                   {recordCandidate(5, SafetyLevel::caution), recordCandidate(7, SafetyLevel::caution)}, {}};
    EXPECT_EQ(caution.totalBytes(), 12);
    EXPECT_EQ(caution.safeBytes(), 0);

    CleanupCategorySummary mixed{CleanupCategoryKind::appCaches, QStringLiteral("Caches"),
                                 {recordCandidate(5, SafetyLevel::safe), recordCandidate(7, SafetyLevel::caution)}, {}};
    EXPECT_EQ(mixed.totalBytes(), 12);
    EXPECT_EQ(mixed.safeBytes(), 5);
}

// Used space is the total less free and reserved space, never below zero, and the fraction divides
// it by the total less the reserve.
TEST(VolumeSpaceSnapshot, UsedLeavesOutFreeAndReservedSpace)
{
    constexpr std::int64_t gigabyte = 1'000'000'000;
    struct Row {
        VolumeSpaceSnapshot volume;
        std::int64_t used;
        double fraction;
        bool showsReserved;
    };
    // With 100 total, 20 free and 5 reserved, 75 is used and the fraction is 75 / 95. Free space
    // above the total, or free and reserved together above it (20 + 90), gives 0, as does a volume
    // of size 0, where a plain division would fail. A reserve of 5 in 100 is shown while
    // 999,999,999 in 4000 GB is not, so its absolute size alone does not decide.
    const Row rows[] = {
        {{100, 30, 0}, 70, 0.7, false},
        {{100, 130, 0}, 0, 0.0, false},
        {{100, 20, 0, 5}, 75, 75.0 / 95.0, true},
        {{100, 20, 0, 90}, 0, 0.0, true},
        {{0, 0, 0}, 0, 0.0, false},
        {{500 * gigabyte, 100 * gigabyte, 0, 4 * gigabyte}, 396 * gigabyte, 396.0 / 496.0, true},
        {{4000 * gigabyte, 100 * gigabyte, 0, 999'999'999}, 3900 * gigabyte - 999'999'999, 0.975, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.volume.usedBytes(), row.used) << row.volume.totalBytes << '/' << row.volume.reservedBytes;
        // The tolerance is tight enough to catch a wrong divisor: 396 / 496 is about 0.798, but
        // 396 / 500 is 0.792.
        EXPECT_NEAR(row.volume.usedFraction(), row.fraction, 1e-3) << row.volume.totalBytes << '/' << row.volume.reservedBytes;
        EXPECT_EQ(row.volume.showsReserved(), row.showsReserved) << row.volume.totalBytes << '/' << row.volume.reservedBytes;
    }
    EXPECT_EQ((VolumeSpaceSnapshot{1, 2, 3, 4}), (VolumeSpaceSnapshot{1, 2, 3, 4}));
    // Only the reserve differs here, so it must take part in equality.
    EXPECT_NE((VolumeSpaceSnapshot{1, 2, 3, 4}), (VolumeSpaceSnapshot{1, 2, 3, 0}));
}
