#include "NimbraApp/Views/Overview/OverviewWelcomeModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

using WelcomeModel = OverviewWelcomeModel;

namespace {

const VolumeIdentity ext4{QStringLiteral("Home Disk"), QStringLiteral("ext4")};

} // namespace

TEST(OverviewWelcomeModel, Geometry)
{
    EXPECT_TRUE(WelcomeModel::geometry({820, 600}).wide);
    EXPECT_FALSE(WelcomeModel::geometry({819.9, 600}).wide);
    EXPECT_DOUBLE_EQ(WelcomeModel::geometry({1000, 600}).rightColumnWidth, 410);
    EXPECT_DOUBLE_EQ(WelcomeModel::geometry({1100, 600}).rightColumnWidth, 430);
    EXPECT_NEAR(WelcomeModel::geometry({820, 600}).rightColumnWidth, 336.2, 1e-9);

    struct Case {
        double height, available, leftMin;
    };
    for (const Case& c : {Case{600, 568, 568}, Case{500, 468, 540}, Case{900, 868, 640}, Case{20, 0, 540}}) {
        const auto g = WelcomeModel::geometry({1000, c.height});
        EXPECT_DOUBLE_EQ(g.availableHeight, c.available) << c.height;
        EXPECT_DOUBLE_EQ(g.leftCardMinHeight, c.leftMin) << c.height;
    }
}

TEST(OverviewWelcomeModel, HeroFollowsTheFlags)
{
    EXPECT_EQ(WelcomeModel::hero(false, false), WelcomeModel::Hero::welcome);
    EXPECT_EQ(WelcomeModel::hero(true, false), WelcomeModel::Hero::complete);
    EXPECT_EQ(WelcomeModel::hero(true, true), WelcomeModel::Hero::stopped);

    const auto stopped = WelcomeModel::heroTexts(WelcomeModel::Hero::stopped, false, std::nullopt, ext4, AppLanguage::english);
    EXPECT_EQ(stopped.emblemSymbol, QStringLiteral("stop.circle.fill"));
    EXPECT_EQ(stopped.tint, ColorChoice::of(SurfaceToken::secondaryText));
    EXPECT_EQ(stopped.badge, QStringLiteral("SCAN STOPPED"));
    EXPECT_EQ(stopped.primaryTitle, QStringLiteral("Rescan"));
    const auto complete = WelcomeModel::heroTexts(WelcomeModel::Hero::complete, false, std::nullopt, ext4, AppLanguage::vietnamese);
    EXPECT_EQ(complete.tint, ColorChoice::of(SurfaceToken::safe));
    EXPECT_EQ(complete.title, QStringLiteral("Máy tính của bạn rất gọn"));
    const auto welcome = WelcomeModel::heroTexts(WelcomeModel::Hero::welcome, false, std::nullopt, ext4, AppLanguage::english);
    EXPECT_FALSE(welcome.emblemSymbol);
    EXPECT_EQ(welcome.title, QStringLiteral("Keep your computer\nfast and clean"));
    EXPECT_EQ(welcome.primarySymbol, QStringLiteral("play.fill"));
}

TEST(OverviewWelcomeModel, SubtitleSpeaksOfDiskSpaceNotOfFileSystems)
{
    EXPECT_EQ(WelcomeModel::welcomeSubtitle(false, AppLanguage::english),
              QStringLiteral("See how much disk space app caches, logs, old installers, large & duplicate files and the Trash "
                             "really take, without touching personal files."));
    EXPECT_EQ(WelcomeModel::welcomeSubtitle(true, AppLanguage::english),
              QStringLiteral("See how much disk space caches, logs, old installers, large & duplicate files and detected "
                             "developer tools really take, safely."));
    EXPECT_EQ(WelcomeModel::welcomeSubtitle(true, AppLanguage::vietnamese),
              QStringLiteral("Đo đúng dung lượng thực tế của bộ nhớ đệm, nhật ký, bộ cài cũ, tệp lớn/trùng và công cụ lập trình an toàn."));
}

TEST(OverviewWelcomeModel, SecondaryButtonNamesScanFoldersOnlyWithProjects)
{
    using K = CleanupCategoryKind;
    EXPECT_EQ(WelcomeModel::secondaryTitle({}, AppLanguage::english), QStringLiteral("Preferences…"));
    EXPECT_EQ(WelcomeModel::secondaryTitle({K::docker}, AppLanguage::english), QStringLiteral("Preferences…"));
    EXPECT_EQ(WelcomeModel::secondaryTitle({K::projectArtifacts, K::docker}, AppLanguage::english), QStringLiteral("Scan Folders…"));
    EXPECT_EQ(WelcomeModel::secondaryTitle({K::projectArtifacts}, AppLanguage::vietnamese), QStringLiteral("Thư mục quét…"));
}

TEST(OverviewWelcomeModel, VolumeBadgeKeepsTheVolumeNameAsItIs)
{
    ScopedLocale locale;
    EXPECT_EQ(WelcomeModel::volumeBadge(std::nullopt, ext4, AppLanguage::english), QStringLiteral("Home Disk · READY TO SCAN"));
    EXPECT_EQ(WelcomeModel::volumeBadge(std::nullopt, ext4, AppLanguage::vietnamese), QStringLiteral("Home Disk · SẴN SÀNG QUÉT"));
    const VolumeSpaceSnapshot volume{500 * GB, 0, 0};
    EXPECT_EQ(WelcomeModel::volumeBadge(volume, ext4, AppLanguage::english), QStringLiteral("Home Disk · 0 KB FREE OF 500 GB"));
    EXPECT_EQ(WelcomeModel::volumeBadge(volume, ext4, AppLanguage::vietnamese), QStringLiteral("Home Disk · TRỐNG 0 KB / 500 GB"));
    // A volume without a label is named by its mount point, whose case matters.
    const VolumeIdentity unlabelled = VolumeIdentity::fromMount({}, QStringLiteral("/home/korvane-ux"), QStringLiteral("ext4"));
    EXPECT_EQ(WelcomeModel::volumeBadge(std::nullopt, unlabelled, AppLanguage::english), QStringLiteral("/home/korvane-ux · READY TO SCAN"));
}
