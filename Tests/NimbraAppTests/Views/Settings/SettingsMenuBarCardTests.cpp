#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/MenuBarMetricTile.h"
#include "NimbraApp/Views/Settings/MetricTabBar.h"
#include "NimbraApp/Views/Settings/PanelDetailCheckBox.h"
#include "NimbraApp/Views/Settings/PanelDetailsSection.h"
#include "NimbraApp/Views/Settings/SettingsColumnGrid.h"
#include "NimbraApp/Views/Settings/SettingsMenuBarCard.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "TestSupport/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using D = DetailSection;

// The card over a settings fixture whose preferences start as `ini`, with every helper
// synchronisation recorded by whether items were to be shown.
struct CardFixture {
    SettingsFixture settings;
    std::vector<bool> syncs;
    SettingsMenuBarCard* card = nullptr;

    explicit CardFixture(const QByteArray& ini = {}, QSize size = {560, 1100}, AccessibilitySettings access = {})
        : settings({}, FullDiskAccessStatus::granted, ini)
    {
        settings.setAccessibility(access);
        LaunchAtLoginRow::Services loginItem{[this] {
                                                 return LaunchAtLogin::Environment{
                                                     QStringLiteral("com.korvane.app"), std::nullopt, FileURL(),
                                                     settings.home.url(QStringLiteral("autostart")),
                                                     [](const FileURL&) { return false; }};
                                             },
                                             {}};
        card = settings.place(new SettingsMenuBarCard(*settings.monitor, [this](bool visible) { syncs.push_back(visible); },
                                                      loginItem, false),
                              size);
    }

    [[nodiscard]] std::vector<M> pinned() const
    {
        std::vector<M> shown;
        for (const M metric : StatusMetrics::allCases)
            if (card->tile(metric)->isShown())
                shown.push_back(metric);
        return shown;
    }
    [[nodiscard]] QString counter() const { return textOf(card->panelDetails()->counterLabel()); }
};

} // namespace

TEST(SettingsMenuBarCard, ShowsTheSavedSettingsOfEachFixture)
{
    const struct {
        const char* ini;
        bool enabled;
        std::vector<M> pinned;
        const char* counter;
    } cases[] = {
        {"", true, {M::cpu, M::memory, M::disk}, "6/6 enabled"},
        {"[General]\nnimbra.menuBar.items=battery,network\n", true, {M::network, M::battery}, "6/6 enabled"},
        {"[General]\nnimbra.menuBar.items=\nnimbra.menuBar.hiddenDetails=cpuFans,cpuGpu,diskHealth\n", true, {}, "4/6 enabled"},
        {"[General]\nnimbra.menuBar.enabled=false\n", false, {M::cpu, M::memory, M::disk}, "6/6 enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        CardFixture fixture{QByteArray(c.ini)};
        SettingsMenuBarCard* card = fixture.card;
        EXPECT_EQ(card->showInMenuBarRow()->toggle()->isChecked(), c.enabled);
        EXPECT_EQ(fixture.pinned(), c.pinned);
        EXPECT_EQ(fixture.counter(), QString::fromUtf8(c.counter));
        for (const M metric : StatusMetrics::allCases) {
            const bool shown = std::find(c.pinned.begin(), c.pinned.end(), metric) != c.pinned.end();
            EXPECT_EQ(card->tile(metric)->accessibleDescription(), shown ? "Pinned" : "Hidden");
        }
        EXPECT_TRUE(fixture.syncs.empty()) << "showing the card tells the helper nothing";
    }
}

TEST(SettingsMenuBarCard, WithTheMenuBarOffOnlyTheSwitchStaysUsable)
{
    CardFixture fixture{"[General]\nnimbra.menuBar.enabled=false\n"};
    SettingsMenuBarCard* card = fixture.card;
    EXPECT_TRUE(card->showInMenuBarRow()->isEnabled());
    EXPECT_FALSE(card->launchAtLoginRow()->isEnabled());
    EXPECT_EQ(SettingsMenuBarCard::opacityOf(card->launchAtLoginRow()), 0.6);
    EXPECT_FALSE(card->itemsGroup()->isEnabled());
    EXPECT_EQ(SettingsMenuBarCard::opacityOf(card->itemsGroup()), 0.5);
    for (QWidget* part : std::initializer_list<QWidget*>{card->tile(M::cpu), card->panelDetails()->tabBar()->tab(M::memory),
                                                          card->panelDetails()->checkbox(D::cpuFans)})
        EXPECT_FALSE(part->isEnabled()) << part->objectName().toStdString();

    press(card->showInMenuBarRow()->toggle());
    EXPECT_TRUE(fixture.settings.monitor->isMenuBarEnabled());
    EXPECT_TRUE(card->launchAtLoginRow()->isEnabled());
    EXPECT_TRUE(card->tile(M::cpu)->isEnabled());
    EXPECT_EQ(SettingsMenuBarCard::opacityOf(card->launchAtLoginRow()), 1.0);
    EXPECT_EQ(SettingsMenuBarCard::opacityOf(card->itemsGroup()), 1.0);
    EXPECT_FALSE(card->launchAtLoginRow()->toggle()->isEnabled()) << "no helper beside the program: the row's own state holds";
}

// Every write is followed by one synchronisation that says whether items are to be shown, so
// the helper starts only with something to show and reloads (or ends) otherwise.
TEST(SettingsMenuBarCard, EveryChangeIsSavedThenTheHelperIsSynchronised)
{
    CardFixture fixture{"[General]\nnimbra.menuBar.items=cpu\n"};
    SettingsMenuBarCard* card = fixture.card;
    SystemMonitor& monitor = *fixture.settings.monitor;

    press(card->tile(M::cpu)); // the last pinned item
    EXPECT_FALSE(card->tile(M::cpu)->isShown());
    EXPECT_EQ(card->tile(M::cpu)->accessibleDescription(), "Hidden");
    EXPECT_TRUE(monitor.menuBarMetrics().empty());
    press(card->showInMenuBarRow()->toggle()); // off
    press(card->showInMenuBarRow()->toggle()); // on again, with nothing to show
    press(card->tile(M::temperature));
    EXPECT_EQ(monitor.menuBarMetrics(), StatusMetricSet{M::temperature});
    press(card->panelDetails()->checkbox(D::cpuFans));
    EXPECT_EQ(monitor.hiddenDetails(), DetailSectionSet{D::cpuFans});
    EXPECT_EQ(fixture.counter(), "5/6 enabled");
    EXPECT_EQ(fixture.syncs, (std::vector<bool>{false, false, false, true, true}));

    // What was written is what another reader of the file finds.
    fixture.settings.defaults->sync();
    QSettings other(fixture.settings.defaults->fileName(), QSettings::IniFormat);
    EXPECT_EQ(other.value(SystemMonitor::menuBarMetricsKey).toString(), "temperature");
    EXPECT_EQ(other.value(SystemMonitor::hiddenDetailsKey).toString(), "cpuFans");
    EXPECT_EQ(other.value(SystemMonitor::menuBarEnabledKey).toString(), "true");
}

TEST(SettingsMenuBarCard, ChangesTheHelperMadeShowOnceTheMonitorReloads)
{
    CardFixture fixture;
    QSettings helperSide(fixture.settings.defaults->fileName(), QSettings::IniFormat);
    helperSide.setValue(SystemMonitor::menuBarMetricsKey, QStringLiteral("cpu,disk")); // memory taken off the panel
    helperSide.setValue(SystemMonitor::hiddenDetailsKey, QStringLiteral("cpuGraph"));
    helperSide.sync();
    fixture.settings.monitor->reloadSettingsFromDefaults();
    EXPECT_EQ(fixture.pinned(), (std::vector<M>{M::cpu, M::disk}));
    EXPECT_FALSE(fixture.card->panelDetails()->checkbox(D::cpuGraph)->isChecked());
    EXPECT_EQ(fixture.counter(), "5/6 enabled");
    EXPECT_TRUE(fixture.syncs.empty());
}

TEST(SettingsMenuBarCard, TabsShowEachMetricsSectionsWithTitlesToldApart)
{
    CardFixture fixture;
    PanelDetailsSection* details = fixture.card->panelDetails();
    EXPECT_EQ(details->selectedMetric(), M::cpu);
    EXPECT_EQ(details->checkbox(D::cpuGraph)->accessibleName(), "CPU: History graph");
    EXPECT_FALSE(details->checkbox(D::memoryGraph));

    const struct {
        M metric;
        size_t count;
    } tabs[] = {{M::memory, 4}, {M::disk, 2}, {M::network, 1}, {M::temperature, 1}, {M::battery, 1}, {M::cpu, 6}};
    for (const auto& tab : tabs) {
        press(details->tabBar()->tab(tab.metric));
        EXPECT_EQ(details->selectedMetric(), tab.metric);
        EXPECT_TRUE(details->tabBar()->tab(tab.metric)->isChecked());
        EXPECT_EQ(details->checkboxList()->items().size(), tab.count);
        EXPECT_EQ(fixture.counter(), QStringLiteral("%1/%1 enabled").arg(tab.count));
        EXPECT_GE(details->checkboxList()->height(), PanelDetailsSection::leastListHeight);
    }
    press(details->tabBar()->tab(M::memory));
    EXPECT_EQ(details->checkbox(D::memoryGraph)->accessibleName(), "Memory: History graph");
    EXPECT_EQ(details->checkbox(D::memoryProcesses)->accessibleName(), "Memory: Top processes");

    press(details->tabBar()->tab(M::network));
    const QWidget* lone = details->checkbox(D::networkGraph);
    EXPECT_EQ(lone->x(), 0);
    if (details->checkboxList()->columns() == 2) {
        EXPECT_LT(lone->width(), details->checkboxList()->width() / 2) << "a lone checkbox keeps the left column's width";
    }
    press(details->checkbox(D::networkGraph));
    EXPECT_EQ(fixture.counter(), "0/1 enabled");
    EXPECT_TRUE(fixture.settings.monitor->isShownInMenuBar(M::cpu)) << "sections of any metric stay editable";
    EXPECT_FALSE(fixture.settings.monitor->isDetailShown(D::networkGraph));
}

TEST(SettingsMenuBarCard, EveryTextFollowsTheLanguage)
{
    CardFixture fixture;
    SettingsMenuBarCard* card = fixture.card;
    PanelDetailsSection* details = card->panelDetails();
    MetricTabButton* temperature = details->tabBar()->tab(M::temperature);
    EXPECT_EQ(textOf(card->titleLabel()), "System tray indicators");
    EXPECT_EQ(card->showInMenuBarRow()->toggle()->accessibleName(), "Show in system tray");
    EXPECT_EQ(textOf(card->showInMenuBarRow()->noteLabel()), "Keep live system indicators pinned in the system tray.");
    EXPECT_EQ(textOf(card->footnoteLabel()),
              QStringLiteral("Choose “Remove from System Tray” in an item's menu to hide it; toggle it here to bring it back."));
    EXPECT_EQ(card->tile(M::memory)->accessibleName(), "Memory system tray item");
    EXPECT_EQ(temperature->shownTitle(), "Temp");
    EXPECT_EQ(temperature->toolTip(), "Temperature");

    fixture.settings.showLanguage(AppLanguage::vietnamese);
    finishTurn();
    EXPECT_EQ(textOf(card->titleLabel()), QStringLiteral("Chỉ số trong khay hệ thống"));
    EXPECT_EQ(textOf(card->noteLabel()), QStringLiteral("Mỗi thông số có một biểu tượng riêng trong khay hệ thống. Khi còn biểu "
                                                        "tượng được ghim, đóng cửa sổ chính thì Korvane vẫn chạy trong khay hệ "
                                                        "thống."));
    EXPECT_EQ(card->showInMenuBarRow()->toggle()->accessibleName(), QStringLiteral("Hiện trong khay hệ thống"));
    EXPECT_EQ(textOf(card->showInMenuBarRow()->noteLabel()), QStringLiteral("Ghim các chỉ số hệ thống trực tiếp vào khay hệ thống."));
    EXPECT_EQ(textOf(card->footnoteLabel()),
              QStringLiteral("Chọn “Gỡ khỏi khay hệ thống” trong menu của mục để ẩn; bật lại tại đây để hiện."));
    EXPECT_EQ(card->tile(M::memory)->accessibleName(), QStringLiteral("RAM trong khay hệ thống"));
    EXPECT_EQ(card->tile(M::memory)->accessibleDescription(), QStringLiteral("Đang ghim"));
    EXPECT_EQ(card->tile(M::battery)->accessibleDescription(), QStringLiteral("Đang ẩn"));
    EXPECT_EQ(temperature->shownTitle(), QStringLiteral("Nhiệt"));
    EXPECT_EQ(temperature->toolTip(), QStringLiteral("Nhiệt độ"));
    EXPECT_EQ(textOf(details->titleLabel()), QStringLiteral("Chi tiết từng bảng"));
    EXPECT_EQ(fixture.counter(), QStringLiteral("Đang bật 6/6"));
    EXPECT_EQ(details->checkbox(D::cpuFans)->text(), QStringLiteral("Quạt tản nhiệt"));
    EXPECT_EQ(details->checkbox(D::cpuFans)->accessibleName(), QStringLiteral("CPU: Quạt tản nhiệt"));
}

// The tiles and the tabs paint their own texts: at the narrowest column either layout gives the
// card, in both languages, nothing is shortened.
TEST(SettingsMenuBarCard, PaintedTextsFitTheNarrowestColumn)
{
    for (const AppLanguage language : AppLanguage::allCases()) {
        CardFixture fixture{{}, {380 + 32, 1400}};
        fixture.settings.showLanguage(language);
        finishTurn();
        QCoreApplication::processEvents();
        SCOPED_TRACE(language.rawValue().toStdString());
        SettingsMenuBarCard* card = fixture.card;
        EXPECT_EQ(card->metricGrid()->columns(), 3);
        for (const M metric : StatusMetrics::allCases) {
            EXPECT_GE(card->tile(metric)->width(), card->tile(metric)->sizeHint().width()) << rawValue(metric).toStdString();
            const MetricTabButton* tab = card->panelDetails()->tabBar()->tab(metric);
            EXPECT_GE(tab->width(), tab->sizeHint().width()) << rawValue(metric).toStdString();
        }
        expectTextsFit(*card);
    }
}

TEST(SettingsColumnGrid, TakesTheFirstColumnCountWhoseCellsHoldEveryItem)
{
    struct Item : QWidget {
        [[nodiscard]] QSize sizeHint() const override { return {100, 40}; }
    };
    SettingsColumnGrid grid({3, 2}, 8, 8);
    std::vector<QWidget*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(new Item);
    grid.setItems(items);
    EXPECT_EQ(grid.columnsFor(3 * 100 + 2 * 8), 3);
    EXPECT_EQ(grid.columnsFor(3 * 100 + 2 * 8 - 1), 2);
    EXPECT_EQ(grid.columnsFor(150), 2) << "the last count when none fits";
    EXPECT_EQ(grid.heightForWidth(400), 2 * 40 + 8);
    EXPECT_EQ(grid.heightForWidth(300), 3 * 40 + 2 * 8);
    grid.resize(300, grid.heightForWidth(300));
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(items[5]->geometry(), QRect(146 + 8, 96, 146, 40)) << "three full rows of two equal cells";
}

TEST(SettingsMenuBarCard, ATileChangesAtOnceUnderReduceMotionAndAlongASpringOtherwise)
{
    for (const bool reduce : {true, false}) {
        CardFixture fixture({}, {560, 1100}, {reduce, false, false});
        MenuBarMetricTile* tile = fixture.card->tile(M::network);
        EXPECT_EQ(tile->shownAmount(), 0.0);
        tile->click();
        EXPECT_TRUE(tile->isShown());
        EXPECT_EQ(AppMotion::running(tile, "shownAmount") != nullptr, !reduce);
        if (!reduce) {
            EXPECT_TRUE(waitUntil([&] { return AppMotion::running(tile, "shownAmount") == nullptr; }));
        }
        EXPECT_EQ(tile->shownAmount(), 1.0);
    }
}

TEST(SettingsMenuBarCard, IncreasedContrastStrengthensBordersButNotThePinnedTiles)
{
    for (const bool contrast : {false, true}) {
        CardFixture fixture({}, {560, 1100}, {false, false, contrast});
        SettingsMenuBarCard* card = fixture.card;
        const QColor hairline = contrast ? ThemeSurface::borderStrong() : ThemeSurface::border();
        EXPECT_EQ(card->tile(M::battery)->borderColour(), hairline);
        EXPECT_EQ(card->tile(M::battery)->borderWidth(), 1.0);
        EXPECT_EQ(card->tile(M::cpu)->borderColour(), ThemeSurface::accent());
        EXPECT_EQ(card->tile(M::cpu)->borderWidth(), 1.5);
        EXPECT_EQ(card->showInMenuBarRow()->borderColour(), hairline);
        EXPECT_EQ(card->panelDetails()->tabBar()->borderColour(), hairline);
        EXPECT_EQ(card->itemsGroup()->findChild<DividerLine*>()->color(),
                  contrast ? ThemeSurface::borderStrong() : ThemeSurface::divider());
    }
}
