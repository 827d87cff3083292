/*
 * Checks the header's texts and its one action button in two ways. The static functions of
 * MainHeaderBar get every input as an argument, so most wordings and button states are compared
 * without building a widget. The last test then builds a real bar over a store and a localization
 * and checks that changes to either, and to the bar's own selection and volume name, reach what it
 * shows. The fixture has to exist before any byte count is formatted.
 */
#include "MainWindowTestSupport.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/MainWindow/MainHeaderBar.h"

#include <gtest/gtest.h>

TEST(MainHeaderBar, SubtitleNamesTheFreeAndTotalSpaceAndTheRealVolume)
{
    WindowFixture fixture; // byte counts in a fixed locale
    const VolumeSpaceSnapshot volume{500'000'000'000, 123'400'000'000, 0};
    EXPECT_EQ(MainHeaderBar::subtitle(std::nullopt, QStringLiteral("Data"), AppLanguage::english), QString());
    // The snapshot holds the total first and the free bytes second, while the English text names
    // the free space first. Units are decimal: 123,400,000,000 / 10^9 gives 123.4 GB.
    EXPECT_EQ(MainHeaderBar::subtitle(volume, QStringLiteral("Data"), AppLanguage::english),
              QStringLiteral("123.4 GB free of 500 GB · Data"));
    EXPECT_EQ(MainHeaderBar::subtitle(volume, QStringLiteral("/home"), AppLanguage::vietnamese),
              QStringLiteral("Còn trống 123,4 GB / 500 GB · /home"));
}

TEST(MainHeaderBar, ActionIsScanRescanOrStop)
{
    using Action = MainHeaderBar::Action;
    const auto en = AppLanguage::english;
    // The three flags are, in order, a scan running, results present and a cleanup running. A
    // running scan wins over the other two: it turns the button into Stop, which the cleanup flag
    // cannot disable.
    const Action scan = MainHeaderBar::action(false, false, false, en);
    EXPECT_FALSE(scan.stopsScan);
    EXPECT_EQ(scan.label, QStringLiteral("Scan"));
    EXPECT_EQ(scan.symbol, QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(scan.accessibilityID, QStringLiteral("header-scan-button"));
    EXPECT_EQ(scan.shortcut, QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(scan.tooltip, QStringLiteral("Scan your computer for reclaimable space"));
    EXPECT_TRUE(scan.enabled);

    EXPECT_EQ(MainHeaderBar::action(false, true, false, en).label, QStringLiteral("Rescan"));
    EXPECT_FALSE(MainHeaderBar::action(false, true, true, en).enabled) << "shown but disabled during a cleanup";

    const Action stop = MainHeaderBar::action(true, true, false, en);
    EXPECT_TRUE(stop.stopsScan);
    EXPECT_EQ(stop.label, QStringLiteral("Stop"));
    EXPECT_EQ(stop.symbol, QStringLiteral("xmark.circle"));
    EXPECT_TRUE(stop.accessibilityID.isEmpty()) << "no scan-button identifier while a scan runs";
    EXPECT_EQ(stop.shortcut, QKeySequence(Qt::CTRL | Qt::Key_Period));
    EXPECT_TRUE(MainHeaderBar::action(true, true, true, en).enabled) << "Stop is never disabled";

    const auto vi = AppLanguage::vietnamese;
    EXPECT_EQ(MainHeaderBar::action(false, false, false, vi).label, QStringLiteral("Quét"));
    EXPECT_EQ(MainHeaderBar::action(false, true, false, vi).label, QStringLiteral("Quét lại"));
    EXPECT_EQ(MainHeaderBar::action(true, false, false, vi).tooltip, QStringLiteral("Dừng quá trình quét"));
}

TEST(MainHeaderBar, TitleFollowsTheSelectionAndLanguage)
{
    using K = CleanupCategoryKind;
    EXPECT_EQ(MainHeaderBar::sectionTitle(std::nullopt, AppLanguage::english), QStringLiteral("Overview"));
    EXPECT_EQ(MainHeaderBar::sectionTitle(SidebarItem::settings(), AppLanguage::vietnamese), QStringLiteral("Cài đặt"));
    EXPECT_EQ(MainHeaderBar::sectionTitle(SidebarItem::category(K::appUninstaller), AppLanguage::english),
              QStringLiteral("Applications"));
    EXPECT_EQ(MainHeaderBar::sectionTitle(SidebarItem::category(K::largeFiles), AppLanguage::english),
              QStringLiteral("Large & Old Files"));

    WindowFixture fixture;
    fixture.makeStore();
    MainHeaderBar bar(*fixture.store, *fixture.localization);
    bar.setSelection(SidebarItem::overview());
    EXPECT_EQ(bar.titleText(), QStringLiteral("Overview"));
    EXPECT_TRUE(bar.subtitleText().isEmpty()) << "no volume: the title stands alone";
    fixture.store->setVolume(VolumeSpaceSnapshot{2'000'000'000, 1'000'000'000, 0});
    bar.setVolumeName(QStringLiteral("Data"));
    // The store's new volume is read only after a turn has finished. The language change below is
    // checked with no turn in between, so the bar must rewrite its texts before setLanguage
    // returns.
    finishTurn();
    EXPECT_EQ(bar.subtitleText(), QStringLiteral("1 GB free of 2 GB · Data"));

    fixture.localization->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(bar.titleText(), QStringLiteral("Tổng quan"));
    EXPECT_EQ(bar.subtitleText(), QStringLiteral("Còn trống 1 GB / 2 GB · Data"));
    EXPECT_EQ(bar.actionButton()->text(), QStringLiteral("Quét"));
    // The object name is an identifier and stays the same in both languages.
    EXPECT_EQ(bar.actionButton()->objectName(), QStringLiteral("header-scan-button"));
}
