#include "NimbraAppTests/Views/Health/HealthSnapshots.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HardwareHealthCardModel.h"

#include <gtest/gtest.h>

namespace {

using HealthModel = HardwareHealthCardModel;
using Level = HardwareHealthLevel;
using HealthSnapshots::healthWith;
using HealthSnapshots::ssdWith;
using HealthSnapshots::titles;

} // namespace

TEST(HardwareHealthCardModel, TheStateShownFollowsTheReadingAndTheLoadingFlag)
{
    struct Case {
        HardwareHealthState state;
        HealthModel::Content content;
        bool hasSnapshot;
    };
    const Case cases[] = {
        {HealthSnapshots::loading(), HealthModel::Content::loading, false},
        {{std::nullopt, false}, HealthModel::Content::noData, false},
        {HealthSnapshots::none(), HealthModel::Content::noData, false},
        {{HealthSnapshots::none().snapshot, true}, HealthModel::Content::noData, false},
        {HealthSnapshots::failingSsd(), HealthModel::Content::data, true},
        {{HealthSnapshots::healthy().snapshot, true}, HealthModel::Content::data, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HealthModel::content(c.state), c.content);
        EXPECT_EQ(HealthModel::hasSnapshot(c.state), c.hasSnapshot);
    }
}

TEST(HardwareHealthCardModel, SsdGaugeShowsTheRemainingLifeAndColoursItByTheDrivesState)
{
    struct Case {
        std::function<void(SsdHealth::Fields&)> change;
        QString value;
        double fraction;
        QColor tint;
        Level level;
    };
    const Case cases[] = {
        {[](auto& f) { f.percentageUsed = 0; }, QStringLiteral("100%"), 1.0, ThemeSurface::safe(), Level::healthy},
        {[](auto& f) { f.percentageUsed = 79; }, QStringLiteral("21%"), 0.21, ThemeSurface::safe(), Level::healthy},
        {[](auto& f) { f.percentageUsed = 80; }, QStringLiteral("20%"), 0.2, ThemeSurface::caution(), Level::warning},
        {[](auto& f) { f.percentageUsed = 120; }, QStringLiteral("0%"), 0.0, ThemeSurface::caution(), Level::warning},
        {[](auto& f) { f.percentageUsed = 5, f.criticalWarning = 0x02; }, QStringLiteral("95%"), 0.95, ThemeSurface::destructive(),
         Level::critical},
        {[](auto& f) { f.mediaErrors = 1; }, QStringLiteral("97%"), 0.97, ThemeSurface::destructive(), Level::critical},
        {[](auto& f) { f.availableSpareThresholdPercent = 0, f.availableSparePercent = 0; }, QStringLiteral("97%"), 0.97,
         ThemeSurface::safe(), Level::healthy},
        {[](auto& f) { f.availableSpareThresholdPercent = 10, f.availableSparePercent = 9; }, QStringLiteral("97%"), 0.97,
         ThemeSurface::destructive(), Level::critical},
    };
    for (const auto& c : cases) {
        const SsdHealth ssd = ssdWith(c.change);
        const HealthModel::Gauge gauge = HealthModel::ssdGauge(ssd, AppLanguage::english);
        SCOPED_TRACE(gauge.valueText.toStdString());
        EXPECT_EQ(gauge.valueText, c.value);
        EXPECT_DOUBLE_EQ(gauge.fraction, c.fraction);
        EXPECT_EQ(gauge.tint, c.tint);
        EXPECT_EQ(HealthModel::overallLevel(ssd, std::nullopt), c.level);
    }
}

TEST(HardwareHealthCardModel, SsdGaugeTextsInBothLanguages)
{
    const SsdHealth withTemperature(HealthSnapshots::healthySsdFields());
    const SsdHealth without = ssdWith([](auto& f) { f.temperatureCelsius.reset(); });
    const HealthModel::Gauge english = HealthModel::ssdGauge(withTemperature, AppLanguage::english);
    EXPECT_EQ(english.microLabel, QStringLiteral("SSD LIFE"));
    EXPECT_EQ(english.subtitle, QStringLiteral("38°C · Verified"));
    EXPECT_EQ(HealthModel::ssdGauge(without, AppLanguage::english).subtitle, QStringLiteral("Verified"));
    const HealthModel::Gauge vietnamese = HealthModel::ssdGauge(withTemperature, AppLanguage::vietnamese);
    EXPECT_EQ(vietnamese.microLabel, QStringLiteral("ĐỘ BỀN"));
    EXPECT_EQ(vietnamese.subtitle, QStringLiteral("38°C · Tốt"));
    EXPECT_EQ(HealthModel::ssdGauge(SsdHealth(HealthSnapshots::failingSsdFields()), AppLanguage::vietnamese).subtitle,
              QStringLiteral("71°C · Sắp hỏng"));
}

TEST(HardwareHealthCardModel, BatteryGaugeShowsTheMaximumCapacityElseTheCharge)
{
    struct Case {
        BatteryStatus battery;
        QString value;
        double fraction;
        QString subtitle;
        QColor tint;
    };
    const auto capacity = [](std::int64_t percent) {
        return healthWith([percent](auto& f) { f.maximumCapacityPercent = percent, f.condition = BatteryCondition::normal; });
    };
    const Case cases[] = {
        {BatteryStatus(0.5, false, false, std::nullopt, capacity(87)), QStringLiteral("87%"), 0.87, QStringLiteral("Normal"),
         ThemeSurface::safe()},
        {BatteryStatus(0.5, false, false, std::nullopt, capacity(100)), QStringLiteral("100%"), 1.0, QStringLiteral("Normal"),
         ThemeSurface::safe()},
        {BatteryStatus(0.5, false, false, std::nullopt, capacity(84)), QStringLiteral("84%"), 0.84, QStringLiteral("Normal"),
         ThemeSurface::caution()},
        {BatteryStatus(0.5, false, false, std::nullopt, capacity(79)), QStringLiteral("79%"), 0.79, QStringLiteral("Normal"),
         ThemeSurface::destructive()},
        {BatteryStatus(0.125, false, false, std::nullopt, healthWith([](auto& f) { f.condition = BatteryCondition::fair, f.cycleCount = 1204; })),
         QStringLiteral("13%"), 0.125, QStringLiteral("1204 cycles · Fair"), ThemeSurface::caution()},
        {BatteryStatus(0.125, true, true), QStringLiteral("13%"), 0.125, QStringLiteral("Charging"), ThemeSurface::safe()},
        {BatteryStatus(0.124, false, false), QStringLiteral("12%"), 0.124, QStringLiteral("On battery"), ThemeSurface::safe()},
        {BatteryStatus(1.0, false, true), QStringLiteral("100%"), 1.0, QStringLiteral("Plugged in"), ThemeSurface::safe()},
    };
    for (const auto& c : cases) {
        const HealthModel::Gauge gauge = HealthModel::batteryGauge(c.battery, AppLanguage::english);
        SCOPED_TRACE(c.subtitle.toStdString());
        EXPECT_EQ(gauge.valueText, c.value);
        EXPECT_DOUBLE_EQ(gauge.fraction, c.fraction);
        EXPECT_EQ(gauge.subtitle, c.subtitle);
        EXPECT_EQ(gauge.tint, c.tint);
        EXPECT_EQ(gauge.microLabel, QStringLiteral("BATTERY"));
    }
    const BatteryStatus worn = *HealthSnapshots::wornBattery().snapshot->battery;
    const HealthModel::Gauge vietnamese = HealthModel::batteryGauge(worn, AppLanguage::vietnamese);
    EXPECT_EQ(vietnamese.microLabel, QStringLiteral("PIN"));
    EXPECT_EQ(vietnamese.subtitle, QStringLiteral("1104 chu kỳ · Cần bảo dưỡng"));
    EXPECT_EQ(HealthModel::batteryGauge(BatteryStatus(0.5, true, true), AppLanguage::vietnamese).subtitle, QStringLiteral("Đang sạc"));
}

TEST(HardwareHealthCardModel, TheVerdictIsTheWorstOfWhatTheDevicesReport)
{
    const SsdHealth worn = ssdWith([](auto& f) { f.percentageUsed = 85; });
    const BatteryStatus bare(0.6, false, false);
    const BatteryStatus failing(0.6, false, false, std::nullopt,
                                healthWith([](auto& f) { f.condition = BatteryCondition::permanentFailure; }));
    EXPECT_EQ(HealthModel::overallLevel(std::nullopt, std::nullopt), Level::healthy);
    EXPECT_EQ(HealthModel::overallLevel(std::nullopt, bare), Level::healthy) << "a battery without health has no say";
    EXPECT_EQ(HealthModel::overallLevel(worn, bare), Level::warning);
    EXPECT_EQ(HealthModel::overallLevel(worn, failing), Level::critical);

    const std::pair<Level, std::pair<const char*, const char*>> pills[] = {
        {Level::healthy, {"Optimal", "Tốt"}}, {Level::warning, {"Warning", "Lưu ý"}}, {Level::critical, {"Critical", "Nghiêm trọng"}}};
    for (const auto& [level, texts] : pills) {
        EXPECT_EQ(HealthModel::pill(level, AppLanguage::english).text, QString::fromUtf8(texts.first));
        EXPECT_EQ(HealthModel::pill(level, AppLanguage::vietnamese).text, QString::fromUtf8(texts.second));
    }
    EXPECT_EQ(HealthModel::pill(Level::critical, AppLanguage::english),
              (HealthModel::Pill{QStringLiteral("Critical"), ThemeSurface::destructiveText(), ThemeSurface::destructiveSoft(),
                           ThemeSurface::destructiveBorder()}));
}

TEST(HardwareHealthCardModel, QuickFiguresTakeThreeSsdFiguresAndOneBatteryFigure)
{
    ScopedLocale locale;
    const HardwareHealthSnapshot healthy = *HealthSnapshots::healthy().snapshot;
    const auto items = HealthModel::quickItems(healthy.ssd, healthy.battery, AppLanguage::english);
    EXPECT_EQ(items, (std::vector<HardwareMetricItem>{
                         {QStringLiteral("Data written"), QStringLiteral("48.2 TB"), ThemeSurface::primaryText()},
                         {QStringLiteral("Power-on"), QStringLiteral("1,234 h"), ThemeSurface::primaryText()},
                         {QStringLiteral("Available spare"), QStringLiteral("100%"), ThemeSurface::primaryText()},
                         {QStringLiteral("Battery capacity"), QStringLiteral("4,382 / 4,763 mAh"), ThemeSurface::primaryText()},
                     }));
    EXPECT_EQ(titles(HealthModel::quickItems(healthy.ssd, healthy.battery, AppLanguage::vietnamese)),
              (std::vector<QString>{QStringLiteral("Đã ghi"), QStringLiteral("Giờ chạy"), QStringLiteral("Dự phòng"),
                                    QStringLiteral("Dung lượng pin")}));
    EXPECT_EQ(HealthModel::quickItems(healthy.ssd, std::nullopt, AppLanguage::vietnamese).at(1).value, QStringLiteral("1.234 giờ"));
    EXPECT_EQ(HealthModel::quickItems(healthy.ssd, std::nullopt, AppLanguage::english).size(), 3u) << "a desktop";
    EXPECT_TRUE(HealthModel::quickItems(std::nullopt, BatteryStatus(0.4, false, false), AppLanguage::english).empty());

    // Without both capacities the battery's power stands in; without a usable voltage, nothing.
    struct Power {
        std::optional<std::int64_t> millivolts;
        std::optional<std::int64_t> milliamps;
        std::optional<HardwareMetricItem> item;
    };
    const Power powers[] = {
        {12000, -1500, HardwareMetricItem{QStringLiteral("Power draw"), QStringLiteral("18.0 W"), ThemeSurface::primaryText()}},
        {12000, 0, HardwareMetricItem{QStringLiteral("Charging power"), QStringLiteral("0.0 W"), ThemeSurface::primaryText()}},
        {0, 1500, std::nullopt},
        {-5, 1500, std::nullopt},
        {12000, std::nullopt, std::nullopt},
    };
    for (const auto& p : powers) {
        const BatteryStatus battery(0.4, false, false, std::nullopt, healthWith([&](auto& f) {
                                        f.voltageMillivolts = p.millivolts, f.amperageMilliamps = p.milliamps, f.maxCapacityMah = 4000;
                                    }));
        const auto quick = HealthModel::quickItems(std::nullopt, battery, AppLanguage::english);
        EXPECT_EQ(quick.empty() ? std::nullopt : std::optional(quick.front()), p.item);
    }
}
