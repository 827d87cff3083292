/*
 * Turns a hardware-health state into what the card shows: which content to display, the overall
 * level, and the texts, colours and fractions for pill, gauges and quick figures. The functions
 * keep no state of their own; they work from the records and the language passed in, so the card
 * calls them again whenever either changes. Missing records or values are handled here by leaving
 * a figure out or choosing another, and finer battery and SSD details are taken from the details
 * model.
 */
#include "NimbraApp/Views/Health/HardwareHealthCardModel.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"
#include "NimbraApp/Views/Health/HealthFigures.h"

#include <QStringList>

#include <algorithm>

namespace {

QString cardText(AppLanguage language, const char* en, const char* vi)
{
    // The literals hold Vietnamese letters outside ASCII, so they must be decoded as UTF-8.
    return language.text(QString::fromUtf8(en), QString::fromUtf8(vi));
}

QString cardPercentText(std::int64_t value) { return QString::number(value) + QLatin1Char('%'); }

} // namespace

bool HardwareHealthCardModel::hasSnapshot(const HardwareHealthState& state)
{
    // A snapshot with neither an SSD nor a battery record counts as none, so callers that get true
    // still have to check each record.
    return state.snapshot && (state.snapshot->ssd || state.snapshot->battery);
}

HardwareHealthCardModel::Content HardwareHealthCardModel::content(const HardwareHealthState& state)
{
    // Loading shows only before the first snapshot. During a later reading, the old figures stay
    // up; if that older snapshot holds no records, the no-data message stays instead.
    if (!state.snapshot && state.isLoading)
        return Content::loading;
    return hasSnapshot(state) ? Content::data : Content::noData;
}

// The worst level wins: a healthy SSD with a battery at warning gives warning. This needs the
// enum's values to rise with severity. A battery without a health record has no say, and with no
// records at all the result is healthy, so callers check for a snapshot first.
HardwareHealthLevel HardwareHealthCardModel::overallLevel(const std::optional<SsdHealth>& ssd, const std::optional<BatteryStatus>& battery)
{
    HardwareHealthLevel level = HardwareHealthLevel::healthy;
    if (ssd)
        level = std::max(level, ssd->level());
    if (battery && battery->health())
        level = std::max(level, battery->health()->level());
    return level;
}

HardwareHealthCardModel::Pill HardwareHealthCardModel::pill(HardwareHealthLevel level, AppLanguage language)
{
    using namespace ThemeSurface;
    switch (level) {
    case HardwareHealthLevel::critical:
        return {cardText(language, "Critical", "Nghiêm trọng"), destructiveText(), destructiveSoft(), destructiveBorder()};
    case HardwareHealthLevel::warning:
        return {cardText(language, "Warning", "Lưu ý"), cautionText(), cautionSoft(), cautionBorder()};
    // Healthy leaves the switch for the final return, which also gives a value outside the enum a
    // defined result.
    case HardwareHealthLevel::healthy:
        break;
    }
    return {cardText(language, "Optimal", "Tốt"), safeText(), safeSoft(), safeBorder()};
}

HardwareHealthCardModel::Gauge HardwareHealthCardModel::ssdGauge(const SsdHealth& ssd, AppLanguage language)
{
    QString subtitle = ssd.statusLabel(language);
    // A known temperature goes in front of the status, so 38 gives "38°C · " and then the label;
    // an unknown one leaves the label alone.
    if (const auto temperature = ssd.temperatureCelsius())
        subtitle = QString::number(*temperature) + QStringLiteral("°C · ") + subtitle;
    return {cardPercentText(ssd.lifeRemainingPercent()), cardText(language, "SSD LIFE", "ĐỘ BỀN"), subtitle, ssd.lifeRemainingFraction(),
            HardwareHealthDetailsModel::ssdTints(ssd).tint};
}

HardwareHealthCardModel::Gauge HardwareHealthCardModel::batteryGauge(const BatteryStatus& battery, AppLanguage language)
{
    const auto& health = battery.health();
    // Maximum capacity is preferred and the current charge stands in when it is unknown. Text and
    // arc both follow this one flag, so they describe the same quantity: a capacity of 87 reads
    // "87%", while without it a charge fraction of 0.5 fills half the arc.
    const bool showsCapacity = health && health->maximumCapacityPercent();
    const std::int64_t shown = showsCapacity ? *health->maximumCapacityPercent() : HealthFigures::percent(battery.fraction());
    const double fraction = showsCapacity ? health->maximumCapacityFraction().value_or(0) : battery.fraction();
    return {cardPercentText(shown), cardText(language, "BATTERY", "PIN"), batterySubtitle(battery, language), fraction,
            HardwareHealthDetailsModel::tints(HardwareHealthDetailsModel::batteryLevel(battery)).tint};
}

// Without a health record the line says how the machine is powered; a machine on external power
// that is not charging is plugged in, not on battery.
QString HardwareHealthCardModel::batterySubtitle(const BatteryStatus& battery, AppLanguage language)
{
    const auto& health = battery.health();
    if (!health)
        return HardwareHealthDetailsModel::powerState(battery, language);
    // Joining a list avoids a stray separator: with 312 cycles the line is "312 cycles · " and the
    // condition, without a count just the condition.
    QStringList parts;
    if (const auto cycles = health->cycleCount())
        parts.append(QString::number(*cycles) + cardText(language, " cycles", " chu kỳ"));
    parts.append(label(health->condition(), language));
    return parts.join(QStringLiteral(" · "));
}

// The order here is the order in the grid: up to three SSD figures, then at most one for the
// battery. The result is empty if neither record has anything to offer, and the card then shows no
// grid.
std::vector<HardwareMetricItem> HardwareHealthCardModel::quickItems(const std::optional<SsdHealth>& ssd,
                                                                   const std::optional<BatteryStatus>& battery, AppLanguage language)
{
    std::vector<HardwareMetricItem> items;
    const QColor& colour = ThemeSurface::primaryText();
    if (ssd) {
        items.push_back({cardText(language, "Data written", "Đã ghi"), HealthFigures::bytes(ssd->bytesWritten(), language), colour});
        items.push_back({cardText(language, "Power-on", "Giờ chạy"),
                         HealthFigures::grouped(ssd->powerOnHours(), language) + QLatin1Char(' ') + cardText(language, "h", "giờ"), colour});
        items.push_back({cardText(language, "Available spare", "Dự phòng"), cardPercentText(ssd->availableSparePercent()), colour});
    }
    if (battery && battery->health()) {
        if (auto item = batteryQuickItem(*battery->health(), language))
            items.push_back(std::move(*item));
    }
    return items;
}

std::optional<HardwareMetricItem> HardwareHealthCardModel::batteryQuickItem(const BatteryHealth& health, AppLanguage language)
{
    // The capacity figure needs both values, the current maximum first and the design value
    // second: 4000 and 5000 form one "maximum / design" text in mAh. If either is missing, the
    // power item is used instead, and that may be empty too.
    if (health.maxCapacityMah() && health.designCapacityMah())
        return HardwareMetricItem{cardText(language, "Battery capacity", "Dung lượng pin"),
                                  HealthFigures::grouped(*health.maxCapacityMah(), language) + QStringLiteral(" / ")
                                      + HealthFigures::grouped(*health.designCapacityMah(), language) + QStringLiteral(" mAh"),
                                  ThemeSurface::primaryText()};
    return HardwareHealthDetailsModel::powerItem(health, language);
}

// The title mentions applications only when the card also carries their row.
QString HardwareHealthCardModel::title(bool showsAppsRow, AppLanguage language)
{
    return showsAppsRow ? cardText(language, "Hardware Health & Apps", "Sức khỏe phần cứng & Ứng dụng")
                        : cardText(language, "Hardware Health", "Sức khỏe phần cứng");
}

// The button names the view a click leads to, not the one on screen: "Summary" while the details
// are open.
QString HardwareHealthCardModel::toggleTitle(bool showDetails, AppLanguage language)
{
    return showDetails ? cardText(language, "Summary", "Tóm tắt") : cardText(language, "Details", "Chi tiết");
}

// Follows the same flag as the toggle's title, so the arrow points up while the details are open
// and a click would fold them.
QString HardwareHealthCardModel::toggleSymbol(bool showDetails)
{
    return showDetails ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

QString HardwareHealthCardModel::refreshTooltip(AppLanguage language)
{
    return cardText(language, "Refresh disk and battery health", "Làm mới thông số ổ đĩa và pin");
}

// Shorter than the tooltip, since this is the name of a button that shows only a symbol.
QString HardwareHealthCardModel::refreshAccessibleName(AppLanguage language)
{
    return cardText(language, "Refresh hardware health", "Làm mới sức khỏe phần cứng");
}

QString HardwareHealthCardModel::loadingText(AppLanguage language)
{
    return cardText(language, "Checking disk and battery health…", "Đang kiểm tra sức khỏe ổ đĩa và pin…");
}

// Also used when a snapshot arrived without any record, not just when there is no snapshot.
QString HardwareHealthCardModel::noDataText(AppLanguage language)
{
    return cardText(language, "Hardware health sensors are unavailable on this computer.",
                "Không đọc được cảm biến sức khỏe phần cứng trên máy tính này.");
}
