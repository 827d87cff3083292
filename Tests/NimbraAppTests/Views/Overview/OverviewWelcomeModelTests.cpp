#include "NimbraApp/Views/Overview/OverviewWelcomeModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

using Model = OverviewWelcomeModel;

namespace {

constexpr std::int64_t GB = 1'000'000'000;
const VolumeIdentity ext4{QStringLiteral("Home Disk"), QStringLiteral("ext4")};

} // namespace

TEST(OverviewWelcomeModel, Geometry)
{
    EXPECT_TRUE(Model::geometry({820, 600}).wide);
    EXPECT_FALSE(Model::geometry({819.9, 600}).wide);
    EXPECT_DOUBLE_EQ(Model::geometry({1000, 600}).rightColumnWidth, 410);
    EXPECT_DOUBLE_EQ(Model::geometry({1100, 600}).rightColumnWidth, 430);
    EXPECT_NEAR(Model::geometry({820, 600}).rightColumnWidth, 336.2, 1e-9);

    struct Case {
        double height, available, leftMin;
    };
    for (const Case& c : {Case{600, 568, 568}, Case{500, 468, 540}, Case{900, 868, 640}, Case{20, 0, 540}}) {
        const auto g = Model::geometry({1000, c.height});
        EXPECT_DOUBLE_EQ(g.availableHeight, c.available) << c.height;
        EXPECT_DOUBLE_EQ(g.leftCardMinHeight, c.leftMin) << c.height;
    }
}

TEST(OverviewWelcomeModel, HeroFollowsTheFlags)
{
    EXPECT_EQ(Model::hero(false, false), Model::Hero::welcome);
    EXPECT_EQ(Model::hero(true, false), Model::Hero::complete);
    EXPECT_EQ(Model::hero(true, true), Model::Hero::stopped);

    const auto stopped = Model::heroTexts(Model::Hero::stopped, false, std::nullopt, ext4, AppLanguage::english);
    EXPECT_EQ(stopped.emblemSymbol, QStringLiteral("stop.circle.fill"));
    EXPECT_EQ(stopped.tint, ColorChoice::of(SurfaceToken::secondaryText));
    EXPECT_EQ(stopped.badge, QStringLiteral("SCAN STOPPED"));
    EXPECT_EQ(stopped.primaryTitle, QStringLiteral("Rescan"));
    const auto complete = Model::heroTexts(Model::Hero::complete, false, std::nullopt, ext4, AppLanguage::vietnamese);
    EXPECT_EQ(complete.tint, ColorChoice::of(SurfaceToken::safe));
    EXPECT_EQ(complete.title, QStringLiteral("Máy tính của bạn rất gọn"));
    const auto welcome = Model::heroTexts(Model::Hero::welcome, false, std::nullopt, ext4, AppLanguage::english);
    EXPECT_FALSE(welcome.emblemSymbol);
    EXPECT_EQ(welcome.title, QStringLiteral("Keep your computer\nfast and clean"));
    EXPECT_EQ(welcome.primarySymbol, QStringLiteral("play.fill"));
}

TEST(OverviewWelcomeModel, SubtitleNamesTheRealFileSystem)
{
    EXPECT_EQ(Model::welcomeSubtitle(false, ext4, AppLanguage::english),
              QStringLiteral("Measure ext4 allocated bytes across app caches, logs, old installers, large & duplicate files, and "
                             "Trash without touching personal files."));
    EXPECT_EQ(Model::welcomeSubtitle(true, {QStringLiteral("/"), QString()}, AppLanguage::english),
              QStringLiteral("Measure allocated bytes across caches, logs, old installers, large & duplicate files, and detected "
                             "developer tools safely."));
    EXPECT_EQ(Model::welcomeSubtitle(true, ext4, AppLanguage::vietnamese),
              QStringLiteral("Đo đúng dung lượng ext4 thực tế của cache, nhật ký, bộ cài cũ, tệp lớn/trùng và công cụ lập trình an toàn."));
}

TEST(OverviewWelcomeModel, SecondaryButtonNamesScanFoldersOnlyWithProjects)
{
    using K = CleanupCategoryKind;
    EXPECT_EQ(Model::secondaryTitle({}, AppLanguage::english), QStringLiteral("Preferences…"));
    EXPECT_EQ(Model::secondaryTitle({K::docker}, AppLanguage::english), QStringLiteral("Preferences…"));
    EXPECT_EQ(Model::secondaryTitle({K::projectArtifacts, K::docker}, AppLanguage::english), QStringLiteral("Scan Folders…"));
    EXPECT_EQ(Model::secondaryTitle({K::projectArtifacts}, AppLanguage::vietnamese), QStringLiteral("Thư mục quét…"));
}

TEST(OverviewWelcomeModel, VolumeBadgeKeepsTheVolumeNameAsItIs)
{
    ScopedLocale locale;
    EXPECT_EQ(Model::volumeBadge(std::nullopt, ext4, AppLanguage::english), QStringLiteral("Home Disk · READY TO SCAN"));
    EXPECT_EQ(Model::volumeBadge(std::nullopt, ext4, AppLanguage::vietnamese), QStringLiteral("Home Disk · SẴN SÀNG QUÉT"));
    const VolumeSpaceSnapshot volume{500 * GB, 0, 0};
    EXPECT_EQ(Model::volumeBadge(volume, ext4, AppLanguage::english), QStringLiteral("Home Disk · ZERO KB FREE OF 500 GB"));
    EXPECT_EQ(Model::volumeBadge(volume, ext4, AppLanguage::vietnamese), QStringLiteral("Home Disk · TRỐNG KHÔNG KB / 500 GB"));
    // A volume without a label is named by its mount point, whose case matters.
    const VolumeIdentity unlabelled = VolumeIdentity::fromMount({}, QStringLiteral("/home/korvane-ux"), QStringLiteral("ext4"));
    EXPECT_EQ(Model::volumeBadge(std::nullopt, unlabelled, AppLanguage::english), QStringLiteral("/home/korvane-ux · READY TO SCAN"));
}
