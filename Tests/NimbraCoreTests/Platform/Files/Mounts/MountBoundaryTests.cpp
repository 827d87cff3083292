/*
 * Checks how mounts are recognised, first from mountinfo text alone and then against real mounts
 * made in a private mount namespace. There the test body returns an empty string on success or a
 * sentence naming the first thing that went wrong, which the test compares with "" outside. The
 * later tests switch off single means of telling a mount, to show that the answer becomes a
 * refusal or "unseen" and not a wrong "no mount".
 */
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"

#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/sysmacros.h>

TEST(MountBoundary, MountPointsOfMountinfoAreAbsoluteAndUnescaped)
{
    // The escapes are octal: \040 is a space and \134 a backslash, so the second line gives
    // "/media/My Disk\x". "\04" lacks its third digit and stays as written. The relative mount
    // point, the empty one between two spaces and the line with too few fields are dropped.
    const std::string mountinfo = "22 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n"
                                  "41 22 8:17 / /media/My\\040Disk\\134x rw - vfat /dev/sdb1 rw\n"
                                  "43 22 0:41 / relative/point rw - tmpfs tmpfs rw\n"
                                  "44 22 0:42 /  rw - tmpfs tmpfs rw\n"
                                  "45 22 0:43 / /cut\\04 rw - tmpfs tmpfs rw\n"
                                  "too short\n";
    EXPECT_EQ(MountBoundary::mountPoints(mountinfo), (std::vector<std::string>{"/", "/media/My Disk\\x", "/cut\\04"}));

    // "/home/me/boxes/a" begins with the same letters as "/home/me/box" but lies beside it, so
    // comparing bare prefixes would give wrong answers here.
    const std::vector<std::string> points = {"/", "/home/me/box", "/home/me/boxes/a"};
    EXPECT_EQ(MountBoundary::mountAtOrBelow("/home/me", points), std::optional<std::string>("/home/me/box"));
    EXPECT_EQ(MountBoundary::mountAtOrBelow("/home/me/box/", points), std::optional<std::string>("/home/me/box"));
    EXPECT_EQ(MountBoundary::mountAtOrBelow("/home/me/bo", points), std::nullopt) << "a name that only begins alike";
    // The mount lies above the asked path, not at or below it, so it does not count.
    EXPECT_EQ(MountBoundary::mountAtOrBelow("/home/me/box/inner", points), std::nullopt);
    EXPECT_EQ(MountBoundary::mountAtOrBelow("/", points), std::optional<std::string>("/"));
}

// What a mount shows and where it comes from: a bindfs view names its source folder, a bind mount
// the folder of its file system it shows.
TEST(MountBoundary, MountRecordsTellTheirDeviceRootTypeAndSource)
{
    const std::string mountinfo = "22 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n"
                                  "45 27 0:40 / /home/me/Desktop/family\\040view rw,nosuid - fuse /home/me/Documents/family rw\n"
                                  "46 22 8:2 /home/me/Documents /mnt/docs rw - ext4 /dev/sda2 rw\n"
                                  "47 22 259:1 / /media/stick rw master:3 - btrfs /dev/nvme0n1p1 rw\n"
                                  "48 22 0:41 relative /x rw - tmpfs tmpfs rw\n"
                                  "49 22 0:42 / /y rw - tmpfs\n";
    using Record = MountBoundary::MountRecord;
    EXPECT_EQ(MountBoundary::records(mountinfo),
              (std::vector<Record>{{22, makedev(8, 2), "/", "/", "ext4", "/dev/sda2"},
                                   {45, makedev(0, 40), "/", "/home/me/Desktop/family view", "fuse", "/home/me/Documents/family"},
                                   {46, makedev(8, 2), "/home/me/Documents", "/mnt/docs", "ext4", "/dev/sda2"},
                                   {47, makedev(259, 1), "/", "/media/stick", "btrfs", "/dev/nvme0n1p1"}}));
}

// A bind mount of the same file system has the device number of the folder around it: only the
// mount itself tells it apart, and an open never passes into it.
TEST(MountBoundary, OpensNothingAcrossAMountAndTellsAMountRootFromAFolder)
{
    FixtureHome fixture;
    fixture.file("source/file", 1);
    fixture.folder("tree/mounted");
    fixture.folder("tree/plain");
    fixture.symlink("tree/link", fixture.native("source"));
    // Without a private namespace there is no answer and the test is skipped. A mount refused
    // inside it returns a message, which fails the test.
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("source"), fixture.url("tree/mounted")))
            return "bind mount refused";
        // Opened after the bind mount and inside the namespace, so that the descriptor sees the
        // mount.
        const OwnedDescriptor tree(::open(fixture.native("tree").c_str(), noFollowFolderFlags));
        errno = 0;
        // EXDEV is the error for crossing into another mount. Checking it keeps a failure for some
        // other reason, such as a missing folder, from counting as success.
        if (MountBoundary::openWithinMount(tree.get(), "mounted", O_RDONLY | O_DIRECTORY) >= 0 || errno != EXDEV)
            return "the mounted folder opened";
        if (MountBoundary::openWithinMount(tree.get(), "link", O_RDONLY) >= 0 || errno != ELOOP)
            return "the link was followed";
        const OwnedDescriptor plain(MountBoundary::openWithinMount(tree.get(), "plain", O_RDONLY | O_DIRECTORY));
        // A plain openat does cross into the mount, which gives the descriptor of a mount root to
        // compare with that of an ordinary folder.
        const OwnedDescriptor mounted(::openat(tree.get(), "mounted", noFollowFolderFlags));
        if (!plain || !mounted)
            return "a folder did not open";
        if (MountBoundary::isMountRoot(plain.get(), tree.get()) || !MountBoundary::isMountRoot(mounted.get(), tree.get()))
            return "a mount root was not told from a folder";
        const auto where = MountBoundary::pathOf(mounted.get());
        if (!where || *where != fixture.native("tree/mounted"))
            return "the mounted folder's path is " + where.value_or("unknown");
        // The source folder is not listed as a mount, so the only one at or below "tree" must be
        // the path just read from the descriptor.
        if (MountBoundary::mountAtOrBelow(fixture.native("tree"), MountBoundary::liveMountPoints()) != *where)
            return "mountinfo does not list the mount";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

// Where the kernel lacks openat2, or a sandbox filters it, the opened entry is tested instead: that
// test must stop at a bind mount by whichever means is left, and where none is left (no mount-root
// attribute, no /proc) it must refuse rather than take a folder of the same device for no mount.
TEST(MountBoundary, WithoutOpenat2TheOpenedEntryIsTestedAndRefusedWhenNothingCanTell)
{
    FixtureHome fixture;
    fixture.file("source/file", 1);
    fixture.folder("tree/mounted");
    fixture.folder("tree/volume");
    fixture.folder("tree/plain");
    fixture.symlink("tree/link", fixture.native("source"));
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        // The two mounts differ in what gives them away: the bind mount keeps the device number of
        // the folder around it, while the small volume has a number of its own.
        if (!PrivateMountNamespace::bindMount(fixture.url("source"), fixture.url("tree/mounted"))
            || !PrivateMountNamespace::mountSmallVolume(fixture.url("tree/volume")))
            return "mount refused";
        const OwnedDescriptor tree(::open(fixture.native("tree").c_str(), noFollowFolderFlags));
        // Gives "opened" or the text of the error, so that one string comparison covers both
        // outcomes. errno is cleared first, so an old value cannot pass for this call's error.
        const auto opens = [&](const char* name, const MountBoundary::Means& means) -> std::string {
            errno = 0;
            const OwnedDescriptor fd(MountBoundary::openWithinMount(tree.get(), name, O_RDONLY | O_DIRECTORY, means));
            return fd ? "opened" : std::strerror(errno);
        };
        const std::string opened = "opened";
        const std::string mount = std::strerror(EXDEV);
        const std::string untold = std::strerror(ENOTSUP);
        // The three flags of the means stand for openat2, the mount-root attribute and /proc, in
        // that order. In the last row the volume is still known by its device number and gives
        // EXDEV, but the plain folder and the bind mount look alike, so both give ENOTSUP.
        const struct {
            const char* name;
            MountBoundary::Means means;
            std::string plain, mounted, volume;
        } rows[] = {
            {"the fallback with every test", {false, true, true}, opened, mount, mount},
            {"no mount-root attribute", {false, false, true}, opened, mount, mount},
            {"no /proc", {false, true, false}, opened, mount, mount},
            {"no attribute and no /proc", {false, false, false}, untold, untold, mount},
        };
        for (const auto& row : rows) {
            const std::string seen = opens("plain", row.means) + ", " + opens("mounted", row.means) + ", "
                + opens("volume", row.means);
            if (seen != row.plain + ", " + row.mounted + ", " + row.volume)
                return std::string(row.name) + ": " + seen;
            // The link must fail with ELOOP under each row's means, even where mounts cannot be
            // told.
            errno = 0;
            if (MountBoundary::openWithinMount(tree.get(), "link", O_RDONLY, row.means) >= 0 || errno != ELOOP)
                return std::string(row.name) + ": the link was followed";
        }
        const OwnedDescriptor plain(::openat(tree.get(), "plain", noFollowFolderFlags));
        // openat2 is allowed here but does not help, as the folder is already open. With the other
        // two means off, the plain folder has to be reported as a mount root.
        if (!MountBoundary::isMountRoot(plain.get(), tree.get(), {true, false, false}))
            return "a folder nothing can tell from a mount counted as none";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}

namespace {

// Turns the answer and its path into one line, so that a mismatch shows both. The path is relative
// to the walked folder, and '' is that folder itself.
std::string treeMountsText(const MountBoundary::TreeMounts& found)
{
    switch (found.answer) {
    case MountBoundary::TreeMounts::Answer::none: return "none";
    case MountBoundary::TreeMounts::Answer::mount: return "mount at '" + found.path + "'";
    case MountBoundary::TreeMounts::Answer::untold: return "untold at '" + found.path + "'";
    case MountBoundary::TreeMounts::Answer::unseen: return "unseen at '" + found.path + "'";
    }
    return "?";
}

} // namespace

// Where no mount table can be read, a tree is walked entry by entry: the first mount is named by its
// path in the tree, a link is not followed, and where nothing can tell, the walk says so rather
// than take the tree for one without mounts.
TEST(MountBoundary, AWalkThroughATreeFindsItsMountsWithoutAMountTable)
{
    FixtureHome fixture;
    fixture.file("source/file", 1);
    fixture.file("tree/plain/file", 1);
    fixture.folder("tree/deep/mounted");
    fixture.folder("volume");
    fixture.symlink("linked/volume", fixture.native("volume"));
    // Opened anew where it is used: a descriptor opened before a mount namespace was made does not
    // see the mounts made in it.
    const auto walk = [&](const char* name, const MountBoundary::Means& means) {
        const OwnedDescriptor top(::open(fixture.url().native().c_str(), noFollowFolderFlags));
        return treeMountsText(MountBoundary::mountsInTree(top.get(), name, means));
    };
    const MountBoundary::Means nothingTells{false, false, false};
    EXPECT_EQ(walk("tree", {}), "none");
    // There is no mount here yet, but with nothing to tell one by, the walk must not answer
    // "none". It already gives up at the top, hence the empty path.
    EXPECT_EQ(walk("tree", nothingTells), "unseen at ''");
    // A name that does not exist holds no mounts, which is an answer and not a failure.
    EXPECT_EQ(walk("missing", {}), "none");

    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("source"), fixture.url("tree/deep/mounted"))
            || !PrivateMountNamespace::mountSmallVolume(fixture.url("volume")))
            return "mount refused";
        // Either the attribute or /proc alone is enough to find the bind mount two levels down.
        // "volume" is itself the mount, so its path is empty, and its own device number gives it
        // away even when nothing else tells. "linked" holds only a link to that volume, and since
        // the link is not followed the answer is "none".
        const struct {
            const char* name;
            MountBoundary::Means means;
            std::string found;
        } rows[] = {
            {"tree", {}, "mount at 'deep/mounted'"},
            {"tree", {false, true, false}, "mount at 'deep/mounted'"},
            {"tree", {false, false, true}, "mount at 'deep/mounted'"},
            {"tree", nothingTells, "unseen at ''"},
            {"volume", {}, "mount at ''"},
            {"volume", nothingTells, "mount at ''"},
            {"linked", {}, "none"},
        };
        // The first row that differs ends the run, and its name and answer become the failure
        // message.
        for (const auto& row : rows) {
            if (const std::string seen = walk(row.name, row.means); seen != row.found)
                return std::string(row.name) + ": " + seen;
        }
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}
