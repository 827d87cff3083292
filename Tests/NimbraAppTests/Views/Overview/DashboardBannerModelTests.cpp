#include "NimbraApp/Views/Overview/DashboardBannerModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

using BannerModel = DashboardBannerModel;
using Action = BannerModel::LowDiskAction;

namespace {

std::vector<Action> actions(const BannerModel::LowDisk& banner)
{
    std::vector<Action> out;
    for (const auto& b : banner.buttons)
        out.push_back(b.action);
    return out;
}

} // namespace

TEST(DashboardBannerModel, WhichBannersShow)
{
    EXPECT_FALSE(BannerModel::visibility(false, false).any());
    const auto all = BannerModel::visibility(true, true);
    EXPECT_TRUE(all.lowDisk && all.partialScan);

    EXPECT_TRUE(BannerModel::partialScan(true, false, 4, 12));
    EXPECT_FALSE(BannerModel::partialScan(true, false, 12, 12));
    EXPECT_FALSE(BannerModel::partialScan(true, true, 4, 12)); // a new scan hides it
    EXPECT_FALSE(BannerModel::partialScan(false, false, 0, 12));
}

TEST(DashboardBannerModel, LimitTruncatesTheThreshold)
{
    EXPECT_EQ(BannerModel::limitText(20.0), QStringLiteral("20 GB"));
    EXPECT_EQ(BannerModel::limitText(7.9), QStringLiteral("7 GB"));
    EXPECT_EQ(BannerModel::limitText(1.0), QStringLiteral("1 GB"));
}

TEST(DashboardBannerModel, PresetAppliedMeansExactlyTheSafeSet)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    EXPECT_TRUE(BannerModel::presetApplied(true, {a, b}, {a, b}));
    EXPECT_FALSE(BannerModel::presetApplied(true, {a}, {a, b}));
    EXPECT_FALSE(BannerModel::presetApplied(true, {a, b, c}, {a, b}));
    EXPECT_FALSE(BannerModel::presetApplied(true, {}, {})); // no safe candidates: never applied
    EXPECT_FALSE(BannerModel::presetApplied(false, {a}, {a}));
}

TEST(DashboardBannerModel, LowDiskOffersScanThenPresetThenReview)
{
    ScopedLocale locale;
    BannerModel::LowDiskInputs in;
    in.freeBytes = 12 * GB;
    in.safeBytes = 3 * GB;

    auto banner = BannerModel::lowDisk(in, AppLanguage::english);
    EXPECT_EQ(banner.title, QStringLiteral("Low disk space: 12 GB free"));
    EXPECT_EQ(banner.subtitle, QStringLiteral("Below your 20 GB limit. Scan to see what you can free."));
    EXPECT_EQ(actions(banner), std::vector<Action>{Action::scanNow});
    EXPECT_TRUE(banner.buttons[0].enabled);

    in.hasScanned = true;
    banner = BannerModel::lowDisk(in, AppLanguage::english);
    EXPECT_EQ(banner.subtitle, QStringLiteral("Below your 20 GB limit. Safe items can free up to 3 GB."));
    EXPECT_EQ(actions(banner), std::vector<Action>{Action::selectSafeCleanup});

    in.presetApplied = true;
    in.selectedBytes = 3 * GB;
    in.canExecuteCleanup = true;
    banner = BannerModel::lowDisk(in, AppLanguage::english);
    EXPECT_EQ(banner.subtitle, QStringLiteral("Safe items selected: 3 GB."));
    EXPECT_EQ(actions(banner), (std::vector<Action>{Action::selectSafeCleanup, Action::review}));
    EXPECT_EQ(banner.buttons[1].title, QStringLiteral("Review…"));
    EXPECT_FALSE(banner.buttons[1].prominent);

    banner = BannerModel::lowDisk(in, AppLanguage::vietnamese);
    EXPECT_EQ(banner.title, QStringLiteral("Ổ đĩa sắp đầy: còn trống 12 GB"));
    EXPECT_EQ(banner.subtitle, QStringLiteral("Đã chọn các mục an toàn: 3 GB."));
}

TEST(DashboardBannerModel, LowDiskButtonsAreDisabledWhileBusyOrWithoutSafeBytes)
{
    BannerModel::LowDiskInputs in;
    in.isCleaning = true;
    EXPECT_FALSE(BannerModel::lowDisk(in, AppLanguage::english).buttons[0].enabled);

    in = {};
    in.hasScanned = true;
    in.safeBytes = 0;
    EXPECT_FALSE(BannerModel::lowDisk(in, AppLanguage::english).buttons[0].enabled);
    in.safeBytes = 1;
    in.isScanning = true;
    EXPECT_FALSE(BannerModel::lowDisk(in, AppLanguage::english).buttons[0].enabled);

    in = {};
    in.hasScanned = true;
    in.safeBytes = 1;
    in.presetApplied = true;
    in.canExecuteCleanup = false; // a cleanup runs
    EXPECT_FALSE(BannerModel::lowDisk(in, AppLanguage::english).buttons[1].enabled);
}

TEST(DashboardBannerModel, NotesInBothLanguages)
{
    const auto note = BannerModel::partialScanNote(false, true, AppLanguage::english);
    EXPECT_EQ(note.title, QStringLiteral("Scan stopped. Showing partial results."));
    EXPECT_EQ(note.buttonTitle, QStringLiteral("Scan Again"));
    EXPECT_FALSE(note.buttonEnabled);
    EXPECT_TRUE(BannerModel::partialScanNote(false, false, AppLanguage::vietnamese).buttonEnabled);
    EXPECT_EQ(BannerModel::partialScanNote(false, false, AppLanguage::vietnamese).buttonTitle, QStringLiteral("Quét lại"));
}
