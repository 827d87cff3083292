/*
 * Covers the records that surround a deletion: which apps are running, why a path was refused,
 * what became of an item, and the context a deletion is carried out under. Errors turn a path and
 * a reason into user-facing text, and outcomes turn a status and a size into reclaimed bytes that
 * are then summed. The enumerations are checked by sending each listed case through its raw value
 * and back.
 */
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"
#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Cleanup/FullDiskAccessStatus.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <gtest/gtest.h>

namespace {

// One id fills both text fields and the path, so equal ids give equal records, which the duplicate
// check in the snapshot test relies on.
RunningAppProcessInfo appWithID(const char* id)
{
    return RunningAppProcessInfo{QString::fromUtf8(id), QString::fromUtf8(id), std::nullopt,
                                 FileURL::fromPath(QStringLiteral("/usr/bin/") + QString::fromUtf8(id))};
}

FileURL url(const char* path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

} // namespace

TEST(RunningAppsSnapshot, EqualityTreatsAppsAsASet)
{
    const RunningAppsSnapshot ab{{appWithID("a"), appWithID("b")}, {"/usr/bin/a"}};
    const RunningAppsSnapshot ba{{appWithID("b"), appWithID("a")}, {"/usr/bin/a"}};
    // Three entries with two distinct apps equal the pair: repeats do not count, nor does order.
    const RunningAppsSnapshot aab{{appWithID("a"), appWithID("a"), appWithID("b")}, {"/usr/bin/a"}};
    // The apps match those of ab and only the path set differs, so equality must look at both.
    const RunningAppsSnapshot otherPaths{{appWithID("a"), appWithID("b")}, {"/usr/bin/b"}};
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab, aab);
    EXPECT_FALSE(ab == otherPaths);
    EXPECT_EQ(RunningAppsSnapshot::empty(), RunningAppsSnapshot{});
}

TEST(SafetyViolationError, DescriptionsNameThePathWithoutTrailingSlash)
{
    struct Row {
        SafetyViolationError error;
        const char* text;
    };
    // The reason given to a blocklisted segment picks the wording but is not printed:
    // "unreadable-component" has its own sentence, "library-scope" gets the general one. The
    // process path of a lock is printed. A trailing slash goes, as "/a/b/" becomes "/a/b", but the
    // root keeps its only one, and dot components stay as given.
    const Row rows[] = {
        {SafetyViolationError::symlinkRejected(url("/a/b")), "Refusing symlink in path: /a/b"},
        {SafetyViolationError::outsideAllowedRoots(url("/a/b/")), "Path is outside the allowed roots: /a/b"},
        {SafetyViolationError::protectedSystemPath(url("/System")), "Protected system path: /System"},
        {SafetyViolationError::blocklistedSegment(url("/Users/u/Library/"), "library-scope"),
         "Kept by the safety rules: /Users/u/Library"},
        {SafetyViolationError::blocklistedSegment(url("/home/u/x"), "unreadable-component"),
         "Cannot be checked, as its path cannot be read: /home/u/x"},
        {SafetyViolationError::activeProcessLock(url("/opt/x/y"), "/opt/x/bin/E"),
         "In use by a running process (/opt/x/bin/E): /opt/x/y"},
        {SafetyViolationError::unresolvedPath(url("/a/../b")),
         "Path cannot be verified (dot component or missing parent): /a/../b"},
        {SafetyViolationError::outsideAllowedRoots(url("/a b/c")), "Path is outside the allowed roots: /a b/c"},
        {SafetyViolationError::protectedSystemPath(url("/")), "Protected system path: /"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.errorDescription(), QString::fromUtf8(row.text));
        // The text from what() is compared by characters, so it has to be the same UTF-8 text as
        // errorDescription.
        EXPECT_STREQ(row.error.what(), row.text);
    }
}

// A success and a stop part way keep what they are given (a stop: what went); a skip and a failure
// claim nothing unless the failure says itself what went before it.
TEST(CleanupItemOutcome, ReclaimedBytesAreWhatWent)
{
    const FileURL item = url("/home/u/big");
    const auto made = [&](OutcomeStatus status) { return CleanupItemOutcome::make(std::nullopt, "big", item, 1 << 30, status); };
    EXPECT_EQ(made(OutcomeStatus::skipped).reclaimedBytes, 0);
    EXPECT_EQ(made(OutcomeStatus::failed).reclaimedBytes, 0);
    EXPECT_EQ(made(OutcomeStatus::succeeded).reclaimedBytes, 1 << 30);
    EXPECT_EQ(made(OutcomeStatus::stopped).reclaimedBytes, 1 << 30);
    // Identical arguments still give two ids, so outcomes of the same item can be told apart.
    EXPECT_NE(CleanupItemOutcome::make(std::nullopt, "a", item, 0, OutcomeStatus::skipped).id,
              CleanupItemOutcome::make(std::nullopt, "a", item, 0, OutcomeStatus::skipped).id);

    // A failure starts at 0 bytes from make; what went before it failed is set afterwards.
    auto failedPartWay = made(OutcomeStatus::failed);
    failedPartWay.reclaimedBytes = 300;
    auto skippedByHand = made(OutcomeStatus::skipped);
    skippedByHand.reclaimedBytes = 5000;
    auto negative = made(OutcomeStatus::succeeded);
    negative.reclaimedBytes = -7;
    // Two outcomes of 2^30 and the failure's 300 make 2^31 + 300. The skip's 5000 is left out
    // because of its status, and the -7 does not lower the sum. The expected value is widened
    // before the shift because 2^31 does not fit a 32-bit int.
    EXPECT_EQ(CleanupItemOutcome::freedBytes({made(OutcomeStatus::succeeded), made(OutcomeStatus::stopped), failedPartWay,
                                              skippedByHand, negative}),
              (std::int64_t(1) << 31) + 300);
    EXPECT_EQ(CleanupItemOutcome::freedBytes({}), 0);
}

TEST(StatusEnumerations, RawValuesRoundTrip)
{
    for (auto s : {OutcomeStatus::succeeded, OutcomeStatus::skipped, OutcomeStatus::failed, OutcomeStatus::stopped})
        EXPECT_EQ(outcomeStatusFromRawValue(rawValue(s)), s);
    EXPECT_EQ(rawValue(OutcomeStatus::stopped), QStringLiteral("stopped"));
    for (auto s : {FullDiskAccessStatus::granted, FullDiskAccessStatus::denied, FullDiskAccessStatus::indeterminate})
        EXPECT_EQ(fullDiskAccessStatusFromRawValue(rawValue(s)), s);
    // Lookup is by exact case, and an unknown text gives no value instead of a default status.
    EXPECT_FALSE(outcomeStatusFromRawValue(QStringLiteral("Succeeded")));
    EXPECT_EQ(rawValue(FullDiskAccessStatus::indeterminate), QStringLiteral("indeterminate"));
}

TEST(DeletionOperationContext, FactoriesKeepTheirPayloads)
{
    // Each factory sets the kind along with the fields that kind needs: a root and owner here, a
    // tool name below.
    const auto temp = DeletionOperationContext::temporaryItem(url("/tmp"), 1000);
    EXPECT_EQ(temp.kind, DeletionOperationContext::Case::temporaryItem);
    EXPECT_EQ(temp.root, url("/tmp"));
    EXPECT_EQ(temp.ownerUID, 1000u);
    const auto tool = DeletionOperationContext::cliToolLeftover(QStringLiteral("wget"));
    EXPECT_EQ(tool.toolName, QStringLiteral("wget"));
    // A kind that needs no payload is built from the case alone.
    EXPECT_EQ(DeletionOperationContext::of(DeletionOperationContext::Case::trash).kind,
              DeletionOperationContext::Case::trash);
}
