#include "NimbraApp/Platform/VolumeIdentityProbe.h"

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

TEST(VolumeIdentityProbe, ReadsTheMountHoldingAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const VolumeIdentity identity = VolumeIdentityProbe::probe(dir.path());
    EXPECT_FALSE(identity.name.isEmpty());
    EXPECT_FALSE(identity.fileSystemType.isEmpty()) << "every mounted folder has a file-system type";

    const VolumeIdentity missing = VolumeIdentityProbe::probe(dir.path() + QStringLiteral("/does/not/exist"));
    EXPECT_FALSE(missing.name.isEmpty());
}
