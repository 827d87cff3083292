/*
 * Pins the rules by which drive and battery records turn raw figures into a level, a label,
 * reasons and percentages. Most tests walk a table whose rows set just the inputs they are about;
 * the remaining fields keep their defaults, so a changed default can shift rows that never mention
 * it. The battery tests go on to merging, where a second report is laid over an existing record
 * field by field. The snapshot test at the end relies on equality reaching through the drive and
 * battery records nested inside it.
 */
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Hardware/BatteryHealth.h"
#include "NimbraCore/Models/Hardware/HardwareHealthSnapshot.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These sentences are compared word for word with warningReasons(), so rewording a reason in the
// library has to be matched here.
const QString spare = QStringLiteral("Available spare capacity below threshold.");
const QString temperature = QStringLiteral("Temperature exceeded threshold.");
const QString media = QStringLiteral("Media integrity errors detected.");
const QString endurance = QStringLiteral("Drive endurance below 20%.");

} // namespace

// The raw strings must survive a round trip, and text that is not an exact raw value must give an
// empty result rather than a fallback case.
TEST(HardwareHealthEnums, RawValuesAreTheCaseNames)
{
    for (auto l : {HardwareHealthLevel::healthy, HardwareHealthLevel::warning, HardwareHealthLevel::critical})
        EXPECT_EQ(hardwareHealthLevelFromRawValue(rawValue(l)), l);
    EXPECT_EQ(rawValue(HardwareHealthLevel::critical), QStringLiteral("critical"));
    // The levels have an order in which critical ranks above warning, so std::max picks the worse
    // of the two.
    EXPECT_EQ(std::max(HardwareHealthLevel::warning, HardwareHealthLevel::critical), HardwareHealthLevel::critical);

    const QStringList conditions = {"normal", "fair", "serviceRecommended", "permanentFailure", "unknown"};
    // The index pairs each string with the entry at the same place in allCases, so this fixes the
    // order of that list as well as the spelling. Reordering the cases fails here even if every
    // name is unchanged.
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        const auto condition = BatteryConditions::allCases[std::size_t(i)];
        EXPECT_EQ(rawValue(condition), conditions[i]);
        EXPECT_EQ(batteryConditionFromRawValue(conditions[i]), condition);
    }
    // Lookup is case-sensitive: "normal" is a raw value and "Normal" is not.
    EXPECT_FALSE(batteryConditionFromRawValue(QStringLiteral("Normal")));
    EXPECT_FALSE(batteryConditionFromRawValue(QStringLiteral("good")));

    EXPECT_EQ(batteryHealthSourceFromRawValue(QStringLiteral("macOS")), BatteryHealthSource::macOS);
    EXPECT_EQ(rawValue(BatteryHealthSource::ioKit), QStringLiteral("ioKit"));
    EXPECT_FALSE(batteryHealthSourceFromRawValue(QStringLiteral("iokit")));
}

// Spare and threshold are limited to 0 to 100 at construction, but usage has only the lower limit.
// A drive may report more than 100 percent of its rated endurance used, so 250 is kept as it is,
// while -3 becomes 0.
TEST(SsdHealth, ConstructorLimitsSpareAndUsage)
{
    const SsdHealth high({.availableSparePercent = 120, .availableSpareThresholdPercent = 150, .percentageUsed = 250});
    EXPECT_EQ(high.availableSparePercent(), 100);
    EXPECT_EQ(high.availableSpareThresholdPercent(), 100);
    EXPECT_EQ(high.percentageUsed(), 250);
    const SsdHealth low({.availableSparePercent = -5, .availableSpareThresholdPercent = -1, .percentageUsed = -3});
    EXPECT_EQ(low.availableSparePercent(), 0);
    EXPECT_EQ(low.availableSpareThresholdPercent(), 0);
    EXPECT_EQ(low.percentageUsed(), 0);
}

TEST(SsdHealth, LevelLabelReasonsAndLife)
{
    struct Row {
        const char* what;
        SsdHealth::Fields fields;
        HardwareHealthLevel level;
        const char* label;
        QStringList reasons;
        // Expected life in percent; the loop also divides it by 100 to check the fraction, so one
        // figure covers both getters.
        std::int64_t life;
    };
    using L = HardwareHealthLevel;
    // Spare counts as low only when strictly under its threshold: 5 against 10 fails, 10 against
    // 10 passes. Any raised warning bit makes the drive critical, even one without a text: bit 7
    // alone gives "Failing" with no reasons, and 0x22 (bits 1 and 5) lists only the temperature.
    // When bit 0 and the spare comparison agree, the reason appears once. Endurance warns from 80
    // percent used, and remaining life is 100 minus usage, stopping at 0, so 150 used leaves 0 and
    // not -50.
    const Row rows[] = {
        {"fresh", {}, L::healthy, "Verified", {}, 100},
        {"spare below", {.availableSparePercent = 5, .availableSpareThresholdPercent = 10}, L::critical, "Failing", {spare}, 100},
        {"spare below, bit 0",
         {.criticalWarning = 0x01, .availableSparePercent = 5, .availableSpareThresholdPercent = 10},
         L::critical, "Failing", {spare}, 100},
        {"threshold 0", {.availableSparePercent = 5, .availableSpareThresholdPercent = 0}, L::healthy, "Verified", {}, 100},
        {"spare at threshold", {.availableSparePercent = 10, .availableSpareThresholdPercent = 10}, L::healthy, "Verified", {}, 100},
        {"used 79", {.percentageUsed = 79}, L::healthy, "Verified", {}, 21},
        {"used 80", {.percentageUsed = 80}, L::warning, "Warning", {endurance}, 20},
        {"used 150", {.percentageUsed = 150}, L::warning, "Warning", {endurance}, 0},
        {"bits 1 and 5", {.criticalWarning = 0x22}, L::critical, "Failing", {temperature}, 100},
        {"bit 7 only", {.criticalWarning = 0x80}, L::critical, "Failing", {}, 100},
        {"media errors", {.mediaErrors = 1}, L::critical, "Failing", {media}, 100},
        {"spare after the raised bits",
         {.criticalWarning = 0x02, .availableSparePercent = 1, .availableSpareThresholdPercent = 10, .percentageUsed = 95},
         L::critical, "Failing", {temperature, spare, endurance}, 5},
    };
    for (const auto& r : rows) {
        const SsdHealth ssd(r.fields);
        EXPECT_EQ(ssd.level(), r.level) << r.what;
        EXPECT_EQ(ssd.statusLabel(), QString::fromLatin1(r.label)) << r.what;
        // Leaving out the language must mean English, so the two calls have to agree.
        EXPECT_EQ(ssd.statusLabel(AppLanguage::english), ssd.statusLabel()) << r.what;
        EXPECT_EQ(ssd.warningReasons(), r.reasons) << r.what;
        EXPECT_EQ(ssd.lifeRemainingPercent(), r.life) << r.what;
        EXPECT_DOUBLE_EQ(ssd.lifeRemainingFraction(), double(r.life) / 100.0) << r.what;
    }
}

TEST(SsdHealth, EveryTextInBothLanguages)
{
    // 0x1F raises bits 0 to 4, which yield the first five reasons in bit order. The media error
    // count and the 90 percent usage then add theirs, in that order, for seven in all. Both
    // languages must list the same reasons in the same sequence.
    const SsdHealth failing({.criticalWarning = 0x1F, .percentageUsed = 90, .mediaErrors = 3});
    EXPECT_EQ(failing.warningReasons(AppLanguage::english),
              (QStringList{spare, temperature, "NVM subsystem reliability degraded.", "Media placed in read-only mode.",
                           "Volatile memory backup failed.", media, endurance}));
    EXPECT_EQ(failing.warningReasons(AppLanguage::vietnamese),
              (QStringList{QStringLiteral("Dung lượng dự phòng xuống dưới ngưỡng an toàn."),
                           QStringLiteral("Nhiệt độ SSD vượt ngưỡng cho phép."),
                           QStringLiteral("Độ tin cậy hệ thống NVMe bị suy giảm."),
                           QStringLiteral("Ổ đĩa đã chuyển sang chế độ chỉ đọc."),
                           QStringLiteral("Bộ nhớ đệm dự phòng mất nguồn bị lỗi."),
                           QStringLiteral("Phát hiện lỗi toàn vẹn dữ liệu."),
                           QStringLiteral("Độ bền ổ đĩa còn dưới 20%.")}));
    EXPECT_EQ(failing.statusLabel(AppLanguage::vietnamese), QStringLiteral("Sắp hỏng"));
    // Usage of 85 with no warning bit reaches only the warning level, which gives the middle of
    // the three labels.
    EXPECT_EQ(SsdHealth({.percentageUsed = 85}).statusLabel(AppLanguage::vietnamese), QStringLiteral("Cảnh báo"));
    EXPECT_EQ(SsdHealth({}).statusLabel(AppLanguage::vietnamese), QStringLiteral("Tốt"));
}

TEST(BatteryCondition, LabelsAndLevels)
{
    struct Row {
        BatteryCondition condition;
        const char* english;
        const char* vietnamese;
        HardwareHealthLevel level;
    };
    // An unknown condition maps to healthy, so a missing reading does not raise an alarm by
    // itself. A service recommendation is already critical, the same level as a permanent failure.
    const Row rows[] = {
        {BatteryCondition::normal, "Normal", "Bình thường", HardwareHealthLevel::healthy},
        {BatteryCondition::fair, "Fair", "Trung bình", HardwareHealthLevel::warning},
        {BatteryCondition::serviceRecommended, "Service Recommended", "Cần bảo dưỡng", HardwareHealthLevel::critical},
        {BatteryCondition::permanentFailure, "Permanent Failure", "Hỏng pin", HardwareHealthLevel::critical},
        {BatteryCondition::unknown, "Unknown", "Không rõ", HardwareHealthLevel::healthy},
    };
    for (const auto& r : rows) {
        // The labels hold non-ASCII letters in the Vietnamese column, so the row strings are
        // decoded as UTF-8.
        EXPECT_EQ(label(r.condition), QString::fromUtf8(r.english));
        EXPECT_EQ(label(r.condition, AppLanguage::english), QString::fromUtf8(r.english));
        EXPECT_EQ(label(r.condition, AppLanguage::vietnamese), QString::fromUtf8(r.vietnamese));
        EXPECT_EQ(level(r.condition), r.level) << r.english;
    }
}

// Critical causes are weighed before warning ones, so a failure flag wins over a normal condition
// at full capacity.
TEST(BatteryHealth, LevelFirstMatchWins)
{
    using C = BatteryCondition;
    using L = HardwareHealthLevel;
    struct Row {
        const char* what;
        BatteryHealth::Fields fields;
        L level;
    };
    // Capacity below 80 is critical, 80 to 84 is a warning and 85 upwards is healthy. Cycles warn
    // once the count reaches the design figure: 1000 of 1000 warns, 999 does not. A design figure
    // of 0 or none switches the cycle rule off, so even 5000 cycles stay healthy. An empty record
    // is healthy too.
    const Row rows[] = {
        {"unknown, nothing known", {}, L::healthy},
        {"normal at 100", {.condition = C::normal, .maximumCapacityPercent = 100}, L::healthy},
        {"capacity 79", {.condition = C::normal, .maximumCapacityPercent = 79}, L::critical},
        {"capacity 80", {.condition = C::normal, .maximumCapacityPercent = 80}, L::warning},
        {"capacity 84", {.condition = C::normal, .maximumCapacityPercent = 84}, L::warning},
        {"capacity 85", {.condition = C::normal, .maximumCapacityPercent = 85}, L::healthy},
        {"fair", {.condition = C::fair, .maximumCapacityPercent = 100}, L::warning},
        {"service", {.condition = C::serviceRecommended, .maximumCapacityPercent = 100}, L::critical},
        {"failure condition", {.condition = C::permanentFailure}, L::critical},
        {"failure flag", {.condition = C::normal, .maximumCapacityPercent = 100, .permanentFailure = true}, L::critical},
        {"cycles spent", {.condition = C::normal, .cycleCount = 1000, .designCycleCount = 1000}, L::warning},
        {"cycles left", {.condition = C::normal, .cycleCount = 999, .designCycleCount = 1000}, L::healthy},
        {"design cycles 0", {.condition = C::normal, .cycleCount = 1000, .designCycleCount = 0}, L::healthy},
        {"design cycles unknown", {.condition = C::normal, .cycleCount = 5000}, L::healthy},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BatteryHealth(r.fields).level(), r.level) << r.what;
}

TEST(BatteryHealth, DerivedFiguresAndLimits)
{
    EXPECT_EQ(BatteryHealth({.maximumCapacityPercent = 130}).maximumCapacityPercent(), 100);
    EXPECT_EQ(BatteryHealth({.maximumCapacityPercent = -4}).maximumCapacityPercent(), 0);
    // This is an exact comparison, so the getter must produce the very double that the literal
    // 0.87 denotes.
    EXPECT_EQ(BatteryHealth({.maximumCapacityPercent = 87}).maximumCapacityFraction(), 0.87);
    EXPECT_FALSE(BatteryHealth({}).maximumCapacityFraction());
    // The cycle count is passed through without limits, unlike the capacity.
    EXPECT_EQ(BatteryHealth({.cycleCount = -2}).cycleCount(), -2);

    struct Row {
        std::optional<std::int64_t> millivolts, milliamps;
        std::optional<double> watts;
    };
    // Power is millivolts times millamps divided by a million: 12,000 x -1,500 gives -18 W, so the
    // sign follows the current. A current of 0 is a real reading and gives 0.0. A voltage of 0 or
    // below, or either value missing, gives no power at all.
    const Row rows[] = {
        {12'000, -1'500, -18.0}, {12'000, 2'000, 24.0}, {1, 0, 0.0},
        {0, -1'500, std::nullopt}, {-5, 100, std::nullopt}, {12'000, std::nullopt, std::nullopt}, {std::nullopt, 100, std::nullopt},
    };
    for (const auto& r : rows) {
        const BatteryHealth health({.voltageMillivolts = r.millivolts, .amperageMilliamps = r.milliamps});
        // The -1 stands in for a missing value in the failure message only.
        EXPECT_EQ(health.powerWatts(), r.watts) << r.millivolts.value_or(-1) << ' ' << r.milliamps.value_or(-1);
    }
}

// A reported capacity and a known condition replace the record's own, while a reported cycle count
// only fills a gap.
TEST(BatteryHealth, MergingWithThePowerReport)
{
    const BatteryHealth registry({.condition = BatteryCondition::normal,
                                  .maximumCapacityPercent = 92,
                                  .capacitySource = BatteryHealthSource::ioKit,
                                  .designCycleCount = 1000,
                                  .temperatureCelsius = 30.5,
                                  .adapterWatts = 96});
    EXPECT_EQ(registry.merging(std::nullopt), registry);

    const auto reported = registry.merging(SystemProfilerBatteryInfo(87, BatteryCondition::fair, 812));
    // Starting from the record's own fields means design cycles, temperature and adapter watts
    // must come through the merge untouched; only the four fields set below may differ.
    BatteryHealth::Fields expected = registry.fields();
    expected.maximumCapacityPercent = 87;
    expected.capacitySource = BatteryHealthSource::macOS;
    expected.condition = BatteryCondition::fair;
    expected.cycleCount = 812;
    EXPECT_EQ(reported.fields(), expected);

    // Without a reported capacity, the old figure and its source stay together, so 92 is still
    // credited to ioKit. An unknown condition does not overwrite a known one, but the missing
    // cycle count is filled with 5.
    const auto noCapacity = registry.merging(SystemProfilerBatteryInfo(std::nullopt, BatteryCondition::unknown, 5));
    EXPECT_EQ(noCapacity.maximumCapacityPercent(), 92);
    EXPECT_EQ(noCapacity.capacitySource(), BatteryHealthSource::ioKit);
    EXPECT_EQ(noCapacity.condition(), BatteryCondition::normal);
    EXPECT_EQ(noCapacity.cycleCount(), 5);

    // A count that is already present wins: 300 stays although the report says 812. The reported
    // 150 percent still passes through the capacity limit and becomes 100.
    const BatteryHealth counted({.condition = BatteryCondition::normal, .cycleCount = 300});
    EXPECT_EQ(counted.merging(SystemProfilerBatteryInfo(150, BatteryCondition::normal, 812)).cycleCount(), 300);
    EXPECT_EQ(counted.merging(SystemProfilerBatteryInfo(150, BatteryCondition::normal, 812)).maximumCapacityPercent(), 100);

    // Once the failure flag is set, no reported condition can soften it; even a reported normal
    // must come out as a permanent failure.
    const BatteryHealth failed({.condition = BatteryCondition::normal, .permanentFailure = true});
    for (auto condition : BatteryConditions::allCases)
        EXPECT_EQ(failed.merging(SystemProfilerBatteryInfo(90, condition, 1)).condition(), BatteryCondition::permanentFailure);
}

TEST(HardwareHealthSnapshot, EqualWhenEveryFieldIs)
{
    // A fixed instant keeps the comparison independent of when the test runs.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const HardwareHealthSnapshot a{SsdHealth({.model = QStringLiteral("X1")}),
                                   BatteryStatus(0.5, false, true, std::nullopt, BatteryHealth({.cycleCount = 3})), at};
    HardwareHealthSnapshot b = a;
    EXPECT_EQ(a, b);
    b.battery = BatteryStatus(0.5, false, true, std::nullopt, BatteryHealth({.cycleCount = 4}));
    EXPECT_NE(a, b);
    // Resetting to a first makes the timestamp the only difference in the next comparison.
    b = a;
    b.updatedAt = at.addSecs(1);
    EXPECT_NE(a, b);
}
