/*
 * Drives the status bar controller with an in-memory bar, a link that records posts, and a monitor
 * over a temporary settings file. Settings decide which items exist, snapshots refresh their
 * labels and images, and clicks or removals lead to popovers, saved settings and the callbacks
 * noted in events. Messages from the other program are imitated by writing the settings and then
 * calling the handler the controller registered. Some work is queued on the event loop, so those
 * tests must let it run before they look.
 */
#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"
#include "NimbraStatusKitTests/Popover/PopoverFixtures.h"

#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "NimbraStatusKit/Tray/StatusBarController.h"
#include "TestSupport/EventLoopWait.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using M = StatusMetric;

// Items that live only in memory; the order of creation is kept.
class FakeStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> createItem() override
    {
        // Ownership passes to the caller and the list keeps a bare pointer. Once the controller
        // has replaced its items, older entries may be counted but not read.
        auto item = std::make_unique<StatusItem>(withButtons);
        created.push_back(item.get());
        return item;
    }
    std::vector<StatusItem*> created;
    // Read when an item is created, so it must be set before make().
    bool withButtons = true;
};

// The link without a bus: handlers are kept by name and posts are recorded.
struct FakeLink {
    // A controller made later registers under the same names and replaces the earlier handlers.
    std::map<QString, std::function<void()>> handlers;
    QStringList posted;
    std::shared_ptr<QSettings> defaults; // reloaded as the live link does

    StatusBarController::Link link()
    {
        return {[this](const QString& name, std::function<void()> handler) {
                    handlers[name] = std::move(handler);
                    // The token is empty: there is no bus subscription to undo.
                    return MenuBarSync::ObserverToken();
                },
                [this](const QString& name) { posted << name; },
                [this] {
                    if (defaults)
                        defaults->sync();
                }};
    }
    // Throws when the controller has not registered for the name, so a forgotten subscription
    // fails the test.
    void deliver(const QString& name) { handlers.at(name)(); }
};

class StatusBarControllerTests : public ::testing::Test {
protected:
    // Builds a fresh controller whose settings already hold the given metrics. The bar, the link
    // and events are kept, so what they recorded carries over.
    void make(const QByteArray& items)
    {
        // A controller made before goes first: it unhooks the monitor it was made with.
        controller.reset();
        monitor.reset();
        // The value is quoted because QSettings would read a bare comma in an INI file as a list
        // separator.
        harness = std::make_unique<MonitorHarness>("[General]\nnimbra.menuBar.items=\"" + items + "\"\n");
        monitor = harness->make(false);
        // Set before the controller is made, since the controller may reload the settings through
        // the link.
        link.defaults = harness->defaults;
        controller = std::make_unique<StatusBarController>(
            monitor.get(), &bar, [this] { events << "open"; }, [this] { events << "quitAll"; },
            [this] { events << "exit"; }, link.link(), PopoverFixtures::sources());
    }
    // What the other program writes before it posts the notification.
    void writeOther(const char* key, const QVariant& value)
    {
        QSettings other(harness->preferences.path(), QSettings::IniFormat);
        other.setValue(QLatin1String(key), value);
        // Writes the change to the file at once; the harness's own settings then read it back.
        other.sync();
        harness->defaults->sync();
    }

    std::unique_ptr<MonitorHarness> harness;
    std::unique_ptr<SystemMonitor> monitor;
    FakeStatusBar bar;
    FakeLink link;
    // Declared after the monitor, bar and link it works with, so it is destroyed before them.
    std::unique_ptr<StatusBarController> controller;
    QStringList events;
};

TEST_F(StatusBarControllerTests, ItemsFollowTheSettingsInReverseOrderWithTheirTags)
{
    make("cpu,disk");
    ASSERT_EQ(bar.created.size(), 2u);
    // Items are created from last to first, so disk comes before cpu.
    EXPECT_EQ(bar.created[0]->autosaveName(), "korvane.disk");
    EXPECT_EQ(bar.created[1]->autosaveName(), "korvane.cpu");
    EXPECT_EQ(controller->item(M::disk)->tag(), 2);
    EXPECT_TRUE(controller->item(M::cpu)->isVisible());
    EXPECT_TRUE(controller->item(M::cpu)->isRemovalAllowed());
    EXPECT_TRUE(controller->item(M::cpu)->hasImage());
    EXPECT_EQ(controller->item(M::cpu)->accessibilityLabel(), "CPU – Measuring…") << "no label yet: the title and why";

    monitor->setMetric(M::network, true);
    EXPECT_EQ(controller->shownMetrics(), (StatusMetricSet{M::cpu, M::disk, M::network}));
    // Two items from the start plus three after the change.
    ASSERT_EQ(bar.created.size(), 5u) << "every item is made again";
    EXPECT_EQ(bar.created[2]->autosaveName(), "korvane.network");

    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    monitor->commitSnapshot(sample);
    EXPECT_EQ(controller->item(M::network)->accessibilityLabel(), "Network download 1.5 MB/s upload 20 KB/s")
        << "the tooltip writes sizes as the window does; only the icon is compact";
    // The key identifies the drawn image; it stays the same until a new image is set.
    const qint64 image = controller->item(M::cpu)->image().cacheKey();
    monitor->commitSnapshot(sample);
    EXPECT_EQ(controller->item(M::cpu)->image().cacheKey(), image) << "an unchanged label is not drawn again";
    monitor->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(controller->item(M::disk)->accessibilityLabel(), "Ổ đĩa đã dùng 72%") << "a disk not known to be solid-state";
    EXPECT_EQ(controller->item(M::network)->accessibilityLabel(), "Mạng tải xuống 1,5 MB/s tải lên 20 KB/s")
        << "the label is written again in the language's numbers";
    // The compact text did not change with the language, so the words were rewritten without
    // redrawing the icon.
    EXPECT_EQ(controller->item(M::cpu)->image().cacheKey(), image);
    EXPECT_EQ(controller->item(M::cpu)->menuLanguage(), AppLanguage::vietnamese);

    // 12.3 and 12.4 MB/s give the same compact label. An update that stopped at an unchanged icon
    // would leave the tooltip at 12.3.
    sample.networkReceivedPerSecond = 12'300'000;
    monitor->commitSnapshot(sample);
    sample.networkReceivedPerSecond = 12'400'000;
    monitor->commitSnapshot(sample);
    EXPECT_EQ(controller->item(M::network)->accessibilityLabel(), "Mạng tải xuống 12,4 MB/s tải lên 20 KB/s")
        << "a rate the compact label rounds away still reaches the tooltip";
}

TEST_F(StatusBarControllerTests, AnItemTheUserRemovesIsSavedAnnouncedAndTheLastOneEndsTheHelper)
{
    make("cpu,memory");
    controller->item(M::memory)->removeByUser();
    // The removal is reported through the event loop, so the item is still there right after the
    // call.
    ASSERT_TRUE(waitUntil([&] { return !controller->item(M::memory); }, patience));
    EXPECT_EQ(harness->stored(SystemMonitor::menuBarMetricsKey), "cpu");
    // The post tells the other program to reload what was just saved.
    EXPECT_EQ(link.posted, QStringList({MenuBarSync::settingsChangedNotification}));
    EXPECT_TRUE(events.isEmpty()) << "the helper keeps running";
    EXPECT_EQ(bar.created.size(), 2u) << "nothing was rebuilt";

    // The last item is removed while its popover is open, so the popover has to close along with
    // it.
    controller->openPopover(M::cpu);
    ASSERT_TRUE(controller->hasOpenPopover());
    controller->item(M::cpu)->removeByUser();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, patience));
    EXPECT_EQ(events, QStringList({"exit"}));
    EXPECT_FALSE(controller->hasOpenPopover());
    EXPECT_TRUE(monitor->openPanels().empty());
    EXPECT_TRUE(controller->shownMetrics().empty());
    // The controller has let go of the monitor, so later snapshots no longer reach it.
    EXPECT_FALSE(monitor->hasOnUpdate());
}

TEST_F(StatusBarControllerTests, AReportFromAnEarlierSetOfItemsChangesNothing)
{
    make("cpu,memory");
    StatusItem* old = controller->item(M::memory);
    old->removeByUser(); // queued; the items are replaced before it is handled
    // The change rebuilds the items at once. Memory is still in the settings, because the queued
    // removal has not yet been handled.
    monitor->setMetric(M::disk, true);
    // Now the old item's report is delivered. Matched by metric alone it would remove the new
    // memory item, so it has to be recognised as stale.
    drainPostedEvents();
    spinEventLoop(20);
    EXPECT_EQ(controller->shownMetrics(), (StatusMetricSet{M::cpu, M::memory, M::disk}));
    EXPECT_TRUE(link.posted.isEmpty());
}

TEST_F(StatusBarControllerTests, TheOtherProgramsSettingsAreFollowedAndTerminateEndsTheHelper)
{
    make("cpu");
    writeOther(SystemMonitor::menuBarMetricsKey, "cpu,battery");
    // The notification carries no values; the controller takes the new metrics from the settings.
    link.deliver(MenuBarSync::settingsChangedNotification);
    EXPECT_EQ(controller->shownMetrics(), (StatusMetricSet{M::cpu, M::battery}));
    EXPECT_TRUE(events.isEmpty());

    controller->openPopover(M::battery);
    writeOther(SystemMonitor::menuBarMetricsKey, "cpu");
    link.deliver(MenuBarSync::settingsChangedNotification);
    EXPECT_FALSE(controller->hasOpenPopover()) << "its metric left: the popover closed first";
    EXPECT_TRUE(monitor->openPanels().empty());

    // Turning the menu bar off ends the helper even though a metric is still selected.
    writeOther(SystemMonitor::menuBarEnabledKey, false);
    link.deliver(MenuBarSync::settingsChangedNotification);
    EXPECT_EQ(events, QStringList({"exit"}));
    EXPECT_TRUE(controller->shownMetrics().empty());

    make("memory");
    // Drops the "exit" recorded by the first half, so the next one can be counted alone.
    events.clear();
    controller->openPopover(M::memory);
    link.deliver(MenuBarSync::terminateHelperNotification);
    EXPECT_EQ(events, QStringList({"exit"}));
    EXPECT_FALSE(controller->hasOpenPopover());
    EXPECT_TRUE(controller->shownMetrics().empty());
    controller->stop(); // again: harmless
}

TEST_F(StatusBarControllerTests, AChangeWrittenBeforeTheHelperListenedIsReadFromTheFileOnceItListens)
{
    make("cpu");
    // writeOther() is not used, as it would reload the harness's settings itself. Here that is
    // left to the controller, through the link.
    QSettings other(harness->preferences.path(), QSettings::IniFormat);
    other.setValue(QLatin1String(SystemMonitor::menuBarEnabledKey), false);
    other.sync();
    EXPECT_TRUE(events.isEmpty()) << "the second read waits for the event loop";
    // Delivers the second read, which the controller queued when it was made; no notification is
    // sent in this test.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(events, QStringList({"exit"}));
}

TEST_F(StatusBarControllerTests, ClicksOpenToggleAndSwitchPopovers)
{
    make("cpu,memory,disk");
    controller->item(M::cpu)->click();
    ASSERT_TRUE(controller->hasOpenPopover());
    EXPECT_TRUE(controller->hasPopoverContentController());
    EXPECT_EQ(monitor->openPanels(), StatusMetricSet{M::cpu});
    StatusPopover* first = controller->activePopover();

    // Clicking another item replaces the popover, and the monitor is left with one open panel, not
    // two.
    controller->item(M::memory)->click();
    EXPECT_EQ(controller->activePopoverMetric(), M::memory);
    EXPECT_NE(controller->activePopover(), first);
    EXPECT_EQ(monitor->openPanels(), StatusMetricSet{M::memory});

    // A second click on the same item closes its popover.
    controller->item(M::memory)->click();
    EXPECT_FALSE(controller->hasOpenPopover());
    EXPECT_FALSE(controller->hasPopoverContentController());
    EXPECT_TRUE(monitor->openPanels().empty());

    controller->item(M::disk)->click();
    auto* content = qobject_cast<MetricPopoverViewController*>(controller->activePopover()->contentViewController());
    ASSERT_TRUE(content);
    content->freeUpButton()->click();
    EXPECT_EQ(events, QStringList({"open"}));
    EXPECT_FALSE(controller->hasOpenPopover()) << "closed before the callback ran";

    controller->item(M::cpu)->click();
    qobject_cast<MetricPopoverViewController*>(controller->activePopover()->contentViewController())->quitButton()->click();
    EXPECT_EQ(events, QStringList({"open", "quitAll"}));
    EXPECT_TRUE(monitor->openPanels().empty());

    controller->item(M::cpu)->click();
    controller->activePopover()->close(); // the popup's own closing, as on an outside click
    // The controller did not start this closing, yet it must clear its own state and the monitor's
    // panel.
    EXPECT_FALSE(controller->hasOpenPopover());
    EXPECT_TRUE(monitor->openPanels().empty());
    // Lets events queued by the closing run while the fixture still exists.
    drainPostedEvents();
}

TEST_F(StatusBarControllerTests, AnOpenPopoverFollowsTheMonitor)
{
    make("cpu");
    controller->openPopover(M::cpu);
    auto* content = qobject_cast<MetricPopoverViewController*>(controller->activePopover()->contentViewController());
    // No snapshot has arrived yet, so a dash stands in for the figure.
    EXPECT_EQ(content->headlineLabel()->text(), "–");
    monitor->commitSnapshot(PopoverFixtures::laptop());
    // The content pointer taken earlier is still good: an update changes the open popover and does
    // not build a new one.
    EXPECT_EQ(content->headlineLabel()->text(), "42%");
}

TEST_F(StatusBarControllerTests, ItemsWithoutAButtonAreTrackedButNeverDrawnOrOpened)
{
    bar.withButtons = false;
    make("cpu");
    StatusItem* item = controller->item(M::cpu);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->hasImage());
    controller->openPopover(M::cpu);
    EXPECT_FALSE(controller->hasOpenPopover());
    // A refused opening must not leave a panel marked as open in the monitor.
    EXPECT_TRUE(monitor->openPanels().empty());
}

} // namespace
