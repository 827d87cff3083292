/*
 * Turns SSD and battery readings and the installed-apps totals into ready-made texts, colours and
 * fractions, so widgets only have to show them. ssdColumn and batteryColumn each assemble a
 * header, a progress figure and a list of items from the smaller functions here; appsRow stands
 * apart. Nothing is stored between calls: each result depends on the arguments, the language and
 * the theme colours. Numbers are formatted here or by HealthFigures, and an optional reading is
 * tested before it is dereferenced, either in the function itself or by its caller.
 */
#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"

#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HealthFigures.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QStringList>

namespace {

// Both wordings are given at each call and the language picks one. The literals hold Vietnamese
// letters, so they are decoded explicitly as UTF-8.
QString detailText(AppLanguage language, const char* en, const char* vi)
{
    return language.text(QString::fromUtf8(en), QString::fromUtf8(vi));
}

HardwareMetricItem item(const QString& title, const QString& value, const QColor& colour = ThemeSurface::primaryText())
{
    return {title, value, colour};
}

// Plain digits and a percent sign, without digit grouping: 87 gives "87%".
QString detailPercentText(std::int64_t value) { return QString::number(value) + QLatin1Char('%'); }

} // namespace

HardwareHealthDetailsModel::Tints HardwareHealthDetailsModel::tints(HardwareHealthLevel level)
{
    // There is no default case, so a compiler that checks enum switches can report a level added
    // later. Healthy leaves the switch and shares the final return, which also gives every path a
    // value.
    switch (level) {
    case HardwareHealthLevel::critical: return {ThemeSurface::destructive(), ThemeSurface::destructiveText()};
    case HardwareHealthLevel::warning: return {ThemeSurface::caution(), ThemeSurface::cautionText()};
    case HardwareHealthLevel::healthy: break;
    }
    return {ThemeSurface::safe(), ThemeSurface::safeText()};
}

HardwareHealthDetailsModel::Tints HardwareHealthDetailsModel::ssdTints(const SsdHealth& ssd) { return tints(ssd.level()); }

HardwareHealthLevel HardwareHealthDetailsModel::batteryLevel(const BatteryStatus& battery)
{
    // The record is tested before it is read; without one the header takes the healthy tints,
    // whatever its badge says.
    return battery.health() ? battery.health()->level() : HardwareHealthLevel::healthy;
}

QString HardwareHealthDetailsModel::powerState(const BatteryStatus& battery, AppLanguage language)
{
    // The order decides the text: a battery that is both charging and plugged in must read
    // "Charging", which testing the plug first would hide.
    if (battery.isCharging())
        return detailText(language, "Charging", "Đang sạc");
    if (battery.isPluggedIn())
        return detailText(language, "Plugged in", "Đang cắm sạc");
    return detailText(language, "On battery", "Đang dùng pin");
}

QString HardwareHealthDetailsModel::ssdSubtitle(const SsdHealth& ssd)
{
    // Joins whichever parts are known. Model "A" with firmware "B" gives "A · FW B", firmware
    // alone gives "FW B", and with neither the fixed text keeps the subtitle from being empty.
    QStringList parts;
    if (ssd.model())
        parts.append(*ssd.model());
    if (ssd.firmwareRevision())
        parts.append(QStringLiteral("FW ") + *ssd.firmwareRevision());
    return parts.isEmpty() ? QStringLiteral("NVMe S.M.A.R.T.") : parts.join(QStringLiteral(" · "));
}

HardwareHealthDetailsModel::SsdColumn HardwareHealthDetailsModel::ssdColumn(const SsdHealth& ssd, AppLanguage language)
{
    SsdColumn column;
    // Used only for the colour of the warnings; the header tints come from the level through
    // ssdTints.
    const bool critical = ssd.level() == HardwareHealthLevel::critical;
    column.header = {QStringLiteral("internaldrive"), detailText(language, "SSD Health", "Sức khỏe SSD"), ssdSubtitle(ssd),
                     ssd.statusLabel(language), ssdTints(ssd)};
    // The used share goes into the caption as the drive reports it, while the large figure and the
    // bar come from the remaining-life readings. A used value of 12 gives "life remaining · 12%
    // used".
    const QString used = QString::number(ssd.percentageUsed());
    column.endurance = {detailPercentText(ssd.lifeRemainingPercent()),
                        language == AppLanguage::vietnamese ? QStringLiteral("tuổi thọ còn lại · đã dùng ") + used + QLatin1Char('%')
                                                            : QStringLiteral("life remaining · ") + used + QStringLiteral("% used"),
                        ssd.lifeRemainingFraction()};
    column.items = ssdItems(ssd, language);
    // Joining an empty list gives an empty string, which is how the column says there are no
    // warnings.
    column.warnings = ssd.warningReasons(language).join(QLatin1Char(' '));
    // Set even when there is no text; every level other than critical takes the caution colour.
    column.warningsColor = critical ? ThemeSurface::destructiveText() : ThemeSurface::cautionText();
    return column;
}

std::vector<HardwareMetricItem> HardwareHealthDetailsModel::ssdItems(const SsdHealth& ssd, AppLanguage language)
{
    // The current spare and its threshold share one value: 100 and 10 give "100% (min 10%)".
    const QString spare = detailPercentText(ssd.availableSparePercent()) + QStringLiteral(" (") + detailText(language, "min", "tối thiểu")
        + QLatin1Char(' ') + detailPercentText(ssd.availableSpareThresholdPercent()) + QLatin1Char(')');
    // These seven are present for any drive, zero counts included. Only media errors change
    // colour: a single one turns the value to the destructive text colour.
    std::vector<HardwareMetricItem> items{
        item(detailText(language, "Available spare", "Vùng dự phòng"), spare),
        item(detailText(language, "Data written", "Dữ liệu đã ghi"), HealthFigures::bytes(ssd.bytesWritten(), language)),
        item(detailText(language, "Data read", "Dữ liệu đã đọc"), HealthFigures::bytes(ssd.bytesRead(), language)),
        item(detailText(language, "Power-on hours", "Giờ hoạt động"),
             HealthFigures::grouped(ssd.powerOnHours(), language) + QLatin1Char(' ') + detailText(language, "h", "giờ")),
        item(detailText(language, "Power cycles", "Số lần bật nguồn"), HealthFigures::grouped(ssd.powerCycles(), language)),
        item(detailText(language, "Unsafe shutdowns", "Tắt nguồn đột ngột"), HealthFigures::grouped(ssd.unsafeShutdowns(), language)),
        item(detailText(language, "Media errors", "Lỗi bộ nhớ"), HealthFigures::grouped(ssd.mediaErrors(), language),
             ssd.mediaErrors() != 0 ? ThemeSurface::destructiveText() : ThemeSurface::primaryText()),
    };
    // Appended last, so the seven figures before it keep their positions whether or not a
    // temperature was read.
    if (const auto temperature = ssd.temperatureCelsius())
        items.push_back(item(detailText(language, "Temperature", "Nhiệt độ"), QString::number(*temperature) + QStringLiteral("°C")));
    return items;
}

QString HardwareHealthDetailsModel::batteryBadge(const BatteryStatus& battery, bool isLoading, AppLanguage language)
{
    // A record wins over isLoading, so a refresh keeps showing the known condition instead of
    // going back to "Reading…".
    if (battery.health())
        return label(battery.health()->condition(), language);
    return isLoading ? detailText(language, "Reading…", "Đang đọc…") : detailText(language, "Unavailable", "Không khả dụng");
}

HardwareHealthDetailsModel::BatteryColumn HardwareHealthDetailsModel::batteryColumn(const BatteryStatus& battery, bool isLoading,
                                                                                   AppLanguage language)
{
    BatteryColumn column;
    // This percentage is the present charge, not the capacity: a fraction of 0.8 on external power
    // gives "80% · Plugged in".
    const QString subtitle = detailPercentText(HealthFigures::percent(battery.fraction())) + QStringLiteral(" · ") + powerState(battery, language);
    // The bolt follows charging alone, so a battery that is plugged in but not charging keeps the
    // plain symbol. The header is filled before the record is tested because it is shown in either
    // case.
    column.header = {battery.isCharging() ? QStringLiteral("battery.100percent.bolt") : QStringLiteral("battery.75percent"),
                     detailText(language, "Battery Health", "Sức khỏe pin"), subtitle, batteryBadge(battery, isLoading, language),
                     tints(batteryLevel(battery))};
    const auto& health = battery.health();
    // Returning here leaves capacity unset and items empty, so the message never appears together
    // with figures.
    if (!health) {
        column.message = isLoading ? detailText(language, "Reading battery telemetry…", "Đang đọc thông số pin…")
                                   : detailText(language, "Battery health telemetry is unavailable.", "Không có dữ liệu sức khỏe pin.");
        return column;
    }
    // This test is the precondition of capacityProgress, which dereferences the percentage
    // unchecked. Without a percentage the column still lists its items.
    if (health->maximumCapacityPercent())
        column.capacity = capacityProgress(*health, language);
    column.items = batteryItems(*health, language);
    return column;
}

// The power report's own figure reads plainly; an estimate from the battery's registers says so.
HardwareHealthDetailsModel::Progress HardwareHealthDetailsModel::capacityProgress(const BatteryHealth& health, AppLanguage language)
{
    const QString caption = health.capacitySource() == BatteryHealthSource::ioKit
        ? detailText(language, "maximum capacity (estimated)", "dung lượng tối đa (ước tính)")
        : detailText(language, "maximum capacity", "dung lượng tối đa");
    // The percentage must be present. A missing fraction falls back to 0, so the text would still
    // show over a bar at zero.
    return {detailPercentText(*health.maximumCapacityPercent()), caption, health.maximumCapacityFraction().value_or(0)};
}

std::vector<HardwareMetricItem> HardwareHealthDetailsModel::batteryItems(const BatteryHealth& health, AppLanguage language)
{
    std::vector<HardwareMetricItem> items;
    // Both capacities are needed because the value is a pair, such as "4,500 / 5,000 mAh" in
    // English; with only one of them the item is left out.
    if (health.maxCapacityMah() && health.designCapacityMah())
        items.push_back(item(detailText(language, "Capacity", "Dung lượng mAh"), HealthFigures::grouped(*health.maxCapacityMah(), language)
                                                                              + QStringLiteral(" / ")
                                                                              + HealthFigures::grouped(*health.designCapacityMah(), language)
                                                                              + QStringLiteral(" mAh")));
    // The design count is an optional addition: 120 cycles give "120 / 1,000" with a design count
    // of 1000 and just "120" without one.
    if (const auto cycles = health.cycleCount()) {
        QString value = HealthFigures::grouped(*cycles, language);
        if (health.designCycleCount())
            value += QStringLiteral(" / ") + HealthFigures::grouped(*health.designCycleCount(), language);
        items.push_back(item(detailText(language, "Cycle count", "Số chu kỳ sạc"), value));
    }
    if (const auto temperature = health.temperatureCelsius())
        items.push_back(item(detailText(language, "Temperature", "Nhiệt độ"), HealthFigures::celsius(*temperature, language)));
    // powerItem decides for itself whether there is a figure. The optional is a local that is not
    // used again, so its item can be moved into the list.
    if (auto power = powerItem(health, language))
        items.push_back(std::move(*power));
    if (const auto adapter = health.adapterWatts())
        items.push_back(item(detailText(language, "Power adapter", "Bộ sạc"), QString::number(*adapter) + QStringLiteral(" W")));
    return items;
}

std::optional<HardwareMetricItem> HardwareHealthDetailsModel::powerItem(const BatteryHealth& health, AppLanguage language)
{
    const auto watts = health.powerWatts();
    if (!watts)
        return std::nullopt;
    // The sign of the reading goes into the title because HealthFigures::watts drops it: -12.7
    // gives "Power draw" with "12.7 W", and exactly 0 gives "Charging power" with "0.0 W".
    const QString title = *watts >= 0 ? detailText(language, "Charging power", "Công suất sạc") : detailText(language, "Power draw", "Công suất tiêu thụ");
    return item(title, HealthFigures::watts(*watts, language));
}

HardwareHealthDetailsModel::AppsRow HardwareHealthDetailsModel::appsRow(const WelcomeCardsModel::InstalledApps& apps, AppLanguage language)
{
    AppsRow row;
    row.tint = CategoryPalette::color(CleanupCategoryKind::appUninstaller);
    row.title = detailText(language, "Applications & Leftovers", "Ứng dụng & Tệp sót lại");
    // A count of zero shows the invitation and ignores the byte total. Otherwise the count is
    // joined to the formatted size, so 42 apps start with "42 installed · " in English.
    row.subtitle = apps.count > 0
        ? QString::number(apps.count) + detailText(language, " installed · ", " đã cài · ") + byteText(apps.bytes, language)
        : detailText(language, "Find apps & leftovers in your home folder", "Tìm ứng dụng và tệp sót trong thư mục cá nhân");
    row.manageTitle = detailText(language, "Manage", "Quản lý");
    return row;
}
