/*
 * Pins the exact text of the menu bar labels, tooltips and spoken descriptions. The first tests
 * cover the number helpers for bytes, decimals, percents and durations. The later ones feed whole
 * snapshots through value and pass its kind of label on to spoken and tooltip. Two rules run
 * through them: the interface language decides the decimal sign, and a metric with missing figures
 * gives no label instead of a made-up zero.
 */
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "TestSupport/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace MenuBarLabelFormatter;
const AppLanguage en = AppLanguage::english;
const AppLanguage vi = AppLanguage::vietnamese;

TEST(MenuBarLabelFormatterTests, CompactBytesStepsByThousandsWithOneDecimalBelowTen)
{
    // The unit is chosen before rounding: 9960 is 9.96 K, below ten, so it keeps its decimal and
    // shows 10.0K, and 999600 shows 1000K instead of moving up to 1.0M. T is the last unit, so
    // larger values just grow to 5000T. Negative counts are shown as 0B.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0B"},           {999, "999B"},          {1000, "1.0K"},        {1540, "1.5K"},
        {9949, "9.9K"},      {9960, "10.0K"},        {12345, "12K"},        {999400, "999K"},
        {999600, "1000K"},   {1500000, "1.5M"},      {2000000000, "2.0G"},  {123456789012, "123G"},
        {5000000000000000, "5000T"}, {-5, "0B"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(compactBytes(bytes, en), expected) << bytes;
        EXPECT_EQ(compactBytes(bytes, vi), QString::fromLatin1(expected).replace(u'.', u',')) << bytes;
    }
}

// Whatever the process locale, decimals follow the interface language, as the main window's do.
TEST(MenuBarLabelFormatterTests, DecimalsAreWrittenInTheInterfaceLanguage)
{
    // Takes a copy of the current default locale. setDefault acts on the whole process, so the
    // copy is put back at the end or later tests would run under another locale.
    const QLocale saved;
    for (const QLocale& process : {QLocale(QLocale::Vietnamese, QLocale::Vietnam), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(process);
        // 108.25 has an exact binary form, so this is a true tie and it must round up to 108.3.
        EXPECT_EQ(decimal(108.25, 1, en), "108.3");
        EXPECT_EQ(decimal(108.25, 1, vi), "108,3");
        EXPECT_EQ(decimal(1234.5, 2, en), "1234.50") << "no digit grouping";
        EXPECT_EQ(decimal(1234.5, 2, vi), "1234,50");
        EXPECT_EQ(compactBytes(3'800'000, vi), "3,8M");
    }
    QLocale::setDefault(saved);
}

TEST(MenuBarLabelFormatterTests, PercentsAndDurations)
{
    // The fraction is held between 0 and 1 and NaN counts as 0. Then it is rounded to the nearest
    // percent with ties going up, so 0.005 gives 1% and 0.004 gives 0%.
    const std::pair<double, const char*> percents[] = {
        {0.42, "42%"}, {1.3, "100%"}, {-0.2, "0%"}, {std::nan(""), "0%"}, {0.006, "1%"}, {0.004, "0%"}, {0.005, "1%"},
    };
    for (const auto& [fraction, expected] : percents)
        EXPECT_EQ(percent(fraction), expected) << fraction;
    EXPECT_EQ(celsius(61.4), "61°");
    // Ties go away from zero: -2.5 becomes -3, not -2.
    EXPECT_EQ(celsius(-2.5), "-3°");

    struct Duration {
        std::int64_t minutes;
        const char* english;
        const char* vietnamese;
    };
    // At most the two largest units are shown. 1500 minutes are one day and 60 minutes, so 1d 1h,
    // and from one day on the minutes are dropped. A negative value keeps its sign.
    const Duration durations[] = {
        {0, "0m", "0ph"},       {45, "45m", "45ph"},     {60, "1h 0m", "1h 0ph"}, {125, "2h 5m", "2h 5ph"},
        {180, "3h 0m", "3h 0ph"}, {1440, "1d 0h", "1ng 0h"}, {1500, "1d 1h", "1ng 1h"}, {-5, "-5m", "-5ph"},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(duration(d.minutes, en), QString::fromUtf8(d.english));
        EXPECT_EQ(duration(d.minutes, vi), QString::fromUtf8(d.vietnamese));
    }
    // Takes seconds and cuts off the incomplete minute: 7500.9 s is 125 full minutes, so 2h 5m.
    EXPECT_EQ(uptime(7500.9, en), "2h 5m");
}

// df prints the share in use rounded up (ceil of used × 100 / (used + available)); the tray and the
// popover give the figure df gives, where rounding to the nearest would show one less.
TEST(MenuBarLabelFormatterTests, TheDiskShareIsRoundedUpAsDfDoes)
{
    struct Disk {
        VolumeSpaceSnapshot volume;
        const char* shown;
    };
    // With three figures, the second is taken from the first: 1000 - 638 leaves 362, or 36.2 %,
    // shown as 37%. In the long row the fourth figure gives the used bytes, 270553174016 -
    // 167807893504 = 102745280512 being used plus available. Taking the available bytes from the
    // total instead would show 72%. In the last row, used × 100 does not fit in 64 bits.
    const Disk disks[] = {
        {{1000, 638, 0}, "37%"},  // 36.2 % in use
        {{1000, 630, 0}, "37%"},  // exactly 37 %
        {{1000, 996, 0}, "1%"},   // 0.4 %
        {{1000, 1000, 0}, "0%"},  {{1000, 9, 0}, "100%"}, // 99.1 %
        // Taken from df -B1 of a machine whose ext4 volume keeps most blocks for root: Used
        // 26952818688, Available 75792461824, Use% 27% (26.2 %).
        {{270'553'174'016, 75'792'461'824, 0, 167'807'893'504}, "27%"},
        {{std::numeric_limits<std::int64_t>::max(), 1, 0}, "100%"},
    };
    for (const Disk& disk : disks) {
        SystemMetricsSnapshot snapshot;
        snapshot.disk = disk.volume;
        EXPECT_EQ(value(StatusMetric::disk, snapshot, en), disk.shown) << disk.volume.totalBytes << " " << disk.volume.freeBytes;
    }
    SystemMetricsSnapshot empty;
    // A total of zero has no share to compute, so there is no label.
    empty.disk = VolumeSpaceSnapshot{0, 0, 0};
    EXPECT_FALSE(value(StatusMetric::disk, empty, en));
}

SystemMetricsSnapshot fullSnapshot()
{
    SystemMetricsSnapshot s;
    // The figures are picked so that each label can be checked by hand: 0.31 + 0.11 gives 42%, and
    // 6 of 8 billion bytes give 75%. The disk's third figure, 50, must not count as free, since
    // 1000 - 290 gives 71% while 1000 - 340 would give 66%.
    s.cpu = CpuBreakdown{0.31, 0.11};
    s.memory = MemoryBreakdown{6'000'000'000, 4'000'000'000, 1'000'000'000, 1'000'000'000, 1'500'000'000, 500'000'000};
    s.memoryTotalBytes = 8'000'000'000;
    s.disk = VolumeSpaceSnapshot{1000, 290, 50};
    s.networkReceivedPerSecond = 1540000;
    s.networkSentPerSecond = 20000;
    s.temperatures = {{"CPU Package", 61.4}, {"nvme Composite", 40}};
    s.battery = BatteryStatus(0.85, true, true);
    return s;
}

TEST(MenuBarLabelFormatterTests, LabelsOfEveryMetricAndTheirAbsence)
{
    const SystemMetricsSnapshot full = fullSnapshot();
    EXPECT_EQ(value(StatusMetric::cpu, full, en), "42%");
    EXPECT_EQ(value(StatusMetric::memory, full, en), "75%") << "MemTotal − MemAvailable of the total";
    EXPECT_EQ(value(StatusMetric::disk, full, en), "71%");
    EXPECT_EQ(value(StatusMetric::network, full, en), "↓1.5M ↑20K");
    EXPECT_EQ(value(StatusMetric::network, full, vi), "↓1,5M ↑20K");
    EXPECT_EQ(value(StatusMetric::temperature, full, en), "61°");
    EXPECT_EQ(value(StatusMetric::battery, full, en), "⚡85%");

    // Figures out of range are clamped: 0.8 + 0.5 shows as 100%, and more free space than the
    // total shows as 0%. Rates of zero are still a reading and get a label, unlike missing ones.
    // With the second battery argument false, the bolt goes.
    SystemMetricsSnapshot odd = full;
    odd.cpu = CpuBreakdown{0.8, 0.5};
    odd.disk = VolumeSpaceSnapshot{1000, 1200, 0};
    odd.networkReceivedPerSecond = 0;
    odd.networkSentPerSecond = 0;
    odd.battery = BatteryStatus(0.85, false, true);
    EXPECT_EQ(value(StatusMetric::cpu, odd, en), "100%");
    EXPECT_EQ(value(StatusMetric::disk, odd, en), "0%");
    EXPECT_EQ(value(StatusMetric::network, odd, en), "↓0B ↑0B");
    EXPECT_EQ(value(StatusMetric::battery, odd, en), "85%");

    // Three metrics are half filled on purpose: a memory total without a breakdown, a download
    // rate without an upload rate, and a sensor that is not the CPU's. None of them is enough for
    // a label.
    SystemMetricsSnapshot empty;
    empty.memoryTotalBytes = 8'000'000'000;
    empty.networkReceivedPerSecond = 10;
    empty.temperatures = {{"nvme Composite", 40}};
    for (StatusMetric metric : StatusMetrics::allCases) {
        EXPECT_FALSE(value(metric, empty, en)) << rawValue(metric).toStdString();
        EXPECT_FALSE(value(metric, std::nullopt, en));
        EXPECT_EQ(spoken(metric, std::nullopt, vi, DiskKind::other), title(metric, vi, DiskKind::other));
    }
}

TEST(MenuBarLabelFormatterTests, SpokenLabelsInBothLanguages)
{
    struct Case {
        StatusMetric metric;
        const char* label;
        const char* english;
        const char* vietnamese;
    };
    // spoken turns the symbols of a finished label into words and leaves its digits alone. The
    // Vietnamese network text therefore keeps the point of the 1.5M it was given.
    const Case cases[] = {
        {StatusMetric::cpu, "42%", "CPU 42%", "CPU 42%"},
        {StatusMetric::memory, "63%", "Memory 63%", "RAM 63%"},
        {StatusMetric::disk, "71%", "Disk 71% used", "Ổ đĩa đã dùng 71%"},
        {StatusMetric::network, "↓1.5M ↑20K", "Network download 1.5M upload 20K", "Mạng tải xuống 1.5M tải lên 20K"},
        {StatusMetric::temperature, "61°", "CPU temperature 61 degrees", "Nhiệt độ CPU 61 độ"},
        {StatusMetric::battery, "⚡85%", "Battery charging 85%", "Pin đang sạc 85%"},
    };
    for (const Case& c : cases) {
        const QString label = QString::fromUtf8(c.label);
        EXPECT_EQ(spoken(c.metric, label, en, DiskKind::other), QString::fromUtf8(c.english));
        EXPECT_EQ(spoken(c.metric, label, vi, DiskKind::other), QString::fromUtf8(c.vietnamese));
    }
    EXPECT_EQ(spoken(StatusMetric::disk, QStringLiteral("71%"), en, DiskKind::solidState), "SSD 71% used");
    EXPECT_EQ(widestValue(StatusMetric::network), "↓999M ↑999M");

    // Outside the icon, rates are written as the window writes sizes.
    EXPECT_EQ(rate(698'000, en), "698 KB/s");
    EXPECT_EQ(rate(0, en), "0 KB/s");
    EXPECT_EQ(rate(-4, en), "0 KB/s");
    EXPECT_EQ(rate(1'540'000, vi), "1,5 MB/s");
    // The tooltip takes its rates from the snapshot and not from the short label: the label says
    // 1,5M, the tooltip 1,5 MB/s. With one of the two rates missing, no text is made at all.
    SystemMetricsSnapshot moving;
    moving.networkReceivedPerSecond = 1'540'000;
    moving.networkSentPerSecond = 512;
    EXPECT_EQ(networkRates(moving, en), "↓1.5 MB/s ↑512 bytes/s");
    EXPECT_EQ(tooltip(StatusMetric::network, value(StatusMetric::network, moving, vi), moving, vi, DiskKind::other),
              "Mạng tải xuống 1,5 MB/s tải lên 512 byte/s");
    moving.networkSentPerSecond.reset();
    EXPECT_FALSE(networkRates(moving, en));
    EXPECT_EQ(widestValue(StatusMetric::battery), "⚡100%");
}

} // namespace
