#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(VolumeIdentity, NamesTheLabelElseTheMountPoint)
{
    EXPECT_EQ(VolumeIdentity::fromMount("Data", "/home", "ext4"), (VolumeIdentity{"Data", "ext4"}));
    EXPECT_EQ(VolumeIdentity::fromMount("  ", "/home", "btrfs"), (VolumeIdentity{"/home", "btrfs"}));
    EXPECT_EQ(VolumeIdentity::fromMount({}, {}, {}), (VolumeIdentity{"/", ""}));

    EXPECT_EQ((VolumeIdentity{"Data", "ext4"}.localTag(AppLanguage::english)), QStringLiteral("Local ext4"));
    EXPECT_EQ((VolumeIdentity{"Data", "ext4"}.localTag(AppLanguage::vietnamese)), QStringLiteral("ext4 nội bộ"));
    EXPECT_EQ((VolumeIdentity{"Data", ""}.localTag(AppLanguage::english)), QStringLiteral("Local"));
}

// A chroot (as Debian's package builders build in) lists no mount that holds its root, so there the
// type is unknown and the screens say "Local" alone; wherever the mount table lists the folder's
// mount, its type is known.
TEST(VolumeIdentityProbe, ReadsTheMountHoldingAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const VolumeIdentity identity = VolumeIdentityProbe::probe(dir.path());
    EXPECT_FALSE(identity.name.isEmpty());
    const auto listed = FreedesktopTrash::mountPointContaining(QFileInfo(dir.path()).canonicalFilePath().toStdString(),
                                                               MountBoundary::liveMountPoints());
    if (listed)
        EXPECT_FALSE(identity.fileSystemType.isEmpty()) << "the mount table lists " << *listed << " holding the folder";

    const VolumeIdentity missing = VolumeIdentityProbe::probe(dir.path() + QStringLiteral("/does/not/exist"));
    EXPECT_FALSE(missing.name.isEmpty());
}
