/*
 * Checks the allocated sizes given for files, links and folder trees by building each tree in a
 * fixture home and comparing the result with the blocks its entries report. Sizes come from
 * ApfsSizeCalculator or straight from ParallelDirectorySizeWalker, the latter also with a callback
 * that judges entries and leaves the walk without a value when it refuses one. Tests that need
 * another volume, a bind mount or btrfs run their body through PrivateMountNamespace and hand back
 * a text, empty for success, which the test outside compares. Where privileges cannot be dropped
 * or no such namespace can be had, the test is skipped.
 */
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Files/Mounts/SharedBlockSampler.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <linux/limits.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::int64_t measure(const FileURL& url)
{
    return ApfsSizeCalculator::measureAllocatedBytes(url);
}

// The blocks of the entries themselves (folders without what they hold).
std::int64_t ownBlocks(const FixtureHome& home, std::initializer_list<const char*> entries)
{
    std::int64_t sum = 0;
    // Adds the blocks of each name as listed, without looking for hard links: a file listed under
    // two of its names would count twice, so callers list one name per file.
    for (const char* entry : entries)
        sum += FixtureHome::allocatedBytes(home.url(entry));
    return sum;
}

// Records every entry a walk examines, from whichever thread, and refuses those named `refused`.
struct ExaminedNames {
    // Without a name nothing is refused, so the walk runs to its end and `seen` holds all it
    // judged.
    explicit ExaminedNames(std::string refusedName = {}) : refused(std::move(refusedName)) {}

    std::string refused;
    // Guards `seen` while walker threads append to it. The tests read `seen` without the lock
    // after the walk has returned, which relies on no callback running later than that.
    std::mutex mutex;
    std::vector<std::string> seen;

    ParallelDirectorySizeWalker::Examination levels(int count)
    {
        // The callback holds a pointer to this object, which must therefore outlive the walk. Its
        // result is the refusal: true for the refused name abandons the measurement, false lets
        // the entry through. The name is recorded before that, so a refused entry appears in
        // `seen` too.
        return {count, [this](std::string_view name, const struct stat&) {
                    std::lock_guard lock(mutex);
                    seen.emplace_back(name);
                    return name == refused;
                }};
    }
};

std::optional<ParallelDirectorySizeWalker::Measurement> examinedMeasurement(
    const FileURL& folder, const ParallelDirectorySizeWalker::Examination& examination)
{
    struct stat st {};
    // The walk needs the device of its root. A folder that cannot be read here gives nullopt, the
    // same answer as a refusal, so a test that expects a refusal must be sure its folder exists.
    if (::lstat(folder.c_str(), &st) != 0)
        return std::nullopt;
    return ParallelDirectorySizeWalker::measureExamined(folder, std::uint64_t(st.st_dev), examination, {},
                                                        SizingWorkerPool::shared());
}

std::optional<std::int64_t> examined(const FileURL& folder, const ParallelDirectorySizeWalker::Examination& examination)
{
    // Keeps the bytes alone, so that a test can compare the result directly with a number or with
    // nullopt for a refused walk.
    const auto measured = examinedMeasurement(folder, examination);
    return measured ? std::optional(measured->bytes) : std::nullopt;
}

} // namespace

TEST(AllocatedSize, WhatThePathNamesItself)
{
    FixtureHome home;
    const FileURL file = home.file("file.bin", 10000);
    home.file("tree/inner.bin", 50000);
    home.symlink("linkToFile", "file.bin");
    home.symlink("linkToTree", "tree");
    home.folder("empty");
    // Opening a FIFO for reading waits for a writer, so a measurement that opened what it sizes
    // would hang here instead of returning.
    ASSERT_EQ(::mkfifo(home.url("fifo").c_str(), 0644), 0);

    // A short link target can sit in the inode and take no block; ext4, for one, does so below 60
    // bytes. At 300 bytes the target needs room of its own there, so the link's size is more than
    // zero. The target does not exist, so only the link itself can be measured.
    home.symlink("longLink", std::string(300, 'x'));

    // If the file reported no blocks, the comparisons below would hold as 0 == 0 and show nothing.
    ASSERT_GT(FixtureHome::allocatedBytes(file), 0);
    EXPECT_EQ(measure(file), FixtureHome::allocatedBytes(file));
    EXPECT_EQ(ApfsSizeCalculator::measureSingleFileAllocatedBytes(file), FixtureHome::allocatedBytes(file));
    for (const char* own : {"linkToFile", "linkToTree", "longLink", "empty", "fifo"})
        EXPECT_EQ(measure(home.url(own)), FixtureHome::allocatedBytes(home.url(own))) << own << ": its own blocks alone";
    EXPECT_EQ(measure(home.url("tree")), ownBlocks(home, {"tree", "tree/inner.bin"}));
    // A missing item and an empty path both give 0 rather than an error, so the number alone does
    // not tell a missing item from one without blocks.
    EXPECT_EQ(measure(home.url("missing")), 0);
    EXPECT_EQ(measure(FileURL()), 0);
}

TEST(AllocatedSize, SizeRuleTakesReportedValuesFirst)
{
    FixtureHome home;
    const FileURL file = home.file("f", 3000);
    using V = AllocatedSizeValues;
    // The first value wins where both are given (8192 over 4096), the second stands in when the
    // first is absent, and with neither the file's own blocks are read. With no values and no file
    // the answer is 0.
    EXPECT_EQ(ApfsSizeCalculator::allocatedBytes(file, V{8192, 4096}), 8192);
    EXPECT_EQ(ApfsSizeCalculator::allocatedBytes(file, V{std::nullopt, 4096}), 4096);
    EXPECT_EQ(ApfsSizeCalculator::allocatedBytes(file, V{}), FixtureHome::allocatedBytes(file));
    EXPECT_EQ(ApfsSizeCalculator::allocatedBytes(home.url("missing"), std::nullopt), 0);
}

// What removing the tree frees: every entry's blocks, the folders' own included, as du counts them.
TEST(AllocatedSize, TreeCountsTheBlocksOfEveryEntryFoldersIncluded)
{
    FixtureHome home;
    const FileURL sparse = home.sparseFile("tree/sub/sparse", 64 << 20);
    home.file("tree/a", 10000);
    home.file("tree/sub/deeper/b", 70000);
    home.file("tree/sub/empty", 0);
    home.folder("tree/sub/emptyFolder");
    home.symlink("tree/sub/longLink", std::string(300, 'y'));
    // The names are 27 to 29 bytes long, about 11,500 bytes in all. That is more than one
    // 4096-byte directory block holds, so the folder itself has to grow although the files in it
    // are empty.
    for (int i = 0; i < 400; ++i)
        home.file(QStringLiteral("tree/wide/entry-with-a-longish-name-%1").arg(i), 0);

    const std::int64_t folders = ownBlocks(home, {"tree", "tree/sub", "tree/sub/deeper", "tree/sub/emptyFolder", "tree/wide"});
    // The empty file and the 400 files of tree/wide are left out on purpose: they have no blocks,
    // and their names count only through the size of the folder that lists them.
    const std::int64_t entries = ownBlocks(home, {"tree/a", "tree/sub/deeper/b", "tree/sub/sparse", "tree/sub/longLink"});
    EXPECT_EQ(measure(home.url("tree")), folders + entries);
    EXPECT_EQ(measure(home.url("tree")), FixtureHome::treeBytes(home.url("tree")));
    EXPECT_GT(FixtureHome::allocatedBytes(home.url("tree/wide")), FixtureHome::allocatedBytes(home.url("tree/sub/emptyFolder")))
        << "a folder of many names occupies more than an empty one";
    EXPECT_LT(FixtureHome::allocatedBytes(sparse), 1 << 20) << "a sparse file counts what it allocates, not its length";
}

// What removing a tree frees: a file whose every name lies in it counts once; one with a name
// outside keeps its data there and counts nothing, in a tree or as an item of its own.
TEST(AllocatedSize, AFileCountsOnceWhereAllItsNamesAreInsideAndNotAtAllWhereOneIsOutside)
{
    FixtureHome home;
    // This file ends up with three names, all inside the tree, while `held` below gets two, one of
    // them outside. Removing the tree therefore frees the first and leaves the second on disk.
    const FileURL inner = home.file("tree/one/inner", 40000);
    home.hardLink("tree/two/second", "tree/one/inner");
    home.hardLink("tree/two/third", "tree/one/inner");
    const FileURL held = home.file("tree/one/held", 20000);
    const FileURL outside = home.hardLink("outside", "tree/one/held");
    const FileURL plain = home.file("tree/plain", 5000);
    const std::int64_t innerBytes = FixtureHome::allocatedBytes(inner);
    const std::int64_t heldBytes = FixtureHome::allocatedBytes(held);

    const ApfsSizeCalculator::Measurement tree = ApfsSizeCalculator::measure(home.url("tree"));
    // The blocks of `inner` come in once for its three names. Those of `held` are missing from the
    // bytes and appear in heldElsewhere instead.
    EXPECT_EQ(tree.bytes, innerBytes + FixtureHome::allocatedBytes(plain) + ownBlocks(home, {"tree", "tree/one", "tree/two"}));
    EXPECT_EQ(tree.heldElsewhere, heldBytes);
    struct stat st {};
    ASSERT_EQ(::lstat(inner.c_str(), &st), 0);
    const std::vector<SharedFile> named{SharedFile{FileKey::of(st), innerBytes}};
    EXPECT_EQ(std::vector<SharedFile>(tree.footprint.shared().begin(), tree.footprint.shared().end()), named)
        << "met three times in the tree, named once; the held file not at all";

    // The same file that counted for the whole tree counts nothing here: tree/two holds two of its
    // three names, so removing that folder leaves the data under tree/one.
    EXPECT_EQ(measure(home.url("tree/two")), ownBlocks(home, {"tree/two"})) << "its other name is in tree/one";
    EXPECT_EQ(ApfsSizeCalculator::measure(outside).bytes, 0) << "a file item with other names frees nothing";
    EXPECT_EQ(ApfsSizeCalculator::measure(outside).heldElsewhere, heldBytes);
    EXPECT_EQ(ApfsSizeCalculator::measure(plain).bytes, FixtureHome::allocatedBytes(plain));
    // heldElsewhere is a plain sum over the parts. The tree and the outside name each report the
    // blocks of `held`, so they come twice, even though the two parts between them hold both of
    // its names.
    EXPECT_EQ(ApfsSizeCalculator::together({tree, ApfsSizeCalculator::measure(outside)}).heldElsewhere, 2 * heldBytes);
}

TEST(AllocatedSize, LinksInsideTheTreeAreNeverFollowedButALinkedRootIs)
{
    FixtureHome home;
    const FileURL big = home.file("elsewhere/big", 200000);
    const FileURL own = home.file("tree/own", 3000);
    home.symlink("tree/toElsewhere", "../elsewhere");
    home.symlink("tree/toBig", "../elsewhere/big");
    // Followed, this link would lead back to the folder that holds the tree and so into the tree
    // again. The pair below points at itself, and resolving either link fails with ELOOP.
    home.symlink("tree/up", "..");
    home.symlink("tree/loopA", "loopB");
    home.symlink("tree/loopB", "loopA");
    home.symlink("tree/broken", "does-not-exist");
    home.symlink("linkedRoot", "tree");

    const std::int64_t tree = ownBlocks(home, {"tree", "tree/own", "tree/toElsewhere", "tree/toBig", "tree/up", "tree/loopA",
                                               "tree/loopB", "tree/broken"});
    EXPECT_EQ(measure(home.url("tree")), tree) << "a link counts its own blocks, never its target's";
    // This call takes a folder and follows a link given as its root, whereas `measure` on the same
    // path stops at the link and gives the link's own blocks.
    EXPECT_EQ(ApfsSizeCalculator::measureDirectoryAllocatedBytes(home.url("linkedRoot")), tree);
    EXPECT_EQ(measure(home.url("linkedRoot")), FixtureHome::allocatedBytes(home.url("linkedRoot")));
    // `big` alone outweighs the expected tree, so a single followed link to it would more than
    // double the measured size.
    EXPECT_LT(tree, FixtureHome::allocatedBytes(big));
}

TEST(AllocatedSize, OddNamesAreCounted)
{
    FixtureHome home;
    // The bytes E9 and FF do not form valid UTF-8. The name has to pass from the directory listing
    // to the system calls byte for byte, since a round trip through QString would change it and
    // the file would not be found.
    const FileURL raw = home.fileNamedBytes("tree", std::string("caf\xe9\xff", 5), 9000);
    const FileURL newline = home.file("tree/line\nbreak", 9000);
    const FileURL spaced = home.file("tree/ lead and trail ", 9000);
    // The accent is a combining character after a plain e. Linux file systems usually compare
    // names as bytes, so turning it into the single composed letter would name a different,
    // missing folder.
    const FileURL decomposed = home.file(QStringLiteral("tree/e\u0301cole/x"), 9000);
    EXPECT_EQ(measure(home.url("tree")), FixtureHome::allocatedBytes(raw) + FixtureHome::allocatedBytes(newline)
                                             + FixtureHome::allocatedBytes(spaced) + FixtureHome::allocatedBytes(decomposed)
                                             + FixtureHome::allocatedBytes(home.url(QStringLiteral("tree/e\u0301cole")))
                                             + ownBlocks(home, {"tree"}));
    EXPECT_EQ(measure(raw), FixtureHome::allocatedBytes(raw));
}

TEST(AllocatedSize, UnreadableFolderAddsItsOwnBlocksWhileSiblingsCount)
{
    FixtureHome home;
    const FileURL sibling = home.file("tree/readable/sibling", 20000);
    home.file("tree/locked/hidden", 20000);
    // Mode 0 does not stop root, who may read the folder all the same, so the measurements below
    // run without those privileges.
    home.setMode("tree/locked", 0);

    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    // Reading the blocks of tree/locked needs search permission on `tree` alone, so they are known
    // although nothing inside the folder can be reached.
    const std::int64_t folders = ownBlocks(home, {"tree", "tree/readable", "tree/locked"});
    EXPECT_EQ(measure(home.url("tree")), FixtureHome::allocatedBytes(sibling) + folders)
        << "what the locked folder holds adds nothing";
    EXPECT_EQ(measure(home.url("tree/locked")), ownBlocks(home, {"tree/locked"}));
    EXPECT_EQ(ApfsSizeCalculator::measure(home.url("tree")).unreadable,
              (std::vector<UnreadableFolder>{{home.url("tree/locked"), EACCES}}))
        << "what the size misses is named";
    ExaminedNames names;
    // Two judged levels take in the names inside tree/locked. They cannot be listed, so they
    // cannot be judged, and the walk gives no value. With one level only `readable` and `locked`
    // themselves are judged, and both can be.
    EXPECT_EQ(examined(home.url("tree"), names.levels(2)), std::nullopt) << "a judged folder it cannot read refuses";
    EXPECT_EQ(examined(home.url("tree"), names.levels(1)), FixtureHome::allocatedBytes(sibling) + folders)
        << "below the judged levels it adds its own blocks alone";
}

// A folder that can be listed but not entered (mode r--, as archives made on another system often
// unpack) shows the names it holds and nothing more: its files and subfolders add nothing, and it
// is named unreadable with each subfolder in it, so that what the size misses is said.
TEST(AllocatedSize, AFolderListedButNotEnteredIsNamedWithItsSubfolders)
{
    FixtureHome home;
    const FileURL sibling = home.file("tree/readable/sibling", 20000);
    home.file("tree/listed/letter.odt", 20000);
    home.file("tree/listed/.bash_history", 8000);
    home.file("tree/listed/sub/inner", 20000);
    // Read permission without search permission lets the names be listed, while any lstat of an
    // entry inside fails with EACCES. That `sub` is a folder can then be learned only from the
    // type given with the listing.
    home.setMode("tree/listed", 0444);

    // Declared outside the block so that the comparisons run after the unprivileged scope has
    // ended.
    ApfsSizeCalculator::Measurement measured;
    {
        const UnprivilegedScope unprivileged(home);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot drop root privileges here";
        measured = ApfsSizeCalculator::measure(home.url("tree"));
    }
    EXPECT_EQ(measured.bytes, FixtureHome::allocatedBytes(sibling) + ownBlocks(home, {"tree", "tree/readable", "tree/listed"}));
    // The vectors are compared in order, so the listed folder has to be named before its
    // subfolder.
    EXPECT_EQ(measured.unreadable, (std::vector<UnreadableFolder>{{home.url("tree/listed"), EACCES},
                                                                  {home.url("tree/listed/sub"), EACCES}}));
}

TEST(AllocatedSize, FoldersBeyondThePathLimitAreIncluded)
{
    FixtureHome home;
    const FileURL top = home.file("deep/top", 6000);
    // Twenty-four nested names of 250 bytes, each with its slash, make 24 * 251 = 6024 bytes of
    // path, beyond the PATH_MAX of 4096.
    const FileURL bottom = home.deepFolderChain("deep/chain", 24, 250, 30000);
    ASSERT_GT(bottom.native().size(), size_t(PATH_MAX));

    // A system call given this whole path fails with ENAMETOOLONG, so a twin of the leaf under a
    // short path supplies the expected blocks.
    const FileURL leaf = bottom.appending(QStringLiteral("leaf"));
    // The same contents on the same volume allocate the same.
    const std::int64_t leafBlocks = FixtureHome::allocatedBytes(home.file("likeBottom/leaf", 30000));
    ASSERT_GT(leafBlocks, 0);
    const std::int64_t deep = FixtureHome::treeBytes(home.url("deep"));
    // A lower bound on the fixture's own count, so that the equality below does not rest on two
    // counts that both gave up near the top.
    EXPECT_GT(deep, FixtureHome::allocatedBytes(top) + leafBlocks);
    EXPECT_EQ(measure(home.url("deep")), deep);
    EXPECT_EQ(measure(bottom), FixtureHome::treeBytes(home.url("likeBottom"))) << "a measured item whose own path is too long";
    EXPECT_EQ(measure(leaf), leafBlocks);
}

TEST(AllocatedSize, AsynchronousFormGivesTheSameValue)
{
    FixtureHome home;
    home.file("tree/a", 12000);
    home.file("tree/b/c", 12000);
    // `result()` waits for the measurement to finish, so the fixture home still exists while
    // another thread reads it.
    QFuture<std::int64_t> future = ApfsSizeCalculator::measureAllocatedBytesAsync(home.url("tree"));
    EXPECT_EQ(future.result(), measure(home.url("tree")));
}

TEST(AllocatedSize, WalkerThreadsFollowProcessorCount)
{
    // The count follows the processors between a floor of 2 and a ceiling of 12: 1 gives 2, 8
    // gives 8 and 16 gives 12. The walker and the pool must agree on it.
    const std::array<std::pair<unsigned, int>, 5> cases{{{1, 2}, {2, 2}, {8, 8}, {12, 12}, {16, 12}}};
    for (const auto& [processors, workers] : cases) {
        EXPECT_EQ(ParallelDirectorySizeWalker::workerCount(processors), workers) << processors;
        EXPECT_EQ(SizingWorkerPool::threadCountFor(processors), workers) << processors;
    }
}

TEST(AllocatedSize, WalkCompletesAloneWhenEveryPoolThreadIsBusy)
{
    FixtureHome home;
    for (int i = 0; i < 40; ++i)
        home.file(QStringLiteral("tree/d%1/e%2/f").arg(i % 7).arg(i), 5000);
    const std::int64_t expected = FixtureHome::treeBytes(home.url("tree"));

    SizingWorkerPool pool(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // One waiting job for each thread fills the pool, so nothing the walk posts can start. The
    // calling thread has to do all the work itself; if it waited for a helper to begin, the test
    // would hang.
    for (int i = 0; i < pool.threadCount(); ++i)
        pool.post([released] { released.wait(); });

    EXPECT_EQ(ParallelDirectorySizeWalker::totalAllocatedBytes(home.url("tree"), {}, pool), expected);
    // Released only after the total is back, so no pool thread can have helped with it.
    release.set_value();
}

TEST(AllocatedSize, CancelledWalkStopsEarly)
{
    FixtureHome home;
    home.file("tree/a/b", 5000);
    // The walk is told to stop from the first time it asks, and gives 0 rather than a part of the
    // sum. A caller has to consult its own cancel condition to tell this from an empty result.
    EXPECT_EQ(ApfsSizeCalculator::measureAllocatedBytes(home.url("tree"), [] { return true; }), 0);
}

namespace {

// Inside a private mount namespace: 300,000 bytes in a file on a small volume mounted on mountPoint.
std::string writeOnOtherVolume(const FileURL& mountPoint)
{
    if (!PrivateMountNamespace::mountSmallVolume(mountPoint))
        return "tmpfs mount refused";
    const FileURL inside = mountPoint.appending(QStringLiteral("on-other-volume"));
    const int fd = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string data(300000, 'v');
    // A single write has to take all 300,000 bytes; a short count is reported as a failure and not
    // continued.
    const bool written = fd >= 0 && ::write(fd, data.data(), data.size()) == ssize_t(data.size());
    if (fd >= 0)
        ::close(fd);
    return written ? std::string() : "cannot write on the mounted volume";
}

} // namespace

TEST(AllocatedSize, StaysOnTheDeviceOfTheMeasuredItem)
{
    FixtureHome home;
    home.file("tree/own", 8000);
    const FileURL mountPoint = home.folder("tree/mnt");
    ASSERT_EQ(measure(home.url("tree")), ownBlocks(home, {"tree", "tree/own", "tree/mnt"}));
    // The mount point is left out here, though it counted above while it was an ordinary folder.
    // Once a volume is mounted on it, the name leads to that volume's root, which lies on another
    // device.
    const std::int64_t aroundTheMount = ownBlocks(home, {"tree", "tree/own"});

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (std::string failed = writeOnOtherVolume(mountPoint); !failed.empty())
            return failed;
        if (const std::int64_t tree = measure(home.url("tree")); tree != aroundTheMount)
            return "the mounted volume below the tree added to it: " + std::to_string(tree);
        // The mounted volume is on the device of the measured item this time, so it counts. Only a
        // lower bound is asked, because the file takes whole pages: with pages of 4096 bytes, 74
        // of them or 303,104 bytes.
        if (const std::int64_t volume = measure(mountPoint); volume < 300000)
            return "measured on its own, the mounted volume counts only " + std::to_string(volume);
        return {};
    });
    // No answer means the namespace could not be had, which skips the test. A mount refused inside
    // it comes back as a text and fails the test.
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

// Removal leaves a bind mount inside an item alone; it shares the device of the folder around it.
TEST(AllocatedSize, ABindMountInsideTheTreeAddsNothing)
{
    FixtureHome home;
    home.file("tree/own", 8000);
    const FileURL mountPoint = home.folder("tree/bound");
    home.file("elsewhere/big", 300000);
    const std::int64_t aroundTheMount = ownBlocks(home, {"tree", "tree/own"});
    // Measured before the mount and with the folder's own blocks included. The mounted root is
    // this same folder, so measuring the mount point later must give the same number.
    const std::int64_t elsewhere = measure(home.url("elsewhere"));

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(home.url("elsewhere"), mountPoint))
            return "bind mount refused";
        // Comparing device numbers would not notice this mount and would count `big`, so the walk
        // has to recognise a mount point by other means.
        if (const std::int64_t tree = measure(home.url("tree")); tree != aroundTheMount)
            return "the bind mount below the tree added to it: " + std::to_string(tree);
        if (const std::int64_t bound = measure(mountPoint); bound != elsewhere)
            return "measured on its own, the mounted folder counts " + std::to_string(bound);
        // A walk that judges the mount's level leaves it out as well, yet judges what it holds.
        ExaminedNames judged;
        if (const auto tree = examined(home.url("tree"), judged.levels(2)); tree != aroundTheMount)
            return "the bind mount in a judged level added to the tree: " + std::to_string(tree.value_or(-1));
        // The mount point is on the first judged level and `big` on the second. Any size returned
        // here means that `big` was never shown to the callback.
        ExaminedNames refusing("big");
        if (examined(home.url("tree"), refusing.levels(2)))
            return "an entry the bind mount holds was not judged";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

TEST(AllocatedSize, ExaminedWalkJudgesEachEntryOfItsLevelsOnceAndSizesAsThePlainWalk)
{
    FixtureHome home;
    home.file("tree/f1", 7000);
    home.file("tree/d1/f2", 9000);
    home.hardLink("tree/d1/h2", "tree/f1");
    home.file("tree/d1/d2/f3", 11000);
    // This third name of `f1` lies on the fourth level, below the two that are judged first. The
    // walk has to match names across the judged part and the rest, or the file would be taken for
    // one held elsewhere.
    home.hardLink("tree/d1/d2/d3/h4", "tree/f1");
    home.file("tree/d1/d2/d3/d4/f5", 13000);
    home.symlink("tree/d1/l2", "../../outside");
    home.file("outside", 50000);
    const std::int64_t plain = measure(home.url("tree"));

    ExaminedNames names;
    EXPECT_EQ(examined(home.url("tree"), names.levels(2)), plain);
    // The order in which threads meet the entries is not fixed, so the names are sorted.
    // Duplicates are kept, and an entry judged twice would make the comparison fail.
    std::sort(names.seen.begin(), names.seen.end());
    EXPECT_EQ(names.seen, (std::vector<std::string>{"d1", "d2", "f1", "f2", "h2", "l2"}))
        << "the entries of the root and of its folders, each once";

    // An entry is refused only if its level is within the count. `f3` lies on level 3, so it stops
    // a walk judged to 3 levels but not one judged to 2; `f5` lies on level 5 and passes at 4. A
    // walk that is kept must give the plain size.
    for (const auto& [refused, levels, kept] : std::vector<std::tuple<std::string, int, bool>>{
             {"f1", 1, false}, {"l2", 2, false}, {"f3", 3, false}, {"d3", 3, false}, {"f3", 2, true}, {"f5", 4, true}}) {
        ExaminedNames refusing{refused};
        const auto size = examined(home.url("tree"), refusing.levels(levels));
        EXPECT_EQ(size.has_value(), kept) << refused << " at " << levels << " levels";
        if (size) {
            EXPECT_EQ(*size, plain);
        }
    }
}

// The tree around the mount point walked with its first four levels judged: nothing refused at
// first, then refused once a FIFO lies two levels inside the mounted volume.
TEST(AllocatedSize, ExaminedWalkJudgesAMountedVolumeWithinItsLevelsButCountsNothingThere)
{
    FixtureHome home;
    home.file("tree/own", 8000);
    const FileURL mountPoint = home.folder("tree/mnt");
    const std::int64_t aroundTheMount = ownBlocks(home, {"tree", "tree/own"});

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (std::string failed = writeOnOtherVolume(mountPoint); !failed.empty())
            return failed;
        // Four levels with an empty callback: nothing is refused, and the volume's file must still
        // add nothing to the size.
        const std::optional<std::int64_t> accepted = examined(home.url("tree"), {4, {}});
        if (accepted != aroundTheMount)
            return "accepted: " + std::to_string(accepted.value_or(-1));
        // Made only after the accepted walk, so the FIFO is the one change between the two
        // results. `mnt` is on level 1, `sub` on level 2 and the FIFO on level 3, within the four
        // that are judged.
        if (::mkdir(mountPoint.appending(QStringLiteral("sub")).c_str(), 0755) != 0
            || ::mkfifo(mountPoint.appending(QStringLiteral("sub/fifo")).c_str(), 0644) != 0)
            return "cannot make the FIFO";
        const ParallelDirectorySizeWalker::Examination noFifos{
            4, [](std::string_view, const struct stat& st) { return S_ISFIFO(st.st_mode); }};
        if (const auto refused = examined(home.url("tree"), noFifos))
            return "the FIFO on the mounted volume was not refused: " + std::to_string(*refused);
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

namespace {

// A file of `bytes` bytes, each block's bytes its own, written inside a forked child (no fixture
// helper there).
bool writtenFile(const std::string& path, std::size_t bytes, unsigned seed)
{
    std::string content(bytes, '\0');
    // Each run of 512 bytes holds one value, a step higher than the run before, and the seed
    // shifts the start: seed 0 begins with 0, 1, 2 and seed 1 with 131, 132. Values repeat only
    // after 251 runs, so the 128 runs of a 65,536-byte file all differ.
    for (std::size_t i = 0; i < bytes; ++i)
        content[i] = char((i / 512 + seed * 131) % 251);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, content.data(), bytes) == ssize_t(bytes);
    // The close comes before `written` in the condition, so the descriptor is closed even when the
    // write fell short.
    return fd >= 0 && ::close(fd) == 0 && written;
}

// A copy of the file that shares its blocks (`cp --reflink`).
bool reflinked(const std::string& from, const std::string& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The ioctl is made on the new file and takes the source as its argument. It fails on a file
    // system that cannot share blocks, and the copy then counts as not made.
    const bool cloned = source >= 0 && target >= 0 && ::ioctl(target, FICLONE, source) == 0;
    if (source >= 0)
        ::close(source);
    return target >= 0 && ::close(target) == 0 && cloned;
}

// `files` files of `bytes` each in a new folder `original`, and their reflinked copies in `copy`.
std::string reflinkedTree(const std::string& original, const std::string& copy, std::size_t files, std::size_t bytes)
{
    if (::mkdir(original.c_str(), 0755) != 0 || ::mkdir(copy.c_str(), 0755) != 0)
        return "cannot make the folders";
    for (std::size_t k = 0; k < files; ++k) {
        const std::string name = "/f" + std::to_string(k);
        if (!writtenFile(original + name, bytes, unsigned(k)) || !reflinked(original + name, copy + name))
            return "cannot clone " + name;
    }
    return {};
}

} // namespace

// On a file system that shares blocks between files (btrfs here; XFS and others alike), a folder
// of reflinked copies, as a package manager's store or `cp -r --reflink` makes, frees only the
// blocks it alone holds: every file of a small tree is asked, a large tree's share is estimated
// from its first files and a sample of the rest, and the measurement says it estimated.
TEST(AllocatedSize, AFolderOfReflinkedCopiesCountsOnlyTheBlocksItAloneHolds)
{
    FixtureHome fixture;
    const FileURL image = fixture.url("btrfs.img");
    const FileURL volume = fixture.folder("volume");
    // More files than are asked one by one, by twenty of the shortest strides, so that part of the
    // large folder is left to the sample.
    const std::size_t many = SharedBlockSampler::wholeFiles + 20 * SharedBlockSampler::shortestStride;
    const auto ran = PrivateMountNamespace::runOnNewVolume(image, "btrfs", volume, [&]() -> std::string {
        const std::string top = volume.native();
        for (const std::string& made : {reflinkedTree(top + "/small", top + "/small-copy", 10, 65536),
                                        reflinkedTree(top + "/large", top + "/large-copy", many, 8192)}) {
            if (!made.empty())
                return made;
        }
        // The only data in the small copy that has no twin in the original folder, and so the only
        // file whose blocks removing the copy would free.
        if (!writtenFile(top + "/small-copy/own", 65536, 9999))
            return "cannot write a file of the copy's own";
        // btrfs gives written data its place on disk only when it is flushed, so the volume is
        // synced before anything asks which blocks are shared.
        const int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(fd);
        ::close(fd);
        const auto small = ApfsSizeCalculator::measure(FileURL::fromNative(top + "/small-copy"));
        struct stat folder {};
        ::lstat((top + "/small-copy").c_str(), &folder);
        // Expected are the 65,536 bytes of `own` plus the folder's blocks, counted in units of
        // 512, with the ten cloned files, 655,360 bytes, as held elsewhere. So few files are all
        // asked, hence no estimate.
        if (small.bytes != 65536 + std::int64_t(folder.st_blocks) * 512 || small.heldElsewhere != 10 * 65536
            || small.sharedEstimated)
            return "the small copy measures " + std::to_string(small.bytes) + ", " + std::to_string(small.heldElsewhere)
                + " shared" + (small.sharedEstimated ? ", estimated" : "");
        const auto large = ApfsSizeCalculator::measure(FileURL::fromNative(top + "/large-copy"));
        // Every file here is a clone, so the true share is close to nothing. As the figure is
        // estimated, the test allows up to a twentieth of the total length and requires the result
        // to say that it is an estimate.
        if (large.bytes > std::int64_t(many) * 8192 / 20 || !large.sharedEstimated)
            return "the large copy measures " + std::to_string(large.bytes) + " of " + std::to_string(many * 8192)
                + (large.sharedEstimated ? "" : ", not estimated");
        return {};
    });
    // A reason to skip is kept apart from the body's answer, so a machine that cannot provide the
    // btrfs volume does not count as a failure.
    if (!ran.skipped.empty())
        GTEST_SKIP() << ran.skipped;
    EXPECT_EQ(ran.answer, "");
}
