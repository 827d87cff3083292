/*
 * Checks the vocabulary that the settings and the popover share: metrics, detail sections, their
 * stored lists and titles, and the history series. Sets are encoded as comma-separated names in a
 * fixed case order, so equal sets give equal text, and decoding drops names it does not know. The
 * two kinds of list differ when nothing is stored: metrics fall back to defaults, hidden sections
 * to none.
 */
#include "NimbraStatusKit/Monitor/DetailSection.h"
#include "TestSupport/QtPrinters.h"
#include "NimbraStatusKit/Monitor/MetricHistory.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;
using D = DetailSection;

TEST(MenuBarVocabularyTests, MetricListsAreWrittenInCaseOrderAndReadBackExactly)
{
    // The set is given with battery first and still written with cpu first, so the order of
    // insertion never reaches the file.
    EXPECT_EQ(StatusMetrics::encode({M::battery, M::cpu}), "cpu,battery");
    EXPECT_EQ(StatusMetrics::encode({}), "");
    EXPECT_EQ(StatusMetrics::encode(StatusMetrics::defaultMenuBar), "cpu,memory,disk");

    const std::pair<std::optional<QString>, StatusMetricSet> reads[] = {
        {std::nullopt, {M::cpu, M::memory, M::disk}}, // never stored: the defaults
        {QString(""), {}},                            // stored empty: nothing
        {QString("network,,cpu,"), {M::cpu, M::network}},
        {QString("CPU,gpu"), {}},                     // exact names only
        {QString(" cpu,disk,disk"), {M::disk}},       // pieces are not trimmed; repeats collapse
    };
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(StatusMetrics::decode(text), expected) << text.value_or("<absent>").toStdString();

    // Every set of metrics survives the round trip.
    for (unsigned bits = 0; bits < 64; ++bits) {
        // Bit i of the counter stands for the metric with index i. Six metrics give 2^6 = 64
        // combinations, from the empty set to the full one. A seventh metric would need a higher
        // bound in the loop.
        StatusMetricSet set;
        for (M metric : StatusMetrics::allCases)
            if (bits & (1u << StatusMetrics::index(metric)))
                set.insert(metric);
        EXPECT_EQ(StatusMetrics::decode(StatusMetrics::encode(set)), set) << bits;
    }
}

TEST(MenuBarVocabularyTests, HiddenSectionListsTreatAbsentAsEmpty)
{
    EXPECT_TRUE(DetailSections::decode(std::nullopt).empty());
    EXPECT_TRUE(DetailSections::decode(QString()).empty());
    // An unknown name is skipped without losing the known one beside it.
    EXPECT_EQ(DetailSections::decode(QString("diskHealth,fanSpeed")), DetailSectionSet{D::diskHealth});
    const DetailSectionSet some{D::batteryHealth, D::cpuGraph, D::memorySwap, D::temperatureSensors};
    EXPECT_EQ(DetailSections::encode(some), "cpuGraph,memorySwap,temperatureSensors,batteryHealth");
    EXPECT_EQ(DetailSections::decode(DetailSections::encode(some)), some);
    DetailSectionSet all(DetailSections::allCases.begin(), DetailSections::allCases.end());
    EXPECT_EQ(DetailSections::decode(DetailSections::encode(all)), all);
}

TEST(MenuBarVocabularyTests, TitlesAndOwnership)
{
    const DiskKind spinning = DiskKind::other;
    EXPECT_EQ(title(M::memory, AppLanguage::vietnamese, spinning), "RAM");
    EXPECT_EQ(title(M::disk, AppLanguage::english, DiskKind::solidState), "SSD");
    EXPECT_EQ(title(M::disk, AppLanguage::vietnamese, DiskKind::solidState), "SSD");
    EXPECT_EQ(title(M::disk, AppLanguage::english, spinning), "Disk");
    EXPECT_EQ(shortTabTitle(M::disk, AppLanguage::vietnamese, spinning), "Ổ đĩa");
    EXPECT_EQ(shortTabTitle(M::temperature, AppLanguage::english, spinning), "Temp");
    EXPECT_EQ(shortTabTitle(M::temperature, AppLanguage::vietnamese, spinning), "Nhiệt");
    EXPECT_EQ(shortTabTitle(M::network, AppLanguage::vietnamese, spinning), "Mạng");
    // Titles may repeat between sections, so a title cannot serve as a key for a section.
    EXPECT_EQ(title(D::networkGraph, AppLanguage::english, spinning), title(D::cpuGraph, AppLanguage::english, spinning));
    EXPECT_EQ(title(D::diskHealth, AppLanguage::english, DiskKind::solidState), "SSD health (S.M.A.R.T.)");
    EXPECT_EQ(title(D::diskHealth, AppLanguage::english, spinning), "Disk health (S.M.A.R.T.)");
    EXPECT_EQ(title(D::diskHealth, AppLanguage::vietnamese, spinning), "Sức khỏe ổ đĩa (S.M.A.R.T.)");
    // The disk kind changes the title of the health section but not that of the activity section.
    EXPECT_EQ(title(D::diskActivity, AppLanguage::english, spinning), title(D::diskActivity, AppLanguage::english, DiskKind::solidState));
    EXPECT_EQ(metric(D::batteryHealth), M::battery);
    EXPECT_EQ(metric(D::temperatureSensors), M::temperature);
    EXPECT_EQ(metric(D::diskActivity), M::disk);
    // Indexes run from 0 to 5. One past the end and -1 both give an empty result, so a caller has
    // to check it before use.
    EXPECT_EQ(StatusMetrics::at(5), M::battery);
    EXPECT_FALSE(StatusMetrics::at(6));
    EXPECT_FALSE(StatusMetrics::at(-1));
}

TEST(MenuBarVocabularyTests, HistoryKeepsTheSixtyNewestValuesPerSeries)
{
    // The loop fills the cpu series with 0, 1, 2 and so on up to its capacity. The next append
    // pushes out the oldest value, 0, which leaves 1 in front and 100 at the end.
    MetricHistory history;
    for (int i = 0; i < MetricHistory::capacity; ++i)
        history.append({.cpu = double(i), .upload = 7.0});
    // Fields left out of an append add no point to their series, not even a zero. Upload keeps the
    // values it had, and gpu, never given, stays empty.
    history.append({.cpu = 100.0});
    ASSERT_EQ(history.cpu.size(), MetricHistory::capacity);
    EXPECT_EQ(history.cpu.first(), 1.0);
    EXPECT_EQ(history.cpu.last(), 100.0);
    EXPECT_EQ(history.upload.size(), MetricHistory::capacity);
    EXPECT_TRUE(history.gpu.isEmpty());
}

} // namespace
