// The menu-bar card of the main program and a stand-in helper on a private message bus: the
// card's changes are written to the shared preferences and reach the helper's monitor through the
// settings-changed signal, and a helper is started only when items are to be shown and none runs.

#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Settings/MenuBarMetricTile.h"
#include "NimbraApp/Views/Settings/PanelDetailCheckBox.h"
#include "NimbraApp/Views/Settings/PanelDetailsSection.h"
#include "NimbraApp/Views/Settings/SettingsMenuBarCard.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/PrivateBus.h"

#include <gtest/gtest.h>

namespace {

const QString helperID = QStringLiteral("com.korvane.app.menubar");

class SettingsMenuBarCardBusTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "no message bus daemon";
        mainSide = bus.client("main");
        helperSide = bus.client("helper");
        ASSERT_TRUE(mainSide.isConnected() && helperSide.isConnected());
        // The helper reads the same file through settings of its own, as the other program does.
        helperDefaults = std::make_shared<QSettings>(settings.defaults->fileName(), QSettings::IniFormat);
        helperMonitor = std::make_unique<SystemMonitor>(
            helperDefaults, SystemMonitor::Configuration::withInterval(std::chrono::hours(1), false, AppLanguage::english,
                                                                       [] { return HardwareSensors{}; }));
        observer = MenuBarSync::observe(
            MenuBarSync::settingsChangedNotification,
            [this] {
                ++reloads;
                helperMonitor->reloadSettingsFromDefaults();
            },
            helperDefaults, helperSide);
        ASSERT_TRUE(observer && observer->isConnected());
        card = settings.place(new SettingsMenuBarCard(*settings.monitor, [this](bool visible) { sync(visible); }, {}, false),
                              {560, 1100});
    }

    // The launcher as the delegate runs it, over the private bus, with a helper program beside the
    // main one whose start is only recorded.
    void sync(bool hasVisibleItems)
    {
        MenuBarHelperLauncher::Environment environment{
            [this](const QString& name) { MenuBarSync::post(name, settings.defaults.get(), mainSide); },
            [this](const QString& id) { return MenuBarSync::isRunning(id, mainSide); },
            [](const FileURL&) { return true; },
            [this](const FileURL& executable) { started << executable.path(); },
        };
        MenuBarHelperLauncher::syncHelper(hasVisibleItems, FileURL::fromPath(QStringLiteral("/opt/korvane/bin")),
                                          FileURL::fromPath(QStringLiteral("/opt/korvane/bin/Korvane")),
                                          MenuBarSync::defaultMainBundleID, {}, environment);
    }

    [[nodiscard]] bool helperReloads(int count) { return waitUntil([&] { return reloads >= count; }); }

    SettingsFixture settings;
    PrivateBus bus;
    QDBusConnection mainSide{QString()};
    QDBusConnection helperSide{QString()};
    std::shared_ptr<QSettings> helperDefaults;
    std::unique_ptr<SystemMonitor> helperMonitor;
    MenuBarSync::ObserverToken observer;
    SettingsMenuBarCard* card = nullptr;
    int reloads = 0;
    QStringList started;
};

TEST_F(SettingsMenuBarCardBusTests, TheHelperSeesEveryToggleOnceItReloads)
{
    press(card->tile(StatusMetric::network));
    ASSERT_TRUE(helperReloads(1));
    EXPECT_TRUE(helperMonitor->isShownInMenuBar(StatusMetric::network));
    EXPECT_EQ(started, QStringList{"/opt/korvane/bin/KorvaneMenuBar"}) << "items to show and no helper running";

    ASSERT_TRUE(MenuBarSync::claimInstance(helperID, helperSide)); // the helper runs from now on
    press(card->panelDetails()->checkbox(DetailSection::cpuFans));
    ASSERT_TRUE(helperReloads(2));
    EXPECT_FALSE(helperMonitor->isDetailShown(DetailSection::cpuFans));

    press(card->showInMenuBarRow()->toggle());
    ASSERT_TRUE(helperReloads(3));
    EXPECT_FALSE(helperMonitor->isMenuBarEnabled());
    EXPECT_FALSE(helperMonitor->hasVisibleMenuBarItems()) << "the helper ends on this reload";
    EXPECT_EQ(started.size(), 1) << "a running helper is only told to reload";
}

TEST_F(SettingsMenuBarCardBusTests, SwitchingOnWithNothingPinnedStartsNoHelperUntilAnItemIsPinned)
{
    // Saved earlier: the menu bar off and nothing pinned.
    settings.monitor->setMenuBarEnabled(false);
    for (const StatusMetric metric : {StatusMetric::cpu, StatusMetric::memory, StatusMetric::disk})
        settings.monitor->setMetric(metric, false);
    press(card->showInMenuBarRow()->toggle());
    ASSERT_TRUE(helperReloads(1));
    EXPECT_TRUE(helperMonitor->isMenuBarEnabled());
    EXPECT_TRUE(helperMonitor->menuBarMetrics().empty());
    EXPECT_TRUE(started.isEmpty());

    press(card->tile(StatusMetric::battery));
    ASSERT_TRUE(helperReloads(2));
    EXPECT_EQ(helperMonitor->menuBarMetrics(), StatusMetricSet{StatusMetric::battery});
    EXPECT_EQ(started.size(), 1);
}

} // namespace
