/*
 * Checks what the metric popovers show for given samples. The fixture's open builds a harness, a
 * monitor and a popover in one go; a test then changes the sample or a setting on the monitor and
 * calls update, which lays out the sections from the monitor's present state. describe turns the
 * section column into a list of words, so whole panels are compared as text, and rowsOf does the
 * same for the rows inside a group. The top-process list stands outside that column and has tests
 * of its own, as it keeps its view and its polling across updates.
 */
#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"
#include "NimbraStatusKitTests/Popover/PopoverFixtures.h"

#include "NimbraStatusKit/Drawing/ElidedTextLine.h"
#include "NimbraStatusKit/Popover/CoreUsageSectionNSView.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Popover/SparklineNSView.h"
#include "NimbraStatusKit/Popover/UsageBarNSView.h"
#include "TestSupport/EventLoopWait.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using D = DetailSection;

// Finds rows at any depth below the group. describe reports a health group as just "group", so
// tests that care about its rows call this directly.
QStringList rowsOf(const QWidget* group)
{
    QStringList words;
    for (auto* row : group->findChildren<MetricRowNSView*>())
        words << row->titleLabel()->text() + "=" + row->valueLabel()->text();
    return words;
}

// One word per view of the section column: "graph", "bar", "divider", "cores", "list", "group",
// "row:<title>=<value>", "header:<title>", "note:<text>"; rows set in under the row above them are
// "part:<title>=<value>" each.
QStringList describe(const MetricPopoverViewController& popover)
{
    QStringList words;
    QLayout* column = popover.sectionsStack()->layout();
    for (int i = 0; i < column->count(); ++i) {
        // Expects each item of the column to be a widget, not a spacer or a nested layout, for
        // which widget() gives null.
        QWidget* view = column->itemAt(i)->widget();
        // Types are tried first, then object names, and a plain label last. A view that fits none
        // becomes "?" and its name, so a new kind of view fails a comparison instead of going
        // unnoticed.
        if (auto* row = qobject_cast<MetricRowNSView*>(view))
            words << "row:" + row->titleLabel()->text() + "=" + row->valueLabel()->text();
        else if (qobject_cast<SparklineNSView*>(view))
            words << "graph";
        else if (qobject_cast<UsageBarNSView*>(view))
            words << "bar";
        else if (qobject_cast<CoreUsageSectionNSView*>(view))
            words << "cores";
        else if (qobject_cast<QScrollArea*>(view))
            words << "list";
        else if (view->objectName() == "divider" || view->objectName() == "healthGroup")
            words << (view->objectName() == "divider" ? "divider" : "group");
        else if (view->objectName() == "indentedRows")
            for (const QString& row : rowsOf(view))
                words << "part:" + row;
        else if (view->objectName() == "sectionHeader")
            words << "header:" + view->findChild<QLabel*>()->text();
        else if (auto* note = qobject_cast<QLabel*>(view))
            words << "note:" + note->text();
        else
            words << "?" + view->objectName();
    }
    return words;
}

// Holds what one popover needs to live. The popover gets a plain pointer to the monitor, and each
// open replaces that monitor, so monitor belongs to the newest popover and an older one must not
// be updated any more. Flags such as diskKind take effect only if set before open.
class MetricPopoverTests : public ::testing::Test {
protected:
    // hidden is a comma-separated list of detail names. Without a snapshot the monitor stays as
    // before its first sample, which the panels show differently from a sample with empty fields:
    // dashes or "Measuring…" against "None" or a note that the hardware is missing.
    std::unique_ptr<MetricPopoverViewController> open(M metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                                      const QByteArray& hidden = {})
    {
        // The settings object saves its changes once its last holder, the monitor, lets it go: that
        // must happen before its folder goes, or the save makes the folder again.
        monitor.reset();
        // The quotes keep the list one text; without them the commas would split it into several
        // values in the INI file.
        harness = std::make_unique<MonitorHarness>("[General]\nnimbra.menuBar.hiddenDetails=\"" + hidden + "\"\n");
        SystemMonitor::Configuration configuration = harness->configuration(false);
        configuration.diskKind = diskKind;
        monitor = harness->make(std::move(configuration));
        if (snapshot)
            monitor->commitSnapshot(*snapshot);
        MetricPopoverViewController::Sources sources = PopoverFixtures::sources(calls);
        sources.hasGraphicsCard = hasGraphicsCard;
        return std::make_unique<MetricPopoverViewController>(metric, monitor.get(), [this] { ++opened; },
                                                             [this] { ++quit; }, std::move(sources));
    }

    // Declared before monitor so that it is destroyed after it: members go in reverse order, which
    // gives the same order that open keeps by hand.
    std::unique_ptr<MonitorHarness> harness;
    std::unique_ptr<SystemMonitor> monitor;
    std::shared_ptr<PopoverFixtures::TopProcessCalls> calls = std::make_shared<PopoverFixtures::TopProcessCalls>();
    bool hasGraphicsCard = true;
    DiskKind diskKind = DiskKind::solidState; // the sample laptop's NVMe drive
    int opened = 0;
    int quit = 0;
};

TEST_F(MetricPopoverTests, TheCpuPanelBeforeTheFirstSampleAndWithOne)
{
    auto popover = open(M::cpu, std::nullopt);
    EXPECT_EQ(popover->headlineLabel()->text(), "–");
    // The blocks stand there before any data, with dashes or a note in place of values.
    EXPECT_EQ(describe(*popover),
              QStringList({"graph", "row:User=–", "row:System=–", "row:Idle=–", "divider", "cores", "divider",
                           "row:Load average (1, 5, 15 min)=–", "row:Processes=–", "row:Uptime=–", "divider",
                           "header:GPU", "note:Measuring…", "divider", "header:Fans", "note:Measuring…"}));

    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    // The two shares add up to 1.05: the headline must stop at 100%, and idle, 1 − 1.05, at 0%
    // rather than −5%.
    sample.cpu = CpuBreakdown{0.7, 0.35};
    monitor->commitSnapshot(sample);
    popover->update();
    EXPECT_EQ(popover->headlineLabel()->text(), "100%");
    const QStringList words = describe(*popover);
    EXPECT_TRUE(words.contains("row:Idle=0%"));
    EXPECT_TRUE(words.contains("row:Load average (1, 5, 15 min)=1.52  1.23  0.98"));
    monitor->setLanguage(AppLanguage::vietnamese);
    popover->update();
    EXPECT_TRUE(describe(*popover).contains("row:Mức tải TB (1, 5, 15 ph)=1,52  1,23  0,98"));
    monitor->setLanguage(AppLanguage::english);
    popover->update();
    // words was taken before the language switch, so these rows are still in English.
    EXPECT_TRUE(words.contains("row:Uptime=3d 4h"));
    EXPECT_TRUE(words.contains("row:Model=Intel Iris Xe Graphics, 96 cores"));
    EXPECT_TRUE(words.contains("row:Fan 1=2140 RPM"));
    EXPECT_TRUE(words.contains("row:Fan 2=0 RPM"));
    // Both fans give their range, but the note on 0 RPM is shared: fan 2 stands still, and one
    // note at the end covers all fans.
    EXPECT_EQ(words.filter("Range 1200–5700 RPM").size(), 2);
    EXPECT_EQ(words.filter("0 RPM is normal").size(), 1) << "one note after all fans";
    EXPECT_TRUE(words.last().startsWith("note:0 RPM"));
}

TEST_F(MetricPopoverTests, HidingASectionRemovesExactlyThatBlock)
{
    const SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    auto all = open(M::cpu, sample);
    const QStringList full = describe(*all);
    // The number is how many entries leave the column: the graph alone is 1, the cores and their
    // divider 2, the three system rows and their divider 4. A 0 means that the count is not
    // checked.
    const std::pair<const char*, int> blocks[] = {{"cpuGraph", 1}, {"cpuCores", 2}, {"cpuSystemInfo", 4}, {"cpuGpu", 0},
                                                  {"cpuFans", 0}};
    for (const auto& [section, removed] : blocks) {
        auto popover = open(M::cpu, sample, section);
        const QStringList words = describe(*popover);
        EXPECT_TRUE(words.contains("row:User=31%") && words.contains("row:Idle=58%")) << section;
        if (removed > 0) {
            EXPECT_EQ(words.size(), full.size() - removed) << section;
        }
    }
    auto noGpu = open(M::cpu, sample, "cpuGpu");
    EXPECT_TRUE(describe(*noGpu).filter("GPU").isEmpty());

    auto memory = open(M::memory, sample, "memoryBreakdown");
    EXPECT_EQ(describe(*memory), QStringList({"graph", "row:Used=8.7 GB of 16 GB", "row:Swap used=512 MB"}));
    // A machine without swap says so, rather than that none of it is used.
    SystemMetricsSnapshot noSwap = sample;
    noSwap.swapUsedBytes = 0;
    noSwap.swapTotalBytes = 0;
    EXPECT_EQ(describe(*open(M::memory, noSwap, "memoryBreakdown")).last(), "row:Swap=None");
    auto breakdown = open(M::memory, sample, "memoryGraph,memorySwap");
    // The figures close: 6.1 + 0.7 + 1.9 gives the 8.7 GB used, and 8.7 + 5.3 + 2 gives the total
    // of 16 GB. A change to one part must keep both sums.
    EXPECT_EQ(describe(*breakdown),
              QStringList({"row:Used=8.7 GB of 16 GB", "part:Applications=6.1 GB", "part:Shared & tmpfs=700 MB",
                           "part:Kernel & reserves=1.9 GB", "row:Cache (handed back when needed)=5.3 GB", "row:Free=2 GB"}))
        << "the parts of used under it, then the rest of the total";
    monitor->setLanguage(AppLanguage::vietnamese);
    breakdown->update();
    EXPECT_EQ(describe(*breakdown),
              QStringList({"row:Đã dùng=8,7 GB / 16 GB", "part:Ứng dụng=6,1 GB", "part:Dùng chung & tmpfs=700 MB",
                           "part:Nhân hệ điều hành & dự trữ=1,9 GB", "row:Bộ đệm (trả lại khi cần)=5,3 GB",
                           "row:Còn trống=2 GB"}));
}

TEST_F(MetricPopoverTests, GpuRowsShowOnlyWhatTheDriverReports)
{
    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    auto popover = open(M::cpu, sample, "cpuGraph,cpuCores,cpuSystemInfo,cpuFans");
    // mid(4) steps over User, System, Idle and the divider after them, so only the GPU block is
    // compared.
    EXPECT_EQ(describe(*popover).mid(4), QStringList({"header:GPU", "graph", "row:Model=Intel Iris Xe Graphics, 96 cores",
                                                      "row:Memory in use=1.61 GB"}));
    sample.gpu = GpuStatus(0.5);
    monitor->commitSnapshot(sample);
    popover->update();
    EXPECT_EQ(describe(*popover).mid(4), QStringList({"header:GPU", "graph"})) << "a card that gives its load alone";
    // 0.094 is shown as 9%. The rows need these two further figures; the load alone fills only the
    // graph.
    sample.gpu = GpuStatus(0.5, 0.25, 0.094);
    monitor->setLanguage(AppLanguage::vietnamese);
    monitor->commitSnapshot(sample);
    popover->update();
    EXPECT_EQ(describe(*popover).mid(4), QStringList({"header:GPU", "graph", "row:Kết xuất=25%", "row:Chia ô=9%"}));
}

TEST_F(MetricPopoverTests, GpuAndFanNotesWhenTheMachineHasNone)
{
    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    // The GPU figures are gone but hasGraphicsCard is still true, so the note speaks of a card
    // that does not report rather than of no card.
    sample.gpu.reset();
    // Fans count from 0 in the sample and from 1 on screen. The second fan has index 3 and so is
    // Fan 4, not Fan 2: the number follows the index, not the place in the list.
    sample.fans = {FanStatus(0, 900), FanStatus(3, 1500, std::nullopt, 0)};
    auto popover = open(M::cpu, sample, "cpuGraph,cpuCores,cpuSystemInfo");
    EXPECT_EQ(describe(*popover).mid(4),
              QStringList({"header:GPU", "note:This GPU does not report utilization.", "divider", "header:Fans",
                           "row:Fan 1=900 RPM", "row:Fan 4=1500 RPM"}))
        << "a fan without a maximum has no bar; a maximum of 0 gives no bar and, without a minimum, no range";
    // An empty list in an actual sample means that there are no fans; "Measuring…" is kept for the
    // time before the first sample.
    sample.fans.clear();
    monitor->commitSnapshot(sample);
    popover->update();
    EXPECT_EQ(describe(*popover).last(), "note:No fans found. This computer may be fanless.");

    hasGraphicsCard = false;
    auto noCard = open(M::cpu, sample, "cpuGraph,cpuCores,cpuSystemInfo,cpuFans");
    EXPECT_EQ(describe(*noCard).mid(4), QStringList({"header:GPU", "note:No GPU found on this computer."}));
}

TEST_F(MetricPopoverTests, FooterButtonsAndLanguageSwitch)
{
    auto disk = open(M::disk, PopoverFixtures::laptop());
    ASSERT_TRUE(disk->freeUpButton());
    EXPECT_EQ(disk->freeUpButton()->text(), "Free Up…");
    // Sent straight to the popover, so the test needs neither a shown window nor the keyboard
    // focus.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(disk.get(), &returnKey);
    EXPECT_EQ(opened, 1) << "Return frees up space: it opens the main program";
    disk->quitButton()->click();
    EXPECT_EQ(quit, 1);
    // 707.56 GB used of 994.66 GB is 71.1%; the share is rounded up, which gives 72%.
    EXPECT_EQ(disk->headlineLabel()->text(), "72% used");

    auto battery = open(M::battery, PopoverFixtures::laptop());
    EXPECT_FALSE(battery->freeUpButton());
    QPushButton* openButton = battery->openAppButton();
    monitor->setLanguage(AppLanguage::vietnamese);
    battery->update();
    EXPECT_EQ(battery->openAppButton(), openButton) << "retitled, not rebuilt";
    EXPECT_EQ(openButton->text(), "Mở Korvane");
    EXPECT_EQ(battery->quitButton()->text(), "Thoát Korvane");
    EXPECT_EQ(battery->titleLabel()->text(), "Pin");
    EXPECT_TRUE(describe(*battery).contains("row:Trạng thái=Đang xả"));
}

TEST_F(MetricPopoverTests, HeadlinesOfEveryMetric)
{
    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    sample.battery = BatteryStatus(0.85, true, true);
    // Memory is used over total: 8.7 of 16 GB is 54%. headlineText takes all it needs as
    // arguments, so no popover is opened.
    const std::pair<M, const char*> english[] = {
        {M::cpu, "42%"}, {M::memory, "54%"}, {M::disk, "72% used"}, {M::network, "↓1.5 MB/s ↑20 KB/s"},
        {M::temperature, "63°"}, {M::battery, "85%"},
    };
    for (const auto& [metric, expected] : english)
        EXPECT_EQ(MetricPopoverViewController::headlineText(metric, sample, AppLanguage::english),
                  QString::fromUtf8(expected));
    EXPECT_EQ(MetricPopoverViewController::headlineText(M::disk, sample, AppLanguage::vietnamese), "đã dùng 72%");
    // A drive's sensor alone gives no headline, since it says nothing of the processor; and one
    // missing network direction blanks both rather than showing half a rate.
    sample.temperatures = {{"SSD Composite", 40}};
    sample.networkSentPerSecond.reset();
    EXPECT_EQ(MetricPopoverViewController::headlineText(M::temperature, sample, AppLanguage::english), "–");
    EXPECT_EQ(MetricPopoverViewController::headlineText(M::network, sample, AppLanguage::english), "–");
}

TEST_F(MetricPopoverTests, TheTopProcessListSurvivesRefillsUntilHiddenOrRetranslated)
{
    auto popover = open(M::cpu, PopoverFixtures::laptop());
    TopProcessSectionNSView* list = popover->topProcessesView();
    ASSERT_TRUE(list);
    EXPECT_FALSE(popover->topProcessHost()->isHidden());
    popover->show();
    // Showing the popover starts the polling; the five rows come from a read that ends later, so
    // they have to be waited for.
    ASSERT_TRUE(waitUntil([&] { return list->listStack()->layout()->count() == 5; }, patience));
    const auto firstRow = list->listStack()->findChildren<MetricRowNSView*>().first();
    EXPECT_EQ(firstRow->valueLabel()->text(), "23.4%");
    const int readsBefore = list->readsStarted();
    // Each update refills the sections, but the list must stay the same view, or a refill would
    // throw its rows away and start a new read.
    popover->update();
    popover->update();
    EXPECT_EQ(popover->topProcessesView(), list) << "kept across refills";
    EXPECT_EQ(list->readsStarted(), readsBefore) << "and its polling was not started again";

    monitor->setDetail(D::cpuProcesses, false);
    popover->update();
    EXPECT_FALSE(popover->topProcessesView());
    EXPECT_TRUE(popover->topProcessHost()->isHidden());

    monitor->setDetail(D::cpuProcesses, true);
    monitor->setLanguage(AppLanguage::vietnamese);
    popover->update();
    TopProcessSectionNSView* rebuilt = popover->topProcessesView();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->language(), AppLanguage::vietnamese);
    // No event loop has run since the update, so the first read of the new list cannot have come
    // in and it still says that it is loading.
    EXPECT_EQ(rebuilt->statusLabel()->text(), "Đang tải…");
    monitor->setLanguage(AppLanguage::english);
    popover->update();
    EXPECT_NE(popover->topProcessesView(), rebuilt) << "a language change builds the list anew";

    popover->hide();
    EXPECT_FALSE(popover->topProcessesView()->isPolling()) << "hidden: the reads stop";
    const int reads = calls->reads;
    spinEventLoop(50);
    EXPECT_EQ(calls->reads, reads);

    auto disk = open(M::disk, PopoverFixtures::laptop());
    EXPECT_FALSE(disk->topProcessesView());
    EXPECT_TRUE(disk->topProcessHost()->isHidden());
}

TEST_F(MetricPopoverTests, TopProcessRowsAndAnEmptyRead)
{
    // One decimal throughout, rounded: 0.04 becomes 0.0% and 12.34 becomes 12.3%. A figure above
    // 100% is not cut, since it is a share of one core and a process may keep several busy.
    EXPECT_EQ(TopProcessSectionNSView::valueText({1, "a", 0.04, 0}, TopProcessReader::Order::cpu, AppLanguage::english), "0.0%");
    EXPECT_EQ(TopProcessSectionNSView::valueText({1, "a", 12.34, 0}, TopProcessReader::Order::cpu, AppLanguage::english), "12.3%");
    EXPECT_EQ(TopProcessSectionNSView::valueText({1, "a", 153.4, 0}, TopProcessReader::Order::cpu, AppLanguage::english), "153.4%");
    EXPECT_EQ(TopProcessSectionNSView::valueText({1, "a", 108.3, 0}, TopProcessReader::Order::cpu, AppLanguage::vietnamese), "108,3%");
    // A figure above 100% under a usage of the whole machine says what it is a share of.
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        TopProcessSectionNSView cpu(TopProcessReader::Order::cpu, language,
                                    [](TopProcessReader::Order, int, std::stop_token) { return std::vector<TopProcess>(); });
        const QString note = TopProcessSectionNSView::noteText(TopProcessReader::Order::cpu, language);
        EXPECT_TRUE(note.contains(language == AppLanguage::english ? "one core" : QStringLiteral("một lõi"))) << note.toStdString();
        const auto labels = cpu.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) { return label->text() == note; }));
    }

    TopProcessSectionNSView empty(TopProcessReader::Order::memory, AppLanguage::english,
                                  [](TopProcessReader::Order, int, std::stop_token) { return std::vector<TopProcess>(); });
    // show already starts the polling, so startPolling is the second start, which must change
    // nothing. An empty result is an answer too and turns the status to "Unavailable" without
    // adding rows.
    empty.show();
    EXPECT_TRUE(empty.isPolling());
    empty.startPolling();
    ASSERT_TRUE(waitUntil([&] { return empty.statusLabel()->text() == "Unavailable"; }, patience));
    EXPECT_EQ(empty.readsStarted(), 1) << "starting twice keeps one loop";
    EXPECT_EQ(empty.listStack()->layout()->count(), 0);
}

TEST_F(MetricPopoverTests, DiskNetworkTemperatureAndBatteryPanels)
{
    auto disk = open(M::disk, std::nullopt);
    EXPECT_EQ(describe(*disk).mid(0, 5), QStringList({"bar", "row:Capacity=–", "row:Used=–", "row:Free=–", "divider"}));
    EXPECT_TRUE(describe(*disk).contains("note:Measuring…")) << "no SSD-health read yet";
    auto noActivity = open(M::disk, PopoverFixtures::laptop(), "diskActivity,diskHealth");
    EXPECT_EQ(describe(*noActivity), QStringList({"bar", "row:Capacity=994.66 GB", "row:Used=707.56 GB", "row:Free=287.1 GB"}))
        << "a Linux volume has no purgeable space to show or explain";
    SystemMetricsSnapshot purging = PopoverFixtures::laptop();
    // 12.3 GB of purgeable space adds two entries to the four above: a row of its own and the
    // closing note.
    purging.disk->purgeableBytes = 12'300'000'000;
    auto withPurgeable = open(M::disk, purging, "diskActivity,diskHealth");
    EXPECT_EQ(describe(*withPurgeable).size(), 6) << "bar, four rows and the closing note";

    // ext4 keeps blocks for root: used is what df counts, and the reserved space is named apart.
    SystemMetricsSnapshot reserving;
    reserving.disk = VolumeSpaceSnapshot{268'000'000'000, 42'000'000'000, 0, 166'000'000'000};
    auto withReserved = open(M::disk, reserving, "diskActivity,diskHealth");
    // Used is what neither free nor reserved space accounts for: 268 − 42 − 166 = 60 GB.
    EXPECT_EQ(describe(*withReserved), QStringList({"bar", "row:Capacity=268 GB", "row:Used=60 GB", "row:Free=42 GB",
                                                    "row:Reserved for the system=166 GB"}));
    // The bar leaves the reserved space out of the total as well: 60 / (60 + 42) = 0.588, which
    // the headline shows as 59%.
    EXPECT_NEAR(withReserved->sectionsStack()->findChild<UsageBarNSView*>()->fraction(), 60.0 / 102.0, 1e-9);
    EXPECT_EQ(MetricPopoverViewController::headlineText(M::disk, reserving, AppLanguage::english), "59% used");
    reserving.disk->reserve = VolumeSpaceSnapshot::Reserve::forMetadata;
    EXPECT_EQ(describe(*open(M::disk, reserving, "diskActivity,diskHealth")).last(), "row:Kept for metadata=166 GB")
        << "what btrfs holds back is its metadata's, not the system's";

    auto network = open(M::network, std::nullopt);
    EXPECT_EQ(describe(*network), QStringList({"row:Download=–", "graph", "row:Upload=–", "graph", "row:Interfaces=–"}));
    SystemMetricsSnapshot quiet;
    auto offline = open(M::network, quiet, "networkGraph");
    EXPECT_EQ(describe(*offline), QStringList({"row:Download=–", "row:Upload=–", "row:Interfaces=None"}));
    // Units are decimal: 698,000 bytes are 698 KB, not 682. A rate of 0 is a value and is written
    // out, not replaced by the dash.
    quiet.networkReceivedPerSecond = 698'000;
    quiet.networkSentPerSecond = 0;
    auto busy = open(M::network, quiet, "networkGraph");
    EXPECT_EQ(describe(*busy).mid(0, 2), QStringList({"row:Download=698 KB/s", "row:Upload=0 KB/s"}))
        << "rates are written as the window writes sizes";
    monitor->setLanguage(AppLanguage::vietnamese);
    busy->update();
    EXPECT_EQ(describe(*busy).mid(0, 2), QStringList({"row:Tải xuống=698 KB/s", "row:Tải lên=0 KB/s"}));
    EXPECT_EQ(busy->headlineLabel()->font().pixelSize(), 18);
    quiet.networkReceivedPerSecond = 123'440'000;
    quiet.networkSentPerSecond = 567'800'000;
    auto fast = open(M::network, quiet, "networkGraph");
    const QLabel* headline = fast->headlineLabel();
    EXPECT_LT(headline->font().pixelSize(), 18) << "two fast rates step the headline down";
    // Title and headline share one line, so their widths together must fit the content width less
    // 32 px (14 + 3 × 6).
    EXPECT_LE(fast->titleLabel()->sizeHint().width() + QFontMetrics(headline->font()).horizontalAdvance(headline->text()),
              PopoverStyle::contentWidth - 14 - 3 * 6)
        << "rather than being cut";

    SystemMetricsSnapshot hot;
    // The rows at the top use short names: "GPU edge" becomes GPU and "SSD Composite" becomes SSD.
    // 74.6 is rounded to 75.
    hot.temperatures = {{"CPU", 90}, {"GPU edge", 75}, {"SSD Composite", 74.6}};
    auto temperature = open(M::temperature, hot);
    const QStringList words = describe(*temperature);
    EXPECT_EQ(words.mid(0, 3), QStringList({"row:CPU=90°C", "row:GPU=75°C", "row:SSD=75°C"}));
    const auto swatches = temperature->sectionsStack()->findChildren<QWidget*>("dot");
    ASSERT_GE(swatches.size(), 3);
    auto* sensors = temperature->sectionsStack()->findChild<QScrollArea*>();
    ASSERT_TRUE(sensors);
    // Three sensors take 60 px, 20 each. Eleven would need 220 at that rate, so the 200 below is
    // the cap from which the list scrolls.
    EXPECT_EQ(sensors->height(), 60);
    auto many = open(M::temperature, PopoverFixtures::laptop());
    EXPECT_EQ(many->sectionsStack()->findChild<QScrollArea*>()->height(), 200) << "eleven sensors scroll";
    auto none = open(M::temperature, SystemMetricsSnapshot{});
    EXPECT_EQ(describe(*none), QStringList({"note:No temperature sensors are readable on this computer."}));

    struct Battery {
        BatteryStatus status;
        const char* third;
    };
    // At the adapter without charging, 0.99 counts as full and 0.98 does not. While charging with
    // no estimate the row says that it is calculating; 135 minutes are written as 2h 15m.
    const Battery batteries[] = {
        {BatteryStatus(0.99, false, true), "row:Time remaining=Fully charged"},
        {BatteryStatus(0.98, false, true), "row:Time remaining=On power adapter"},
        {BatteryStatus(0.5, true, true), "row:Time to full=Calculating…"},
        {BatteryStatus(0.5, false, false, 135), "row:Time remaining=2h 15m"},
    };
    for (const Battery& b : batteries) {
        SystemMetricsSnapshot sample;
        sample.battery = b.status;
        auto popover = open(M::battery, sample, "batteryHealth");
        // value gives an empty text for a missing row, so a short panel fails the check instead of
        // ending the program.
        EXPECT_EQ(describe(*popover).value(3), b.third);
    }
    auto noBattery = open(M::battery, SystemMetricsSnapshot{});
    EXPECT_EQ(describe(*noBattery), QStringList({"note:This computer has no internal battery."}));
}

TEST_F(MetricPopoverTests, HealthSectionsColourAndDescribeTheHardware)
{
    struct Ssd {
        SsdHealth health;
        QColor colour;
    };
    // Wear of 79% is green and 80% is already orange. The third drive has only 3% wear but 2 as
    // its second argument, and that turns it red.
    const Ssd drives[] = {
        {PopoverFixtures::ssd(79), PopoverStyle::green},
        {PopoverFixtures::ssd(80), PopoverStyle::orange},
        {PopoverFixtures::ssd(3, 2), PopoverStyle::red},
    };
    for (const Ssd& drive : drives) {
        SystemMetricsSnapshot sample;
        sample.ssdHealth = drive.health;
        auto popover = open(M::disk, sample, "diskActivity");
        // The first bar is the capacity's; the health section comes last, so its bar is the last
        // one found.
        auto* bar = popover->sectionsStack()->findChildren<UsageBarNSView*>().last();
        EXPECT_EQ(bar->fillColor(), drive.colour) << drive.health.percentageUsed();
    }
    SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    auto disk = open(M::disk, sample, "diskActivity");
    const QStringList ssdRows = rowsOf(disk->sectionsStack()->findChild<QWidget*>("healthGroup"));
    EXPECT_EQ(ssdRows.value(1), "Drive=Samsung SSD 980 PRO 1TB (5B2QGXA7)");
    EXPECT_EQ(ssdRows.value(2), "Life remaining=97% (3% used)");
    EXPECT_EQ(ssdRows.value(3), "Available spare=100% (min 10%)");
    EXPECT_TRUE(describe(*disk).contains("header:SSD health"));

    auto battery = open(M::battery, sample);
    const QStringList batteryRows = rowsOf(battery->sectionsStack()->findChild<QWidget*>("healthGroup"));
    EXPECT_TRUE(batteryRows.contains("Power draw=15.0 W")) << batteryRows.join(" | ").toStdString();
    EXPECT_TRUE(batteryRows.contains("Condition=Normal"));
    EXPECT_TRUE(describe(*battery).last().startsWith("note:Maximum capacity estimated"));
    // A charging battery labels its power as charging power instead of draw, and with this source
    // the closing note on the estimate goes away.
    sample.battery = BatteryStatus(0.5, true, true, 40, PopoverFixtures::batteryHealth(BatteryHealthSource::macOS, 900));
    auto charging = open(M::battery, sample);
    EXPECT_TRUE(rowsOf(charging->sectionsStack()->findChild<QWidget*>("healthGroup")).contains("Charging power=10.8 W"));
    EXPECT_FALSE(describe(*charging).last().startsWith("note:"));

    sample.ssdHealth.reset();
    auto unread = open(M::disk, sample, "diskActivity");
    EXPECT_TRUE(describe(*unread).contains("note:Measuring…"));
    monitor->apply(sample, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
    // open does not tell the monitor that the panel is visible, and a health read is kept in mind
    // only while the disk panel counts as open. Hence this call, and a second apply after it,
    // before the note may turn from "Measuring…" to unavailable.
    monitor->setPanelVisible(M::disk, true);
    monitor->apply(sample, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
    unread->update();
    EXPECT_TRUE(describe(*unread).contains("note:NVMe S.M.A.R.T. data unavailable."));

    // A spinning disk is no SSD: the section speaks of the disk.
    diskKind = DiskKind::other;
    auto spinning = open(M::disk, sample, "diskActivity");
    monitor->setPanelVisible(M::disk, true);
    monitor->apply(sample, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
    spinning->update();
    EXPECT_TRUE(describe(*spinning).contains("header:Disk health"));
    EXPECT_TRUE(describe(*spinning).contains("note:S.M.A.R.T. data unavailable."));
    monitor->setLanguage(AppLanguage::vietnamese);
    spinning->update();
    EXPECT_TRUE(describe(*spinning).contains("header:Sức khỏe ổ đĩa"));
}

} // namespace
