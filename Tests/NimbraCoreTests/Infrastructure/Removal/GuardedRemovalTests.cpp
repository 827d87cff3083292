#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/ImmutableFile.h"
#include "TestSupport/ItemReplacement.h"
#include "TestSupport/PolicyAcceptedFolder.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/RefusedSystemCalls.h"
#include "TestSupport/RemadeEntry.h"
#include "TestSupport/UnprivilegedScope.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

using Case = DeletionOperationContext::Case;

namespace {

class GuardedRemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    CleanupCandidate candidate(const FileURL& url) const
    {
        CleanupCandidate c;
        c.id = QUuid::createUuid();
        c.displayName = url.lastComponent();
        c.url = url;
        c.allocatedBytes = 4096;
        return c;
    }

    CleanupItemOutcome removeItem(const FileURL& url, DeletionOperationContext context, bool permanently,
                                  const std::function<void()>& afterValidation = {}) const
    {
        const CleanupCandidate item = candidate(url);
        auto outcome = GuardedRemoval::remove(item, context, home, FileURL::fromPath("/"), {}, permanently, fakeTrash,
                                              false, afterValidation);
        EXPECT_EQ(outcome.candidateID, std::optional<QUuid>(item.id));
        return outcome;
    }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    mutable std::vector<FileURL> trashed;
    TrashFunction fakeTrash = [this](const FileURL& url) { trashed.push_back(url); };
};

} // namespace

TEST_F(GuardedRemovalTest, OutcomesOfEveryEnding)
{
    const auto cache = DeletionOperationContext::of(Case::appCache);
    const FileURL present = fixture.file("home/.cache/com.x/data", 10).deletingLastComponent();

    const auto removed = removeItem(present, cache, true);
    EXPECT_EQ(removed.status, OutcomeStatus::succeeded);
    EXPECT_EQ(removed.reclaimedBytes, 4096);
    EXPECT_FALSE(removed.message);
    EXPECT_FALSE(removed.wentToTrash()) << "deleted for good";
    EXPECT_FALSE(FixtureHome::exists(present));

    const auto gone = removeItem(present, cache, true);
    EXPECT_EQ(gone.status, OutcomeStatus::skipped);
    EXPECT_EQ(gone.message, QStringLiteral("Already removed."));
    EXPECT_EQ(gone.reclaimedBytes, 0);

    // The other platform's caches folder is not a place of this system.
    const FileURL root = fixture.folder("home/Library/Caches/com.x");
    const auto refused = removeItem(root, cache, true);
    EXPECT_EQ(refused.status, OutcomeStatus::skipped);
    EXPECT_EQ(refused.message, QStringLiteral("Path is outside the allowed roots: ") + root.path());
    EXPECT_TRUE(FixtureHome::exists(root));

    // A personal file that turns into a folder after validation is not removed as one.
    const FileURL file = fixture.file("home/Documents/report.txt");
    const auto failed = removeItem(file, DeletionOperationContext::of(Case::personalFile), true, [&] {
        ::unlink(file.c_str());
        ::mkdir(file.c_str(), 0755);
    });
    EXPECT_EQ(failed.status, OutcomeStatus::failed);
    EXPECT_EQ(failed.message, QStringLiteral("Cannot remove report.txt: Operation not permitted"));
    EXPECT_EQ(failed.reclaimedBytes, 0);
    EXPECT_TRUE(FixtureHome::exists(file));
    EXPECT_EQ(failed.url, file);
    EXPECT_EQ(failed.displayName, "report.txt");
}

TEST_F(GuardedRemovalTest, PruneTargetsAreNeverRemovedHere)
{
    const FileURL devices = fixture.folder("home/Library/Developer/CoreSimulator/Devices");
    const auto outcome = removeItem(devices, DeletionOperationContext::of(Case::cliPrune), true);
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_EQ(outcome.message, QStringLiteral("Path is outside the allowed roots: ") + devices.path());
    EXPECT_TRUE(FixtureHome::exists(devices));
}

TEST_F(GuardedRemovalTest, TheTrashFunctionsErrorFailsTheItemWithoutRemovingIt)
{
    const FileURL item = fixture.file("home/.cache/com.x");
    const TrashFunction failing = [](const FileURL&) { throw std::runtime_error("Trash is full"); };
    const auto outcome = GuardedRemoval::remove(candidate(item), DeletionOperationContext::of(Case::appCache), home,
                                                FileURL::fromPath("/"), {}, false, failing, false);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, QStringLiteral("Trash is full"));
    EXPECT_TRUE(FixtureHome::exists(item));
}

TEST_F(GuardedRemovalTest, AMoveToTheTrashValidatesAgainAfterTheFirstCheck)
{
    fixture.file("home/.cache/com.x/data");
    fixture.file("outside/com.x/data");
    const FileURL item = home.appending(".cache/com.x/data");
    const auto outcome = removeItem(item, DeletionOperationContext::of(Case::appCache), false, [&] {
        // The parent becomes a link to a folder outside the allowed roots.
        ::rename(fixture.native("home/.cache/com.x").c_str(), fixture.native("home/.cache/old").c_str());
        ::symlink(fixture.native("outside/com.x").c_str(), fixture.native("home/.cache/com.x").c_str());
    });
    EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
    EXPECT_EQ(outcome.message, SafetyViolationError::symlinkRejected(item).errorDescription());
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(FixtureHome::exists(fixture.url("outside/com.x/data")));
}

TEST_F(GuardedRemovalTest, TheSystemTrashKindMovesThroughTheValidatedFolder)
{
    const FileURL item = fixture.fileWithContents("home/.cache/com.x/data", "cache");
    fixture.fileWithContents("outside/data", "not a cache");
    FreedesktopTrash::Locations locations;
    locations.homeTrash = fixture.url("share/Trash");
    locations.topDirectoryOf = [](const FileURL&) { return std::nullopt; };
    locations.uid = ::getuid();
    // Read just before the move, after both validations: the parent is swapped for a link then.
    locations.now = [&] {
        ::rename(fixture.native("home/.cache/com.x").c_str(), fixture.native("home/.cache/old").c_str());
        ::symlink(fixture.native("outside").c_str(), fixture.native("home/.cache/com.x").c_str());
        return QDateTime::currentDateTime();
    };
    const TrashFunction trash = FreedesktopTrash(locations);

    const auto result = GuardedRemoval::perform(item, DeletionOperationContext::of(Case::appCache), home,
                                                FileURL::fromPath("/"), {}, false, trash, false);

    EXPECT_EQ(result, GuardedRemoval::RemovalResult::removed);
    QFile moved(fixture.url("share/Trash/files/data").path());
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "cache");
    EXPECT_TRUE(FixtureHome::exists(fixture.url("outside/data")));
    EXPECT_FALSE(FixtureHome::exists(fixture.url("home/.cache/old/data")));
    // The live Trash functions are of that kind, so they move through the validated descriptor too.
    EXPECT_NE(GuardedRemoval::systemTrash().target<FreedesktopTrash>(), nullptr);
    EXPECT_NE(GuardedRemoval::trashOf(home).target<FreedesktopTrash>(), nullptr);
}

// A folder in the home can hold a bind mount made by the administrator or a container tool: the
// user's own removals leave it alone too, and the outcome names the mount by its whole path, also
// where no /proc tells a folder's path. The rest of the item went: the item failed part way, and
// what went counts.
TEST_F(GuardedRemovalTest, AMountedFolderInsideAnItemIsLeftAloneAndTheRestGoes)
{
    const auto cache = DeletionOperationContext::of(Case::appCache);
    const FileURL item = fixture.file("home/.cache/com.x/data", 10).deletingLastComponent();
    const FileURL mountPoint = fixture.folder("home/.cache/com.x/deep/shared");
    fixture.file("elsewhere/precious", 10);
    const FileURL emptyProc = fixture.folder("noproc");
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("elsewhere"), mountPoint))
            return "bind mount refused";
        for (const std::string way : {"", "without /proc: "}) {
            fixture.file("home/.cache/com.x/data", 10);
            if (!way.empty() && !PrivateMountNamespace::bindMount(emptyProc, FileURL::fromNative("/proc")))
                return "/proc could not be covered";
            CleanupCandidate emptied = candidate(item);
            emptied.allocatedBytes = 1 << 30;
            const RemovalWatch watch = RemovalWatch::tallyOnly();
            const auto outcome = GuardedRemoval::remove(emptied, cache, home, FileURL::fromPath("/"), {}, true, fakeTrash,
                                                        false, {}, watch);
            if (outcome.status != OutcomeStatus::failed || outcome.reclaimedBytes <= 0
                || outcome.reclaimedBytes != watch.tally().bytes
                || outcome.message != QStringLiteral("A mounted file or folder was left alone: ") + mountPoint.path())
                return way + "outcome: " + outcome.message.value_or(QString()).toStdString();
            if (FixtureHome::exists(item.appendingNative("data")))
                return way + "the rest of the item was left";
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(FixtureHome::exists(fixture.url("elsewhere/precious")));
}

// The scan offered a cache folder; before the removal something else took its name. In every mode
// the removal leaves it whole, as it leaves the item moved away, and says why.
TEST_F(GuardedRemovalTest, AnItemReplacedSinceTheScanIsLeftAloneInEveryMode)
{
    FreedesktopTrash::Locations locations;
    locations.homeTrash = fixture.url("share/Trash");
    locations.topDirectoryOf = [](const FileURL&) { return std::nullopt; };
    locations.uid = ::getuid();
    locations.now = [] { return QDateTime::currentDateTime(); };
    const TrashFunction systemKind = FreedesktopTrash(locations);
    const struct {
        const char* name;
        bool permanently;
        const TrashFunction& trash;
    } modes[] = {{"deleted", true, fakeTrash}, {"trashed by URL", false, fakeTrash}, {"trashed", false, systemKind}};

    int n = 0;
    for (const auto& mode : modes) {
        for (const ItemReplacement::Kind& replacement : ItemReplacement::kinds()) {
            const std::string label = std::string(mode.name) + ", replaced by " + replacement.name;
            const QString relative = QStringLiteral("home/.cache/item%1").arg(++n);
            fixture.file(relative + "/blob", 6000);
            CleanupCandidate item = candidate(fixture.url(relative));
            item.identity = ItemIdentityReading::ofEntry(item.url);
            const QString kept = ItemReplacement::replace(fixture, relative, replacement);
            const std::optional<ItemIdentity> replaced = ItemIdentityReading::ofEntry(item.url);

            const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                        FileURL::fromPath("/"), {}, mode.permanently, mode.trash, false);

            EXPECT_EQ(outcome.status, OutcomeStatus::skipped) << label;
            EXPECT_EQ(outcome.message, QString::fromLatin1(changedSinceScanText)) << label;
            EXPECT_EQ(outcome.reclaimedBytes, 0) << label;
            EXPECT_EQ(ItemIdentityReading::ofEntry(item.url), replaced) << label;
            EXPECT_TRUE(FixtureHome::exists(fixture.url(kept))) << label;
            EXPECT_TRUE(FixtureHome::exists(fixture.url(ItemReplacement::asidePath("away", relative) + "/blob"))) << label;
        }
    }
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(QDir(fixture.url("share/Trash/files").path()).isEmpty());
}

// An item deleted and made again under its name since the scan is another entry, even where the
// file system gave it back the freed inode number: the remade one (a real one, and one forged with
// the recorded key and another birth, as ext4 makes it) is left whole in every mode.
TEST_F(GuardedRemovalTest, AnItemDeletedAndMadeAgainIsLeftAlone)
{
    const struct {
        const char* name;
        bool folder;
        bool forged; // recorded as the key the remade entry has now, with another birth
    } cases[] = {{"folder", true, false}, {"file", false, false}, {"folder, same key", true, true}, {"file, same key", false, true}};
    int n = 0;
    for (const auto& c : cases) {
        for (const bool permanently : {true, false}) {
            const std::string label = std::string(c.name) + (permanently ? ", deleted" : ", trashed");
            const QString relative = QStringLiteral("home/.cache/remade%1").arg(++n);
            const auto make = [&] { return c.folder ? fixture.file(relative + "/blob", 10).deletingLastComponent() : fixture.file(relative, 10); };
            CleanupCandidate item = candidate(make());
            item.identity = ItemIdentityReading::ofEntry(item.url);
            std::filesystem::remove_all(item.url.native());
            (void)make();
            if (c.forged)
                item.identity = RemadeEntry::bornAgain(*ItemIdentityReading::ofEntry(item.url));

            const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                        FileURL::fromPath("/"), {}, permanently, fakeTrash, false);

            EXPECT_EQ(outcome.status, OutcomeStatus::skipped) << label;
            EXPECT_EQ(outcome.message, QString::fromLatin1(changedSinceScanText)) << label;
            EXPECT_TRUE(FixtureHome::exists(c.folder ? item.url.appending("blob") : item.url)) << label;
        }
    }
    EXPECT_TRUE(trashed.empty());
}

// What changes inside the item leaves it the same item; and an item without a recorded identity
// goes as whatever its path names when it is validated, as before identities were recorded.
TEST_F(GuardedRemovalTest, OnlyTheIdentityOfAnItemDecides)
{
    const auto cache = DeletionOperationContext::of(Case::appCache);
    const auto logs = DeletionOperationContext::of(Case::appLog);
    const auto removeAs = [&](const CleanupCandidate& item, const DeletionOperationContext& context, bool permanently) {
        return GuardedRemoval::remove(item, context, home, FileURL::fromPath("/"), {}, permanently, fakeTrash, false);
    };

    CleanupCandidate filled = candidate(fixture.file("home/.cache/filled/a", 10).deletingLastComponent());
    filled.identity = ItemIdentityReading::ofEntry(filled.url);
    fixture.file("home/.cache/filled/b", 5000);
    std::filesystem::remove(fixture.native("home/.cache/filled/a"));
    fixture.setMode("home/.cache/filled", 0750);
    EXPECT_EQ(removeAs(filled, cache, true).status, OutcomeStatus::succeeded);
    EXPECT_FALSE(FixtureHome::exists(filled.url));

    CleanupCandidate log = candidate(fixture.file("home/.config/tool/tool.log", 10));
    log.identity = ItemIdentityReading::ofEntry(log.url);
    {
        QFile grown(log.url.path());
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write(QByteArray(8000, 'x'));
    }
    const CleanupItemOutcome moved = removeAs(log, logs, false);
    EXPECT_EQ(moved.status, OutcomeStatus::succeeded);
    EXPECT_TRUE(moved.wentToTrash());
    EXPECT_EQ(trashed, std::vector<FileURL>{log.url});

    const CleanupCandidate unrecorded = candidate(fixture.file("home/.cache/plain/a", 10).deletingLastComponent());
    (void)ItemReplacement::replace(fixture, "home/.cache/plain", ItemReplacement::kinds()[1]);
    EXPECT_EQ(removeAs(unrecorded, cache, true).status, OutcomeStatus::succeeded);
    EXPECT_FALSE(FixtureHome::exists(unrecorded.url));
}

// The item is compared after the validation, right before it goes: a replacement made between the
// two is found too.
TEST_F(GuardedRemovalTest, AReplacementRightAfterTheValidationIsFound)
{
    CleanupCandidate item = candidate(fixture.file("home/.cache/late/a", 10).deletingLastComponent());
    item.identity = ItemIdentityReading::ofEntry(item.url);
    for (bool permanently : {true, false}) {
        const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                    FileURL::fromPath("/"), {}, permanently, fakeTrash, false, [&] {
            if (!FixtureHome::exists(fixture.url("away")))
                (void)ItemReplacement::replace(fixture, "home/.cache/late", ItemReplacement::kinds()[0]);
        });
        EXPECT_EQ(outcome.message, QString::fromLatin1(changedSinceScanText)) << permanently;
    }
    EXPECT_TRUE(trashed.empty());
    QFile note(item.url.path());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "a user's note");
}

// A stop during a permanent removal ends it between two entries; the outcome tells whether any of
// the item went, and how much.
TEST_F(GuardedRemovalTest, AStoppedRemovalSaysHowFarItGot)
{
    const FileURL folder = fixture.file("home/.cache/big/a", 10'000).deletingLastComponent();
    fixture.file("home/.cache/big/b", 10'000);
    CleanupCandidate item = candidate(folder);
    item.allocatedBytes = 1 << 30;
    std::stop_source stop;
    const RemovalWatch watch(stop.get_token(), [&](const RemovalProgress&) { stop.request_stop(); });
    const auto partWay = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                FileURL::fromPath("/"), {}, true, fakeTrash, false, {}, watch);
    EXPECT_EQ(partWay.status, OutcomeStatus::stopped);
    EXPECT_EQ(partWay.message, QString::fromLatin1(FdTreeRemover::stoppedText));
    EXPECT_GT(partWay.reclaimedBytes, 0);
    EXPECT_EQ(partWay.reclaimedBytes, watch.tally().bytes) << "what went, not the item's size";

    const auto notBegun = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                 FileURL::fromPath("/"), {}, true, fakeTrash, false, {}, watch);
    EXPECT_EQ(notBegun.status, OutcomeStatus::skipped);
    EXPECT_EQ(notBegun.message, QString::fromLatin1(FdTreeRemover::cancelledText));
    EXPECT_EQ(notBegun.reclaimedBytes, 0);
    EXPECT_TRUE(FixtureHome::exists(folder));
}

// An error part way fails the item, yet what went before it counts. The error here is the depth
// limit, which holds for every user (an unreadable folder would not stop root).
TEST_F(GuardedRemovalTest, AFailurePartWayCountsWhatWent)
{
    const FileURL folder = fixture.file("home/.cache/big/a", 10'000).deletingLastComponent();
    fixture.file("home/.cache/big/b", 10'000);
    CleanupCandidate item = candidate(folder);
    item.allocatedBytes = 1 << 30;
    bool deepened = false;
    // Once the first entry went, a tree deeper than the remover enters appears in the folder.
    const RemovalWatch watch({}, [&](const RemovalProgress&) {
        if (!std::exchange(deepened, true))
            (void)fixture.deepFolderChain("home/.cache/big/deep", FdTreeRemover::maximumDepth + 8, 1, 1);
    });
    const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                FileURL::fromPath("/"), {}, true, fakeTrash, false, {}, watch);
    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_TRUE(outcome.message->endsWith(QStringLiteral("File name too long"))) << outcome.message->toStdString();
    EXPECT_GT(outcome.reclaimedBytes, 0);
    EXPECT_EQ(outcome.reclaimedBytes, watch.tally().bytes);
    EXPECT_TRUE(FixtureHome::exists(folder));
    EXPECT_FALSE(FixtureHome::exists(folder.appending("a")));
}

namespace {

// Every entry left below a folder, by its path in it, sorted.
std::vector<std::string> pathsLeftIn(const FileURL& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.native()))
        paths.push_back(std::filesystem::relative(entry.path(), folder.native()).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

// A cache holding one immutable file loses everything else: the item fails, naming the file by its
// path in the item (every folder holds an "f7"), and every figure counts the bytes that went.
TEST_F(GuardedRemovalTest, AnImmutableFileStaysAndEverythingElseOfTheItemGoes)
{
    for (int folder = 0; folder < 10; ++folder) {
        for (int file = 0; file < 20; ++file)
            fixture.file(QStringLiteral("home/.cache/stuck/d%1/f%2").arg(folder).arg(file), 3000);
    }
    const ImmutableFile stuck(fixture.url("home/.cache/stuck/d4/f7"));
    if (!stuck.isSet())
        GTEST_SKIP() << ImmutableFile::refused;
    CleanupCandidate item = candidate(fixture.url("home/.cache/stuck"));
    item.identity = ItemIdentityReading::ofEntry(item.url);
    item.allocatedBytes = FixtureHome::treeBytes(item.url);
    const RemovalWatch watch = RemovalWatch::tallyOnly();

    const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                FileURL::fromPath("/"), {}, true, fakeTrash, false, {}, watch);

    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, QStringLiteral("Cannot remove d4/f7: Operation not permitted"));
    EXPECT_EQ(pathsLeftIn(item.url), (std::vector<std::string>{"d4", "d4/f7"}));
    EXPECT_EQ(outcome.reclaimedBytes, item.allocatedBytes - FixtureHome::treeBytes(item.url));
    EXPECT_EQ(outcome.reclaimedBytes, watch.tally().bytes);
    EXPECT_EQ(watch.tally().entries, 10 * 20 - 1 + 9);
}

// A cache with a folder its user may not read (root's rights dropped for the case): that folder
// stays, all the rest goes and counts.
TEST_F(GuardedRemovalTest, AnUnreadableFolderStaysAndEverythingElseOfTheItemGoes)
{
    for (int part = 0; part < 6; ++part)
        fixture.file(QStringLiteral("home/.cache/locked/part%1").arg(part), 100'000);
    fixture.file("home/.cache/locked/private/secret", 100);
    CleanupCandidate item = candidate(fixture.url("home/.cache/locked"));
    item.identity = ItemIdentityReading::ofEntry(item.url);
    item.allocatedBytes = FixtureHome::treeBytes(item.url);
    fixture.setMode("home/.cache/locked/private", 0);
    UnprivilegedScope::handOver(home);
    const RemovalWatch watch = RemovalWatch::tallyOnly();
    CleanupItemOutcome outcome;
    {
        UnprivilegedScope unprivileged(fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot drop root's rights here";
        outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home, FileURL::fromPath("/"),
                                         {}, true, fakeTrash, false, {}, watch);
    }

    EXPECT_EQ(outcome.status, OutcomeStatus::failed);
    EXPECT_EQ(outcome.message, QStringLiteral("Cannot remove private: Permission denied"));
    fixture.setMode("home/.cache/locked/private", 0700);
    EXPECT_EQ(pathsLeftIn(item.url), (std::vector<std::string>{"private", "private/secret"}));
    EXPECT_EQ(outcome.reclaimedBytes, item.allocatedBytes - FixtureHome::treeBytes(item.url));
    EXPECT_EQ(outcome.reclaimedBytes, watch.tally().bytes);
    EXPECT_GE(outcome.reclaimedBytes, 600'000);
}

// In a sandbox without /proc, openat2 or statx nothing tells where a mount begins: nothing of a
// folder is removed or moved to the Trash, and the outcome says why in plain words. The identity
// is recorded there as a scan there records it (without a birth time).
TEST_F(GuardedRemovalTest, WhereNothingTellsAMountNoFolderGoesAndTheOutcomeSaysWhy)
{
    fixture.file("home/.cache/sealed/blob", 6000);
    const FileURL emptyProc = fixture.folder("noproc");
    FreedesktopTrash::Locations locations;
    locations.homeTrash = fixture.url("share/Trash");
    locations.topDirectoryOf = [](const FileURL&) { return std::nullopt; };
    locations.mountPoints = [] { return MountBoundary::liveMountPoints(); };
    locations.uid = ::getuid();
    locations.now = [] { return QDateTime::currentDateTime(); };
    const TrashFunction systemKind = FreedesktopTrash(locations);
    const RefusedSystemCalls::Refusal sandbox{{SYS_statx, SYS_openat2}, {}, EPERM};

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(emptyProc, FileURL::fromNative("/proc")))
            return "/proc could not be covered";
        if (!RefusedSystemCalls::install(sandbox))
            return RefusedSystemCalls::unavailable;
        CleanupCandidate item = candidate(fixture.url("home/.cache/sealed"));
        item.identity = ItemIdentityReading::ofEntry(item.url);
        for (const bool permanently : {true, false}) {
            const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                        FileURL::fromPath("/"), {}, permanently, systemKind, false);
            const std::string mode = permanently ? "deleted: " : "trashed: ";
            if (outcome.status != OutcomeStatus::skipped || outcome.message != QString::fromLatin1(FdTreeRemover::unseenMountsText))
                return mode + outcome.message.value_or(QString()).toStdString();
            if (!FixtureHome::exists(fixture.url("home/.cache/sealed/blob")))
                return mode + "the folder's file went";
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(QDir(fixture.url("share/Trash/files").path()).isEmpty());
}

// A part of the birth recorded at the scan that can no longer be read at the removal (a sandbox
// refuses statx, or the generation's request) does not let another entry pass for the item: the
// item is left alone as changed, in every mode.
TEST_F(GuardedRemovalTest, ARecordedBirthPartThatCanNoLongerBeReadLeavesTheItemAlone)
{
    const struct {
        const char* name;
        RefusedSystemCalls::Refusal refusal;
        bool (*recorded)(const EntryBirth&);
    } rows[] = {
        {"birth time", {{SYS_statx}, {}, EPERM}, [](const EntryBirth& birth) { return birth.time.has_value(); }},
        {"generation", {{}, {FS_IOC_GETVERSION}, ENOTTY}, [](const EntryBirth& birth) { return birth.generation.has_value(); }},
    };
    int n = 0;
    for (const auto& row : rows) {
        CleanupCandidate item = candidate(fixture.file(QStringLiteral("home/.cache/kept%1/blob").arg(++n), 10).deletingLastComponent());
        item.identity = ItemIdentityReading::ofEntry(item.url);
        ASSERT_TRUE(item.identity) << row.name;
        if (!row.recorded(item.identity->birth)) {
            std::printf("[ note ] this file system keeps no %s\n", row.name);
            continue;
        }
        const auto answer = RefusedSystemCalls::run(row.refusal, [&]() -> std::string {
            for (const bool permanently : {true, false}) {
                const auto outcome = GuardedRemoval::remove(item, DeletionOperationContext::of(Case::appCache), home,
                                                            FileURL::fromPath("/"), {}, permanently, fakeTrash, false);
                if (outcome.status != OutcomeStatus::skipped || outcome.message != QString::fromLatin1(changedSinceScanText))
                    return (permanently ? "deleted: " : "trashed: ") + outcome.message.value_or(QString()).toStdString();
                if (!trashed.empty())
                    return "it was handed to the Trash";
            }
            return {};
        });
        if (!answer)
            GTEST_SKIP() << RefusedSystemCalls::unavailable;
        EXPECT_EQ(*answer, "") << row.name;
        EXPECT_TRUE(FixtureHome::exists(item.url.appending("blob"))) << row.name;
    }
}
