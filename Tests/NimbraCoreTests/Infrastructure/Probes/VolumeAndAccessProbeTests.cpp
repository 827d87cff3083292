/*
 * Checks how a volume's raw figures become the total, free, purgeable and reserved bytes shown to
 * the user, and how trial reads of files fold into one access answer. The arithmetic is tested on
 * hand-made values, passed in through a reader or a filled statvfs, so it needs no particular
 * disk. Tests on a fixture folder and on a freshly made btrfs volume then cover the real readers.
 * Where root privileges cannot be dropped or the volume cannot be set up, the test concerned skips
 * instead of failing.
 */
#include "NimbraCore/Infrastructure/Probes/FullDiskAccessChecker.h"
#include "NimbraCore/Infrastructure/SystemFigures/VolumeSpaceMonitor.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"
#include "TestSupport/UnprivilegedScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace {
constexpr std::int64_t volumeGB = 1'000'000'000;
}

TEST(VolumeSpaceMonitor, PurgeableIsImportantUsageBeyondFreeSpace)
{
    struct Case {
        VolumeCapacityValues values;
        bool includePurgeable;
        VolumeSpaceSnapshot expected;
    };
    // Purgeable is the third figure minus the second, 150 - 120 = 30 GB, and stops at zero: 100
    // against 120 gives 0, not -20. A missing total or free figure counts as 0, so the last row's
    // 10 GB are purgeable in full.
    const Case cases[] = {
        {{500 * volumeGB, 120 * volumeGB, 150 * volumeGB}, true, {500 * volumeGB, 120 * volumeGB, 30 * volumeGB}},
        {{500 * volumeGB, 120 * volumeGB, 150 * volumeGB}, false, {500 * volumeGB, 120 * volumeGB, 0}},
        {{500 * volumeGB, 120 * volumeGB, 100 * volumeGB}, true, {500 * volumeGB, 120 * volumeGB, 0}},
        {{500 * volumeGB, 120 * volumeGB, std::nullopt}, true, {500 * volumeGB, 120 * volumeGB, 0}},
        {{std::nullopt, std::nullopt, 10 * volumeGB}, true, {0, 0, 10 * volumeGB}},
    };
    for (const auto& c : cases) {
        const auto reader = [&c](const FileURL&) { return c.values; };
        EXPECT_EQ(VolumeSpaceMonitor::snapshot(FileURL::fromPath("/"), c.includePurgeable, reader), c.expected);
    }
}

// An ext4 volume of 268 GB keeps 166 GB of its 208 GB of free blocks for root: df and the file
// manager count 60 GB used (59 %), not the 228 GB (85 %) that total minus available gives.
TEST(VolumeSpaceMonitor, ReservedBlocksAreNeitherUsedNorFree)
{
    struct statvfs vfs {};
    vfs.f_bsize = 4096;
    // Differs from f_bsize on purpose: block counts are in fragments, so 268,000,000 * 1000 gives
    // 268 GB, while multiplying by 4096 would fail the checks below.
    vfs.f_frsize = 1000;
    vfs.f_blocks = 268'000'000;
    vfs.f_bfree = 208'000'000;
    vfs.f_bavail = 42'000'000;
    const VolumeCapacityValues values = capacityFromStatvfs(vfs);
    EXPECT_EQ(values.totalCapacity, 268 * volumeGB);
    EXPECT_EQ(values.freeCapacity, 208 * volumeGB);
    EXPECT_EQ(values.availableCapacity, 42 * volumeGB);
    // statvfs has no such figure, which is why the snapshot below has 0 purgeable bytes although
    // they are asked for.
    EXPECT_FALSE(values.availableCapacityForImportantUsage);

    const VolumeSpaceSnapshot volume = VolumeSpaceMonitor::snapshotFrom(values, true);
    EXPECT_EQ(volume, (VolumeSpaceSnapshot{268 * volumeGB, 42 * volumeGB, 0, 166 * volumeGB}));
    EXPECT_EQ(volume.usedBytes(), 60 * volumeGB);
    // The reserve is left out of the whole as well: 60 used + 42 free = 102 GB.
    EXPECT_NEAR(volume.usedFraction(), 60.0 / 102.0, 1e-12);
    EXPECT_TRUE(volume.showsReserved());
    // 42 GB available is under the 50 GB threshold; the 208 GB of free blocks would not be.
    EXPECT_TRUE(VolumeSpaceMonitor::isLowOnSpace(volume, 50 * volumeGB)) << "what the user may still write decides";

    vfs.f_frsize = 0;
    EXPECT_EQ(capacityFromStatvfs(vfs).totalCapacity, 268'000'000LL * 4096) << "no fragment size: the block size";
    // One block fewer than available would make the reserve -1000 bytes if it were not held at
    // zero.
    vfs.f_bfree = vfs.f_bavail - 1;
    vfs.f_frsize = 1000;
    EXPECT_EQ(VolumeSpaceMonitor::snapshotFrom(capacityFromStatvfs(vfs), true).reservedBytes, 0)
        << "fewer free than available blocks (a network file system) reserves nothing";

    // What the blocks are kept for follows the file system: btrfs holds them for its metadata.
    EXPECT_EQ(reserveOf(0xEF53), VolumeSpaceSnapshot::Reserve::forTheSystem) << "ext2/3/4";
    EXPECT_EQ(reserveOf(0x9123683E), VolumeSpaceSnapshot::Reserve::forMetadata) << "btrfs";
    // vfs still has fewer free than available blocks here, so the kind of reserve is carried over
    // even when its size is 0.
    VolumeCapacityValues btrfs = capacityFromStatvfs(vfs);
    btrfs.reserve = VolumeSpaceSnapshot::Reserve::forMetadata;
    EXPECT_EQ(VolumeSpaceMonitor::snapshotFrom(btrfs, true).reserve, VolumeSpaceSnapshot::Reserve::forMetadata);
}

TEST(VolumeSpaceMonitor, LiveReaderReadsTheVolumeAndThrowsWhenItCannot)
{
    FixtureHome home;
    const VolumeSpaceSnapshot live = VolumeSpaceMonitor::snapshot(home.url(), true);
    EXPECT_GT(live.totalBytes, 0);
    EXPECT_LE(live.freeBytes + live.reservedBytes, live.totalBytes);
    EXPECT_EQ(live.purgeableBytes, 0);
    EXPECT_THROW((void)VolumeSpaceMonitor::snapshot(home.url("missing/folder"), true), std::system_error);
}

TEST(VolumeSpaceMonitor, LowOnlyBelowTheThreshold)
{
    EXPECT_TRUE(VolumeSpaceMonitor::isLowOnSpace({500 * volumeGB, 10 * volumeGB, 0}, 20 * volumeGB));
    // The threshold itself is not low: the comparison is strict.
    EXPECT_FALSE(VolumeSpaceMonitor::isLowOnSpace({500 * volumeGB, 20 * volumeGB, 0}, 20 * volumeGB));
}

TEST(FullDiskAccessChecker, ProbesFoldIntoThreeAnswers)
{
    FixtureHome home;
    const FileURL open = home.file("readable", 10);
    const FileURL refused = home.file("refused", 10);
    home.setMode("refused", 0);
    const FileURL missing = home.url("missing");

    // Root reads a file whatever its mode, so with privileges kept the mode 0 file would count as
    // readable.
    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    using S = FullDiskAccessStatus;
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({}), S::indeterminate);
    // A missing file proves nothing either way, so it answers like an empty list.
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({missing}), S::indeterminate);
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({refused}), S::denied);
    // One readable file settles it, in either order; a refusal counts when none could be read.
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({refused, open}), S::granted);
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({missing, refused}), S::denied);
    EXPECT_EQ(FullDiskAccessChecker::currentStatus({open, refused}), S::granted);
}

TEST(FullDiskAccessChecker, NoGateOnThisSystem)
{
    EXPECT_EQ(FullDiskAccessChecker::liveStatus(), FullDiskAccessStatus::granted);
    EXPECT_FALSE(FullDiskAccessChecker::privacySettingsURL().has_value());
}

// A finished removal reads the volume once it committed: btrfs counts the blocks of a removed file
// free only when it commits its transaction, up to half a minute later.
TEST(VolumeSpaceMonitor, ACommittedReadingCountsWhatWasJustRemoved)
{
    FixtureHome fixture;
    const FileURL image = fixture.url("btrfs.img");
    const FileURL volume = fixture.folder("volume");
    // The returned text is the verdict: empty for success, otherwise what went wrong.
    const auto ran = PrivateMountNamespace::runOnNewVolume(image, "btrfs", volume, [&]() -> std::string {
        const std::string file = volume.native() + "/video.bin";
        const std::string content(32 << 20, 'v');
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        // Closed before the unlink, since an open descriptor would keep the removed file's blocks
        // in use.
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return "cannot write on the volume";
        // This reading has to be committed too: with the new file's blocks not yet counted as
        // used, the growth measured after the removal would come out too small.
        const std::int64_t before = VolumeSpaceMonitor::snapshot(volume, false, &readCommittedVolumeCapacity).freeBytes;
        if (::unlink(file.c_str()) != 0)
            return "cannot remove the file";
        const std::int64_t after = VolumeSpaceMonitor::snapshot(volume, false, &readCommittedVolumeCapacity).freeBytes;
        // Asks for 30 of the 32 MiB written, leaving 2 MiB for other changes in the volume's free
        // space.
        if (after - before < (30 << 20))
            return "free space grew by " + std::to_string(after - before) + " bytes";
        return {};
    });
    if (!ran.skipped.empty())
        GTEST_SKIP() << ran.skipped;
    EXPECT_EQ(ran.answer, "");
}
