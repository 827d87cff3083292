#include "NimbraAppTests/Views/Health/HealthSnapshots.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Details = HardwareHealthDetailsModel;
using HealthSnapshots::ssdWith;
using HealthSnapshots::titles;

const HardwareMetricItem* itemTitled(const std::vector<HardwareMetricItem>& items, const QString& title)
{
    for (const auto& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

} // namespace

TEST(HardwareHealthDetailsModel, SsdFiguresInTheirOrderWithTheTemperatureLast)
{
    ScopedLocale locale;
    const auto items = Details::ssdItems(SsdHealth(HealthSnapshots::healthySsdFields()), AppLanguage::english);
    EXPECT_EQ(items, (std::vector<HardwareMetricItem>{
                         {QStringLiteral("Available spare"), QStringLiteral("100% (min 10%)"), ThemeSurface::primaryText()},
                         {QStringLiteral("Data written"), QStringLiteral("48.2 TB"), ThemeSurface::primaryText()},
                         {QStringLiteral("Data read"), QStringLiteral("61.4 TB"), ThemeSurface::primaryText()},
                         {QStringLiteral("Power-on hours"), QStringLiteral("1,234 h"), ThemeSurface::primaryText()},
                         {QStringLiteral("Power cycles"), QStringLiteral("812"), ThemeSurface::primaryText()},
                         {QStringLiteral("Unsafe shutdowns"), QStringLiteral("37"), ThemeSurface::primaryText()},
                         {QStringLiteral("Media errors"), QStringLiteral("0"), ThemeSurface::primaryText()},
                         {QStringLiteral("Temperature"), QStringLiteral("38°C"), ThemeSurface::primaryText()},
                     }));
    const auto vietnamese = Details::ssdItems(SsdHealth(HealthSnapshots::healthySsdFields()), AppLanguage::vietnamese);
    EXPECT_EQ(vietnamese.front().value, QStringLiteral("100% (tối thiểu 10%)"));
    EXPECT_EQ(vietnamese.at(3).value, QStringLiteral("1.234 giờ"));

    const auto cool = Details::ssdItems(ssdWith([](auto& f) { f.temperatureCelsius.reset(); }), AppLanguage::english);
    EXPECT_EQ(cool.size(), 7u);
    EXPECT_EQ(cool.back().title, QStringLiteral("Media errors"));

    const auto failing = Details::ssdItems(ssdWith([](auto& f) {
                                               f.mediaErrors = 3;
                                               f.bytesWritten = std::numeric_limits<std::uint64_t>::max();
                                           }),
                                           AppLanguage::english);
    EXPECT_EQ(itemTitled(failing, QStringLiteral("Media errors"))->valueColor, ThemeSurface::destructiveText());
    const QString written = itemTitled(failing, QStringLiteral("Data written"))->value;
    EXPECT_FALSE(written.startsWith(QLatin1Char('-'))) << "a counter beyond the signed range is capped, not wrapped: "
                                                       << written.toStdString();
    EXPECT_TRUE(written.endsWith(QStringLiteral("EB"))) << written.toStdString();
}

TEST(HardwareHealthDetailsModel, SsdColumnNamesTheDriveAndColoursItByItsState)
{
    struct Subtitle {
        std::optional<QString> model;
        std::optional<QString> firmware;
        QString subtitle;
    };
    const Subtitle subtitles[] = {
        {QStringLiteral("X"), std::nullopt, QStringLiteral("X")},
        {std::nullopt, QStringLiteral("1.0"), QStringLiteral("FW 1.0")},
        {QStringLiteral("X"), QStringLiteral("1.0"), QStringLiteral("X · FW 1.0")},
        {std::nullopt, std::nullopt, QStringLiteral("NVMe S.M.A.R.T.")},
    };
    for (const auto& s : subtitles) {
        const SsdHealth ssd = ssdWith([&](auto& f) { f.model = s.model, f.firmwareRevision = s.firmware; });
        EXPECT_EQ(Details::ssdColumn(ssd, AppLanguage::english).header.subtitle, s.subtitle);
    }

    struct State {
        std::function<void(SsdHealth::Fields&)> change;
        QString badge;
        Details::Tints tints;
        QString percent;
        double fraction;
    };
    const State states[] = {
        {[](auto& f) { f.percentageUsed = 0; }, QStringLiteral("Verified"), {ThemeSurface::safe(), ThemeSurface::safeText()},
         QStringLiteral("100%"), 1.0},
        {[](auto& f) { f.percentageUsed = 80; }, QStringLiteral("Warning"), {ThemeSurface::caution(), ThemeSurface::cautionText()},
         QStringLiteral("20%"), 0.2},
        {[](auto& f) { f.percentageUsed = 100; }, QStringLiteral("Warning"), {ThemeSurface::caution(), ThemeSurface::cautionText()},
         QStringLiteral("0%"), 0.0},
        {[](auto& f) { f.percentageUsed = 0, f.availableSparePercent = 5, f.availableSpareThresholdPercent = 10; }, QStringLiteral("Failing"),
         {ThemeSurface::destructive(), ThemeSurface::destructiveText()}, QStringLiteral("100%"), 1.0},
        {[](auto& f) { f.availableSparePercent = 5, f.availableSpareThresholdPercent = 0; }, QStringLiteral("Verified"),
         {ThemeSurface::safe(), ThemeSurface::safeText()}, QStringLiteral("97%"), 0.97},
    };
    for (const auto& s : states) {
        const Details::SsdColumn column = Details::ssdColumn(ssdWith(s.change), AppLanguage::english);
        SCOPED_TRACE(s.badge.toStdString() + " " + s.percent.toStdString());
        EXPECT_EQ(column.header.badge, s.badge);
        EXPECT_EQ(column.header.tints, s.tints);
        EXPECT_EQ(column.endurance.percentText, s.percent);
        EXPECT_DOUBLE_EQ(column.endurance.fraction, s.fraction);
    }
    const SsdHealth healthy(HealthSnapshots::healthySsdFields());
    EXPECT_EQ(Details::ssdColumn(healthy, AppLanguage::english).endurance.caption, QStringLiteral("life remaining · 3% used"));
    EXPECT_EQ(Details::ssdColumn(healthy, AppLanguage::vietnamese).endurance.caption, QStringLiteral("tuổi thọ còn lại · đã dùng 3%"));
    EXPECT_EQ(Details::ssdColumn(healthy, AppLanguage::vietnamese).header.title, QStringLiteral("Sức khỏe SSD"));
}

TEST(HardwareHealthDetailsModel, SsdWarningsReadAsOneTextColouredByTheDrivesState)
{
    const Details::SsdColumn failing = Details::ssdColumn(SsdHealth(HealthSnapshots::failingSsdFields()), AppLanguage::english);
    EXPECT_EQ(failing.warnings, QStringLiteral("Available spare capacity below threshold. NVM subsystem reliability degraded. "
                                               "Media integrity errors detected. Drive endurance below 20%."));
    EXPECT_EQ(failing.warningsColor, ThemeSurface::destructiveText());
    const Details::SsdColumn worn = Details::ssdColumn(ssdWith([](auto& f) { f.percentageUsed = 90; }), AppLanguage::vietnamese);
    EXPECT_EQ(worn.warnings, QStringLiteral("Độ bền ổ đĩa còn dưới 20%."));
    EXPECT_EQ(worn.warningsColor, ThemeSurface::cautionText());
    EXPECT_TRUE(Details::ssdColumn(SsdHealth(HealthSnapshots::healthySsdFields()), AppLanguage::english).warnings.isEmpty());
}

TEST(HardwareHealthDetailsModel, BatteryWithoutHealthSaysWhetherItIsStillBeingRead)
{
    const BatteryStatus bare(0.125, false, true);
    const Details::BatteryColumn reading = Details::batteryColumn(bare, true, AppLanguage::english);
    EXPECT_EQ(reading.header.badge, QStringLiteral("Reading…"));
    EXPECT_EQ(reading.message, QStringLiteral("Reading battery telemetry…"));
    EXPECT_EQ(reading.header.subtitle, QStringLiteral("13% · Plugged in"));
    EXPECT_EQ(reading.header.symbol, QStringLiteral("battery.75percent"));
    EXPECT_EQ(reading.header.tints, (Details::Tints{ThemeSurface::safe(), ThemeSurface::safeText()}));
    EXPECT_FALSE(reading.capacity);
    EXPECT_TRUE(reading.items.empty());

    const Details::BatteryColumn done = Details::batteryColumn(bare, false, AppLanguage::vietnamese);
    EXPECT_EQ(done.header.badge, QStringLiteral("Không khả dụng"));
    EXPECT_EQ(done.message, QStringLiteral("Không có dữ liệu sức khỏe pin."));
    EXPECT_EQ(done.header.subtitle, QStringLiteral("13% · Đang cắm sạc"));

    const Details::BatteryColumn charging = Details::batteryColumn(BatteryStatus(0.85, true, true), false, AppLanguage::english);
    EXPECT_EQ(charging.header.subtitle, QStringLiteral("85% · Charging"));
    EXPECT_EQ(charging.header.symbol, QStringLiteral("battery.100percent.bolt"));
    EXPECT_EQ(Details::batteryColumn(BatteryStatus(0.124, false, false), false, AppLanguage::english).header.subtitle,
              QStringLiteral("12% · On battery"));
}

TEST(HardwareHealthDetailsModel, BatteryHealthGivesTheCapacityBarAndEveryFigureItHasInputsFor)
{
    ScopedLocale locale;
    const BatteryStatus healthy = *HealthSnapshots::healthy().snapshot->battery;
    const Details::BatteryColumn column = Details::batteryColumn(healthy, true, AppLanguage::english);
    EXPECT_EQ(column.header.badge, QStringLiteral("Normal")) << "a held health record wins over the loading flag";
    EXPECT_FALSE(column.message);
    EXPECT_EQ(column.capacity, (Details::Progress{QStringLiteral("92%"), QStringLiteral("maximum capacity"), 0.92}));
    EXPECT_EQ(column.items, (std::vector<HardwareMetricItem>{
                                {QStringLiteral("Capacity"), QStringLiteral("4,382 / 4,763 mAh"), ThemeSurface::primaryText()},
                                {QStringLiteral("Cycle count"), QStringLiteral("312 / 1,000"), ThemeSurface::primaryText()},
                                {QStringLiteral("Temperature"), QStringLiteral("31.4°C"), ThemeSurface::primaryText()},
                                {QStringLiteral("Charging power"), QStringLiteral("12.7 W"), ThemeSurface::primaryText()},
                                {QStringLiteral("Power adapter"), QStringLiteral("65 W"), ThemeSurface::primaryText()},
                            }));

    const BatteryStatus worn = *HealthSnapshots::wornBattery().snapshot->battery;
    const Details::BatteryColumn wornColumn = Details::batteryColumn(worn, false, AppLanguage::vietnamese);
    EXPECT_EQ(wornColumn.header.tints, (Details::Tints{ThemeSurface::destructive(), ThemeSurface::destructiveText()}));
    EXPECT_EQ(wornColumn.header.badge, QStringLiteral("Cần bảo dưỡng"));
    EXPECT_EQ(wornColumn.capacity->caption, QStringLiteral("dung lượng tối đa (ước tính)")) << "an estimate says so";
    EXPECT_EQ(titles(wornColumn.items), (std::vector<QString>{QStringLiteral("Số chu kỳ sạc"), QStringLiteral("Nhiệt độ"),
                                                              QStringLiteral("Công suất tiêu thụ")}));

    BatteryHealth::Fields sparse;
    sparse.cycleCount = 312;
    sparse.voltageMillivolts = 0;
    sparse.amperageMilliamps = 900;
    const Details::BatteryColumn few = Details::batteryColumn(BatteryStatus(0.5, false, false, std::nullopt, BatteryHealth(sparse)), false,
                                                              AppLanguage::english);
    EXPECT_FALSE(few.capacity) << "no capacity, no bar";
    EXPECT_EQ(few.items, (std::vector<HardwareMetricItem>{{QStringLiteral("Cycle count"), QStringLiteral("312"), ThemeSurface::primaryText()}}));
    EXPECT_TRUE(Details::batteryItems(BatteryHealth({}), AppLanguage::english).empty());

    BatteryHealth::Fields empty;
    empty.maximumCapacityPercent = 0;
    EXPECT_DOUBLE_EQ(Details::batteryColumn(BatteryStatus(0.5, false, false, std::nullopt, BatteryHealth(empty)), false,
                                            AppLanguage::english)
                         .capacity->fraction,
                     0.0);
}

TEST(HardwareHealthDetailsModel, AppsRowCountsTheListedApplications)
{
    ScopedLocale locale;
    EXPECT_EQ(Details::appsRow({3, 0}, AppLanguage::english).subtitle, QStringLiteral("3 installed · 0 KB"))
        << "a zero size is spelled out";
    EXPECT_EQ(Details::appsRow({142, 38'400'000'000}, AppLanguage::vietnamese).subtitle, QStringLiteral("142 đã cài · 38,4 GB"));
    for (AppLanguage language : AppLanguage::allCases()) {
        const QString none = Details::appsRow({}, language).subtitle;
        EXPECT_FALSE(none.contains(QStringLiteral("Library"))) << "names the folders of this system: " << none.toStdString();
    }
}
