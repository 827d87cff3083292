#include "TestSupport/FixtureHome.h"
#include "TestSupport/ImmutableFile.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/RemadeEntry.h"
#include "TestSupport/UnprivilegedScope.h"

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

OwnedDescriptor openFolder(const FileURL& url)
{
    return OwnedDescriptor(::open(url.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Runs the removal and answers the failure code, 0 when it succeeded.
int removalCode(const FileURL& parent, const char* name, bool repair = false, bool regularFileOnly = false,
                std::optional<std::uint32_t> owner = std::nullopt, bool regularOrDirectoryOnly = false)
{
    const OwnedDescriptor dir = openFolder(parent);
    try {
        FdTreeRemover::remove(name, dir.get(), repair, regularFileOnly, owner, regularOrDirectoryOnly, 0);
    } catch (const FdTreeRemover::Failure& failure) {
        return failure.code();
    }
    return 0;
}

} // namespace

TEST(FdTreeRemover, RemovesATreeButOnlyTheLinksInIt)
{
    FixtureHome fixture;
    fixture.file("outside/keep", 10);
    fixture.file("target/a/b/file", 100);
    fixture.symlink("target/a/to-outside", fixture.native("outside"));
    fixture.symlink("target/dangling", "/nonexistent");
    fixture.fifo("target/pipe");
    EXPECT_EQ(removalCode(fixture.url(), "target"), 0);
    EXPECT_FALSE(FixtureHome::exists(fixture.url("target")));
    EXPECT_TRUE(FixtureHome::exists(fixture.url("outside/keep")));
    EXPECT_EQ(removalCode(fixture.url(), "target"), 0) << "an entry already gone counts as removed";
}

TEST(FdTreeRemover, StopsAtTheDepthLimit)
{
    FixtureHome fixture;
    fixture.folder("fits/d");
    fixture.folder("too-deep/d/d");
    // Starting one level above the limit: "fits/d" reaches it, "too-deep/d/d" goes one beyond.
    const auto removeFrom = [&](const char* name, int depth) {
        const OwnedDescriptor dir = openFolder(fixture.url());
        try {
            FdTreeRemover::remove(name, dir.get(), false, false, std::nullopt, false, depth);
        } catch (const FdTreeRemover::Failure& failure) {
            return failure.code();
        }
        return 0;
    };
    EXPECT_EQ(removeFrom("fits", FdTreeRemover::maximumDepth - 1), 0);
    EXPECT_EQ(removeFrom("too-deep", FdTreeRemover::maximumDepth - 1), ENAMETOOLONG);
    EXPECT_TRUE(FixtureHome::exists(fixture.url("too-deep/d/d"))) << "the folders above the limit remain";
    EXPECT_EQ(removeFrom("too-deep", 0), 0);
}

TEST(FdTreeRemover, OwnerAndTypeRestrictions)
{
    FixtureHome fixture;
    fixture.file("folder/child");
    fixture.socket("tmp/socket");
    fixture.fifo("tmp/pipe");
    fixture.file("tmp/dir-with-pipe/file");
    fixture.fifo("tmp/dir-with-pipe/pipe");
    const std::uint32_t stranger = ::getuid() + 1;

    EXPECT_EQ(removalCode(fixture.url(), "folder", false, false, stranger), EPERM);
    EXPECT_TRUE(FixtureHome::exists(fixture.url("folder/child"))) << "nothing inside is touched";
    EXPECT_EQ(removalCode(fixture.url(), "folder", false, true), EPERM) << "a folder where a file is required";
    EXPECT_EQ(removalCode(fixture.url("tmp"), "socket", false, false, ::getuid(), true), EPERM);
    EXPECT_EQ(removalCode(fixture.url("tmp"), "pipe", false, false, ::getuid(), true), EPERM);
    EXPECT_EQ(removalCode(fixture.url("tmp"), "dir-with-pipe", false, false, ::getuid(), true), EPERM);
    EXPECT_EQ(removalCode(fixture.url(), "folder", false, false, ::getuid(), true), 0);
}

// An entry the removal may not take stays, with the folders holding it, and everything else goes,
// as `rm -r` does; the failure names the first entry that stayed by its path below the item (two
// folders hold a "pipe" here), counts the others, and the watch counts only what went.
TEST(FdTreeRemover, GoesOnPastWhatItMayNotRemoveAndNamesItBelowTheItem)
{
    FixtureHome fixture;
    fixture.fifo("box/a/sub/pipe");
    fixture.fifo("box/b/pipe");
    fixture.file("box/a/file", 5000);
    fixture.file("box/c/file", 7000);
    fixture.file("box/top", 3000);
    const std::int64_t before = FixtureHome::treeBytes(fixture.url("box"));
    const RemovalWatch watch({}, [](const RemovalProgress&) {});
    const OwnedDescriptor dir = openFolder(fixture.url());
    std::optional<FdTreeRemover::Failure> failure;
    try {
        FdTreeRemover::remove("box", dir.get(), false, false, ::getuid(), true, 0, std::nullopt, watch);
    } catch (const FdTreeRemover::Failure& caught) {
        failure = caught;
    }

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), EPERM);
    EXPECT_TRUE(failure->name() == "a/sub/pipe" || failure->name() == "b/pipe") << failure->name();
    EXPECT_EQ(failure->moreLeft(), 1);
    EXPECT_EQ(failure->errorDescription(), QStringLiteral("Cannot remove %1: Operation not permitted. 1 more entry could "
                                                          "not be removed.").arg(QString::fromStdString(failure->name())));
    for (const char* left : {"box/a/sub/pipe", "box/b/pipe"})
        EXPECT_TRUE(FixtureHome::exists(fixture.url(left))) << left;
    for (const char* gone : {"box/a/file", "box/c", "box/top"})
        EXPECT_FALSE(FixtureHome::exists(fixture.url(gone))) << gone;
    EXPECT_EQ(watch.tally().entries, 4);
    EXPECT_EQ(watch.tally().bytes, before - FixtureHome::treeBytes(fixture.url("box")));
}

// A closed folder that still opens is widened through its own descriptor; one that does not even
// open is widened by its name after it was examined. A link to a closed folder is never widened.
TEST(FdTreeRemover, RepairsClosedFoldersWithoutFollowingLinks)
{
    FixtureHome fixture;
    fixture.file("box/target/locked/file");
    fixture.file("box/target/sealed/inner/file");
    fixture.file("elsewhere/file");
    fixture.symlink("box/target/link", fixture.native("elsewhere"));
    fixture.setMode("elsewhere", 0500);
    fixture.setMode("box/target/locked", 0500);
    fixture.setMode("box/target/sealed/inner", 0500);
    fixture.setMode("box/target/sealed", 0);
    UnprivilegedScope::handOver(fixture.url("box"));
    const FileURL box = fixture.url("box");
    {
        UnprivilegedScope unprivileged(fixture);
        if (unprivileged.active()) {
            EXPECT_EQ(removalCode(box, "target"), EACCES) << "without repair the closed folders stop it";
            EXPECT_TRUE(FixtureHome::exists(fixture.url("box/target/locked/file")) || FixtureHome::exists(fixture.url("box/target/sealed")));
            EXPECT_EQ(removalCode(box, "target", true), 0);
        }
    }
    EXPECT_EQ(removalCode(box, "target", true), 0);
    EXPECT_FALSE(FixtureHome::exists(fixture.url("box/target")));
    EXPECT_EQ(FixtureHome::permissionBits(fixture.url("elsewhere")), mode_t(0500)) << "a linked folder is never repaired";
    EXPECT_TRUE(FixtureHome::exists(fixture.url("elsewhere/file")));
}

// A removal bound to an entry leaves another entry by that name whole; the entry itself goes
// whatever it holds by then.
TEST(FdTreeRemover, RemovesOnlyTheEntryItWasGiven)
{
    FixtureHome fixture;
    fixture.file("cache/old", 10);
    const std::optional<ItemIdentity> scanned = ItemIdentityReading::ofEntry(fixture.url("cache"));
    ASSERT_EQ(::rename(fixture.native("cache").c_str(), fixture.native("moved").c_str()), 0);
    fixture.file("cache/new", 10);
    const OwnedDescriptor dir = openFolder(fixture.url());
    try {
        FdTreeRemover::remove("cache", dir.get(), false, false, std::nullopt, false, 0, scanned);
        ADD_FAILURE() << "another folder by the name was removed";
    } catch (const FdTreeRemover::Failure& failure) {
        EXPECT_TRUE(failure.changedEntry());
        EXPECT_EQ(failure.errorDescription(), changedSinceScanText);
    }
    EXPECT_TRUE(FixtureHome::exists(fixture.url("cache/new")));

    fixture.file("moved/added", 10);
    EXPECT_NO_THROW(FdTreeRemover::remove("moved", dir.get(), false, false, std::nullopt, false, 0, scanned));
    EXPECT_FALSE(FixtureHome::exists(fixture.url("moved")));
}

// An entry deleted and made again under its name, even with the inode number its predecessor freed
// (forged here: the key the entry has now, another birth), is not the entry the removal was given.
TEST(FdTreeRemover, LeavesAnEntryMadeAgainUnderItsNameWhole)
{
    FixtureHome fixture;
    const OwnedDescriptor dir = openFolder(fixture.url());
    for (const bool folder : {true, false}) {
        for (const bool forged : {false, true}) {
            const std::string label = std::string(folder ? "folder" : "file") + (forged ? ", same key" : "");
            const auto make = [&] { folder ? (void)fixture.file("entry/kept", 10) : (void)fixture.file("entry", 10); };
            make();
            std::optional<ItemIdentity> recorded = ItemIdentityReading::ofEntry(fixture.url("entry"));
            std::filesystem::remove_all(fixture.native("entry"));
            make();
            if (forged)
                recorded = RemadeEntry::bornAgain(*ItemIdentityReading::ofEntry(fixture.url("entry")));
            try {
                FdTreeRemover::remove("entry", dir.get(), false, false, std::nullopt, false, 0, recorded);
                ADD_FAILURE() << label << ": the entry made again was removed";
            } catch (const FdTreeRemover::Failure& failure) {
                EXPECT_TRUE(failure.changedEntry()) << label;
            }
            EXPECT_TRUE(FixtureHome::exists(fixture.url(folder ? "entry/kept" : "entry"))) << label;
            std::filesystem::remove_all(fixture.native("entry"));
        }
    }
}

// Removing one large folder tells how far it has come: every entry and the bytes it freed count
// (a file with two names frees its blocks once, with its last name), and the handler hears of the
// first entry at once and then of one entry per interval of the clock, which here moves on by a
// millisecond at every reading.
TEST(FdTreeRemover, ReportsRemovedEntriesAndFreedBytesAtALimitedRate)
{
    FixtureHome fixture;
    constexpr int files = 3000;
    constexpr int folders = 10;
    for (int i = 0; i < files; ++i)
        fixture.file(QStringLiteral("cache/d%1/f%2").arg(i % folders).arg(i), 1);
    fixture.hardLink("cache/d0/twin", "cache/d0/f0");
    const std::int64_t bytes = FixtureHome::treeBytes(fixture.url("cache"));
    std::int64_t readings = 0;
    std::vector<RemovalProgress> reports;
    const RemovalWatch watch({}, [&](const RemovalProgress& progress) { reports.push_back(progress); },
                             [&] { return std::chrono::milliseconds(++readings); });

    const OwnedDescriptor dir = openFolder(fixture.url());
    FdTreeRemover::remove("cache", dir.get(), false, false, std::nullopt, false, 0, std::nullopt, watch);

    EXPECT_FALSE(FixtureHome::exists(fixture.url("cache")));
    constexpr std::int64_t entries = files + 1 + folders + 1;
    EXPECT_EQ(watch.tally(), (RemovalProgress{entries, bytes}));
    const auto every = std::int64_t(RemovalWatch::interval.count());
    ASSERT_EQ(std::int64_t(reports.size()), (entries - 1) / every + 1);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].entries, 1 + every * std::int64_t(i));
        EXPECT_LE(reports[i].bytes, bytes);
        if (i > 0) {
            EXPECT_GE(reports[i].bytes, reports[i - 1].bytes);
        }
    }
}

// A watch that estimates counts every entry, and the bytes from the folders and a sample of the
// files: on a tree of files of one size the estimate is what went.
TEST(FdTreeRemover, AnEstimatingWatchCountsEveryEntryAndEstimatesTheBytesFromASample)
{
    FixtureHome fixture;
    constexpr int files = 640;
    for (int i = 0; i < files; ++i)
        fixture.file(QStringLiteral("cache/d%1/f%2").arg(i % 2).arg(i), 5000);
    const std::int64_t bytes = FixtureHome::treeBytes(fixture.url("cache"));
    std::vector<RemovalProgress> reports;
    const RemovalWatch watch = RemovalWatch::estimating({}, [&](const RemovalProgress& progress) { reports.push_back(progress); });

    const OwnedDescriptor dir = openFolder(fixture.url());
    FdTreeRemover::remove("cache", dir.get(), false, false, std::nullopt, false, 0, std::nullopt, watch);

    EXPECT_FALSE(FixtureHome::exists(fixture.url("cache")));
    EXPECT_EQ(watch.tally().entries, files + 2 + 1);
    EXPECT_NEAR(double(watch.tally().bytes), double(bytes), 0.01 * double(bytes));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().entries, 1) << "the first entry is told at once";
}

TEST(FdTreeRemover, AStopEndsTheRemovalBetweenTwoEntries)
{
    FixtureHome fixture;
    for (int i = 0; i < 20; ++i)
        fixture.file(QStringLiteral("cache/f%1").arg(i), 1);
    const auto left = [&] {
        return std::distance(std::filesystem::directory_iterator(fixture.native("cache")),
                             std::filesystem::directory_iterator());
    };
    const auto stoppedAt = [&](const RemovalWatch& watch) -> std::optional<FdTreeRemover::Failure> {
        const OwnedDescriptor dir = openFolder(fixture.url());
        try {
            FdTreeRemover::remove("cache", dir.get(), false, false, std::nullopt, false, 0, std::nullopt, watch);
        } catch (const FdTreeRemover::Failure& failure) {
            return failure;
        }
        return std::nullopt;
    };

    // Asked for when the first entry is reported: that entry stays removed, no other goes.
    std::stop_source stop;
    const auto partWay = stoppedAt(RemovalWatch(stop.get_token(), [&](const RemovalProgress&) { stop.request_stop(); }));
    ASSERT_TRUE(partWay && partWay->wasStopped());
    EXPECT_TRUE(partWay->removedSomething());
    EXPECT_EQ(partWay->errorDescription(), FdTreeRemover::stoppedText);
    EXPECT_EQ(left(), 19);

    // Asked for before the removal began: nothing goes.
    const auto before = stoppedAt(RemovalWatch(stop.get_token(), {}));
    ASSERT_TRUE(before && before->wasStopped());
    EXPECT_FALSE(before->removedSomething());
    EXPECT_EQ(before->errorDescription(), FdTreeRemover::cancelledText);
    EXPECT_EQ(left(), 19);
}

TEST(FdTreeRemover, FailureNamesTheEntryAndTheReason)
{
    const FdTreeRemover::Failure failure("x", EACCES);
    EXPECT_EQ(failure.errorDescription(), "Cannot remove x: Permission denied");
    EXPECT_STREQ(failure.what(), "Cannot remove x: Permission denied");
}

// Keeps exchanging two entries of a folder (a folder and a link) until told to stop or until one
// of them is gone; the removal starts only once the first exchange happened.
class Swapper {
public:
    Swapper(const FileURL& root, const char* first, const char* second)
        : first_(root.native() + "/" + first), second_(root.native() + "/" + second), thread_([this] { run(); })
    {
        while (swaps_.load() == 0 && !finished_.load())
            std::this_thread::yield();
    }
    ~Swapper()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void run()
    {
        while (!stop_.load()) {
            if (::renameat2(AT_FDCWD, first_.c_str(), AT_FDCWD, second_.c_str(), RENAME_EXCHANGE) == 0)
                swaps_.fetch_add(1);
            else if (errno == ENOENT)
                break;
        }
        finished_ = true;
    }

    std::string first_;
    std::string second_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

// While a tree is removed, another thread keeps exchanging a folder inside it with a link to a
// tree outside it. Whatever the interleaving, nothing outside the target disappears, and the
// removal completes: an entry met as something else than it was listed or examined as is examined
// again, and a folder emptied under one name and found under another is emptied in a second pass.
TEST(FdTreeRemover, ASwappedInLinkNeverLeadsOutOfTheTreeAndTheRemovalCompletes)
{
    FixtureHome fixture;
    const FileURL canary = fixture.folder("canary");
    for (int i = 0; i < 20; ++i)
        fixture.file(QStringLiteral("canary/sub/f%1").arg(i));
    fixture.setMode("canary/sub", 0500);
    fixture.setMode("canary", 0500);

    for (int trial = 0; trial < 150; ++trial) {
        const QString target = QStringLiteral("t%1").arg(trial);
        for (int i = 0; i < 20; ++i)
            fixture.file(QStringLiteral("%1/victim/deeper/f%2").arg(target).arg(i));
        fixture.symlink(target + "/swap", canary.native());
        // Closed folders make the remover repair them, so a swapped-in link meets that step too.
        fixture.setMode(target + "/victim/deeper", 0500);
        fixture.setMode(target + "/victim", 0500);
        const bool repair = (trial % 4) != 0;
        int code = -1;
        {
            Swapper swapper(fixture.url(target), "victim", "swap");
            code = removalCode(fixture.url(), qPrintable(target), repair);
        }
        ASSERT_EQ(code, 0) << "trial " << trial << ": " << std::strerror(code);
        ASSERT_FALSE(FixtureHome::exists(fixture.url(target))) << "trial " << trial;
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(FixtureHome::exists(fixture.url(QStringLiteral("canary/sub/f%1").arg(i)))) << "trial " << trial;
        ASSERT_EQ(FixtureHome::permissionBits(fixture.url("canary/sub")), mode_t(0500)) << "trial " << trial;
        ASSERT_EQ(FixtureHome::permissionBits(canary), mode_t(0500)) << "trial " << trial;
    }
}

// A folder that another thread keeps filling is emptied again only a bounded number of times:
// the removal ends, either because it won the race or with "Directory not empty".
TEST(FdTreeRemover, AFolderThatKeepsRefillingEndsTheRemoval)
{
    FixtureHome fixture;
    fixture.file("outside/keep");
    fixture.file("target/busy/seed");
    const std::string busy = fixture.native("target/busy");
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread filler([&] {
        for (int i = 0; !stop.load(); ++i) {
            const OwnedDescriptor file(::open((busy + "/n" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (file)
                made.fetch_add(1);
            else if (errno == ENOENT)
                break;
        }
    });
    while (made.load() == 0)
        std::this_thread::yield();
    const int code = removalCode(fixture.url(), "target");
    stop = true;
    filler.join();
    EXPECT_TRUE(code == 0 || code == ENOTEMPTY) << std::strerror(code);
    EXPECT_EQ(FixtureHome::exists(fixture.url("target")), code != 0);
    EXPECT_TRUE(FixtureHome::exists(fixture.url("outside/keep")));
}

namespace {

// A removal that must end by leaving a mounted folder alone: "" when it did, else what happened.
// `removedSomething`, when given, is whether anything else must have gone.
std::string keptMountOf(const FileURL& parent, const char* name, const std::string& mountPoint, bool repair,
                        std::optional<std::uint32_t> owner, std::optional<bool> removedSomething = std::nullopt)
{
    const OwnedDescriptor dir = openFolder(parent);
    try {
        FdTreeRemover::remove(name, dir.get(), repair, false, owner, owner.has_value(), 0);
    } catch (const FdTreeRemover::Failure& failure) {
        if (!failure.keptMountedFolder() || failure.name() != mountPoint)
            return std::string(name) + ": " + failure.what();
        if (removedSomething && failure.removedSomething() != *removedSomething)
            return std::string(name) + (*removedSomething ? ": nothing else went" : ": something else went");
        const QString expected = QStringLiteral("A mounted file or folder was left alone: ") + QString::fromStdString(mountPoint);
        return failure.errorDescription() == expected ? std::string() : std::string(failure.what());
    }
    return std::string(name) + ": removed without a word about its mount";
}

} // namespace

// A folder of the same file system bind-mounted inside a tree has the tree's device number, so
// only the mount itself can show it: the removal leaves the mounted folder and the folders that
// hold it, removes everything else, and says so. A file mounted on a file stays the same way; a
// target that is itself mounted is left whole. Each way through the remover is taken: the listing
// trusted, every entry examined (owner and type restrictions) and closed folders repaired.
TEST(FdTreeRemover, LeavesMountedFoldersAloneBindMountsIncluded)
{
    FixtureHome fixture;
    fixture.file("victim/a", 10);
    fixture.file("victim/sub/b", 10);
    fixture.file("victim-file", 10);
    const char* trees[] = {"plain", "examined", "repaired"};
    for (const char* tree : trees) {
        fixture.file(QStringLiteral("%1/own").arg(tree), 10);
        fixture.file(QStringLiteral("%1/deep/more/x").arg(tree), 10);
        fixture.folder(QStringLiteral("%1/deep/v").arg(tree));
        fixture.file(QStringLiteral("%1/vf").arg(tree), 1);
    }
    fixture.setMode("repaired/deep", 0500);
    fixture.folder("whole/v");

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        for (const char* tree : trees) {
            if (!PrivateMountNamespace::bindMount(fixture.url("victim"), fixture.url(QStringLiteral("%1/deep/v").arg(tree)))
                || !PrivateMountNamespace::bindMount(fixture.url("victim-file"), fixture.url(QStringLiteral("%1/vf").arg(tree))))
                return "bind mount refused";
        }
        if (!PrivateMountNamespace::bindMount(fixture.url("victim"), fixture.url("whole/v")))
            return "bind mount refused";
        const std::uint32_t me = ::geteuid();
        const struct {
            const char* tree;
            bool repair;
            std::optional<std::uint32_t> owner;
        } ways[] = {{"plain", false, std::nullopt}, {"examined", false, me}, {"repaired", true, std::nullopt}};
        for (const auto& way : ways) {
            const QString tree = QString::fromLatin1(way.tree);
            // Entries are listed in no fixed order: either mount may be the one named.
            const std::string first = keptMountOf(fixture.url(), way.tree, fixture.native(tree + "/deep/v"), way.repair, way.owner);
            const std::string second = keptMountOf(fixture.url(), way.tree, fixture.native(tree + "/vf"), way.repair, way.owner);
            if (!first.empty() && !second.empty())
                return first;
            for (const char* gone : {"/own", "/deep/more"}) {
                if (FixtureHome::exists(fixture.url(tree + gone)))
                    return (tree + gone).toStdString() + " was left";
            }
        }
        if (const std::string whole =
                keptMountOf(fixture.url("whole"), "v", fixture.native("whole/v"), false, std::nullopt, false);
            !whole.empty())
            return whole;
        for (const char* kept : {"victim/a", "victim/sub/b", "victim-file"}) {
            if (!FixtureHome::exists(fixture.url(kept)))
                return std::string(kept) + " was removed through a mount";
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
    EXPECT_TRUE(FixtureHome::exists(fixture.url("plain/deep/v"))) << "the mount point stays with the folders holding it";
}

namespace {

// Runs the removal, restricted to entries of `owner` that are regular files or folders when an
// owner is given, and answers how it failed; none when it succeeded.
std::optional<FdTreeRemover::Failure> removalFailure(const FileURL& parent, const char* name,
                                                     std::optional<std::uint32_t> owner,
                                                     const RemovalWatch& watch = {})
{
    const OwnedDescriptor dir = openFolder(parent);
    try {
        FdTreeRemover::remove(name, dir.get(), false, false, owner, owner.has_value(), 0, std::nullopt, watch);
    } catch (const FdTreeRemover::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The names in a folder.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// "" when the failure names exactly the one entry "a/keep" that a removal could not take, with
// nothing more left; else what it said.
std::string namesOnlyTheKeptEntry(const std::optional<FdTreeRemover::Failure>& failure)
{
    if (!failure)
        return "removed without a word about the entry that stayed";
    if (failure->name() != "a/keep" || failure->code() != EPERM || failure->moreLeft() != 0
        || failure->errorDescription() != QStringLiteral("Cannot remove a/keep: Operation not permitted"))
        return failure->what();
    return {};
}

} // namespace

// A folder is listed again once it was emptied, also when an entry in it stays: a file made in it
// or a folder moved into it meanwhile goes too, the failure names the entry that stayed alone, and
// the bytes that went are counted, what arrived included. The entry stays either way through the
// remover: a pipe where only regular files and folders may go (every entry examined), or an
// immutable file (the listing trusted); with nothing staying the folder goes whole.
TEST(FdTreeRemover, RemovesWhatArrivesDuringThePassBesideAnEntryThatStays)
{
    enum class Stays { nothing, pipe, immutableFile };
    const struct {
        const char* label;
        Stays stays;
        bool folderArrives;
    } cases[] = {
        {"nothing stays, a file arrives", Stays::nothing, false},
        {"a pipe stays, a file arrives", Stays::pipe, false},
        {"a pipe stays, a folder is moved in", Stays::pipe, true},
        {"an immutable file stays, a file arrives", Stays::immutableFile, false},
        {"an immutable file stays, a folder is moved in", Stays::immutableFile, true},
    };
    for (const auto& c : cases) {
        FixtureHome fixture;
        fixture.file("item/a/other", 3000);
        fixture.file("item/b/file", 3000);
        fixture.file("item/top", 3000);
        fixture.file("outside/moved/inner/f", 7000);
        std::optional<ImmutableFile> immutable;
        if (c.stays == Stays::pipe)
            fixture.fifo("item/a/keep");
        if (c.stays == Stays::immutableFile) {
            fixture.file("item/a/keep", 100);
            immutable.emplace(fixture.url("item/a/keep"));
            if (!immutable->isSet())
                GTEST_SKIP() << c.label << ": " << ImmutableFile::refused;
        }
        const std::int64_t before = FixtureHome::treeBytes(fixture.url("item"));
        std::int64_t arrived = 0;
        // Once the folder was listed, while its entries are tried: only a new listing sees it.
        const FdTreeRemover::StepScope arrival([&](FdTreeRemover::Step step, const std::string& path) {
            if (step != FdTreeRemover::Step::tryingEntry || path != "a/other" || arrived != 0)
                return;
            if (c.folderArrives) {
                arrived = FixtureHome::treeBytes(fixture.url("outside/moved"));
                ASSERT_EQ(::rename(fixture.native("outside/moved").c_str(), fixture.native("item/a/moved").c_str()), 0);
            } else {
                arrived = FixtureHome::treeBytes(fixture.file("item/a/late", 5000));
            }
        });
        const RemovalWatch watch({}, [](const RemovalProgress&) {});
        const std::optional<std::uint32_t> owner = c.stays == Stays::pipe ? std::optional(::geteuid()) : std::nullopt;

        const auto failure = removalFailure(fixture.url(), "item", owner, watch);

        ASSERT_GT(arrived, 0) << c.label;
        if (c.stays == Stays::nothing) {
            EXPECT_FALSE(failure) << c.label << ": " << failure->what();
            EXPECT_FALSE(FixtureHome::exists(fixture.url("item"))) << c.label;
        } else {
            EXPECT_EQ(namesOnlyTheKeptEntry(failure), "") << c.label;
            EXPECT_EQ(entriesOf(fixture.native("item")), std::set<std::string>{"a"}) << c.label;
            EXPECT_EQ(entriesOf(fixture.native("item/a")), std::set<std::string>{"keep"}) << c.label;
        }
        EXPECT_EQ(watch.tally().bytes, before + arrived - FixtureHome::treeBytes(fixture.url("item"))) << c.label;
    }
}

// An entry that stays is one entry however often the removal meets it: its folder moved within the
// item meanwhile, the removal finds it again under the folder's new name and counts it once.
TEST(FdTreeRemover, CountsAnEntryThatStaysOnceWhenItsFolderMovesDuringTheRemoval)
{
    FixtureHome fixture;
    fixture.fifo("item/a/keep");
    fixture.file("item/a/other", 10);
    fixture.file("item/b/file", 10);
    bool moved = false;
    const FdTreeRemover::StepScope mover([&](FdTreeRemover::Step step, const std::string& path) {
        if (step != FdTreeRemover::Step::leftEntry || path != "a/keep" || moved)
            return;
        moved = true;
        ASSERT_EQ(::rename(fixture.native("item/a").c_str(), fixture.native("item/renamed").c_str()), 0);
    });

    const auto failure = removalFailure(fixture.url(), "item", ::geteuid());

    ASSERT_TRUE(moved);
    EXPECT_EQ(namesOnlyTheKeptEntry(failure), "");
    EXPECT_EQ(entriesOf(fixture.native("item")), std::set<std::string>{"renamed"});
    EXPECT_EQ(entriesOf(fixture.native("item/renamed")), std::set<std::string>{"keep"});
}

// Once an entry stayed, the next folders are opened as every folder is: never through a link and
// never into a mount. A folder made beside the entry that stays with another folder of the same
// file system bind-mounted on it is left alone, and the victim the mount shows stays whole; both
// ways through the remover are taken (a pipe that stays where every entry is examined, an immutable
// file where the listing is trusted).
TEST(FdTreeRemover, NeverEntersAMountArrivingBesideAnEntryThatStays)
{
    for (const bool examined : {true, false}) {
        const char* label = examined ? "every entry examined" : "the listing trusted";
        FixtureHome fixture;
        fixture.file("item/a/other", 10);
        fixture.file("victim/f", 10);
        fixture.file("victim/sub/g", 10);
        std::optional<ImmutableFile> immutable;
        if (examined) {
            fixture.fifo("item/a/keep");
        } else {
            fixture.file("item/a/keep", 10);
            immutable.emplace(fixture.url("item/a/keep"));
            if (!immutable->isSet())
                GTEST_SKIP() << label << ": " << ImmutableFile::refused;
        }

        const auto answer = PrivateMountNamespace::run([&]() -> std::string {
            bool mounted = false;
            const FdTreeRemover::StepScope arrival([&](FdTreeRemover::Step step, const std::string& path) {
                if (step != FdTreeRemover::Step::leftEntry || path != "a/keep" || mounted)
                    return;
                mounted = PrivateMountNamespace::bindMount(fixture.url("victim"), fixture.folder("item/a/late"));
            });
            const auto failure = removalFailure(fixture.url(), "item", examined ? std::optional(::geteuid()) : std::nullopt);
            if (!mounted)
                return "bind mount refused";
            if (const std::string named = namesOnlyTheKeptEntry(failure); !named.empty())
                return named;
            if (entriesOf(fixture.native("item/a")) != std::set<std::string>{"keep", "late"})
                return "the item's folder does not hold just the entry that stayed and the mount point";
            return {};
        });
        if (!answer)
            GTEST_SKIP() << PrivateMountNamespace::unavailable;
        EXPECT_EQ(*answer, "") << label;
        EXPECT_TRUE(FixtureHome::exists(fixture.url("victim/f"))) << label;
        EXPECT_TRUE(FixtureHome::exists(fixture.url("victim/sub/g"))) << label;
    }
}

// The same with a link: a folder that arrives beside the entry that stays is listed as a folder,
// then swapped for a link to a victim outside the item before it is opened. The link goes, the
// victim stays whole.
TEST(FdTreeRemover, NeverFollowsALinkSwappedInAfterAnEntryThatStays)
{
    FixtureHome fixture;
    fixture.file("item/a/keep", 10);
    fixture.file("item/a/other", 10);
    fixture.file("victim/f", 10);
    fixture.file("victim/sub/g", 10);
    fixture.folder("parked");
    const ImmutableFile stuck(fixture.url("item/a/keep"));
    if (!stuck.isSet())
        GTEST_SKIP() << ImmutableFile::refused;
    bool swapped = false;
    const FdTreeRemover::StepScope swapper([&](FdTreeRemover::Step step, const std::string& path) {
        if (step == FdTreeRemover::Step::leftEntry && path == "a/keep" && !FixtureHome::exists(fixture.url("parked/late")))
            fixture.file("item/a/late/f", 10);
        if (step != FdTreeRemover::Step::tryingEntry || path != "a/late" || swapped)
            return;
        swapped = true;
        ASSERT_EQ(::rename(fixture.native("item/a/late").c_str(), fixture.native("parked/late").c_str()), 0);
        fixture.symlink("item/a/late", fixture.native("victim"));
    });

    const auto failure = removalFailure(fixture.url(), "item", std::nullopt);

    ASSERT_TRUE(swapped);
    EXPECT_EQ(namesOnlyTheKeptEntry(failure), "");
    EXPECT_EQ(entriesOf(fixture.native("item/a")), std::set<std::string>{"keep"}) << "the link goes";
    for (const char* kept : {"victim/f", "victim/sub/g", "parked/late/f"})
        EXPECT_TRUE(FixtureHome::exists(fixture.url(kept))) << kept;
}
