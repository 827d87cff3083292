#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString downArrow = QStringLiteral("↓");
const QString upArrow = QStringLiteral("↑");
const QString lightning = QStringLiteral("⚡");
const QString degree = QStringLiteral("°");

std::optional<QString> networkLabel(const SystemMetricsSnapshot& snapshot, AppLanguage language)
{
    if (!snapshot.networkReceivedPerSecond || !snapshot.networkSentPerSecond)
        return std::nullopt;
    return downArrow + MenuBarLabelFormatter::compactBytes(*snapshot.networkReceivedPerSecond, language) + u' ' + upArrow
        + MenuBarLabelFormatter::compactBytes(*snapshot.networkSentPerSecond, language);
}

std::optional<QString> percentLabel(const std::optional<double>& fraction)
{
    return fraction ? std::optional(MenuBarLabelFormatter::percent(*fraction)) : std::nullopt;
}

QString spelledOut(QString label, AppLanguage language)
{
    label.replace(downArrow, language.text(QStringLiteral("download "), QStringLiteral("tải xuống ")));
    label.replace(upArrow, language.text(QStringLiteral("upload "), QStringLiteral("tải lên ")));
    label.replace(lightning, language.text(QStringLiteral("charging "), QStringLiteral("đang sạc ")));
    return label;
}

} // namespace

QString MenuBarLabelFormatter::percent(double fraction)
{
    const double whole = fraction >= 0 ? std::round(std::min(fraction, 1.0) * 100) : 0;
    return QString::number(static_cast<int>(whole)) + u'%';
}

std::optional<QString> MenuBarLabelFormatter::diskUsed(const SystemMetricsSnapshot& snapshot)
{
    if (!snapshot.diskUsedFraction())
        return std::nullopt;
    return QString::number(snapshot.disk->usedPercent()) + u'%';
}

QString MenuBarLabelFormatter::celsius(double degrees)
{
    return QString::number(std::llround(degrees)) + degree;
}

QString MenuBarLabelFormatter::decimal(double value, int decimals, AppLanguage language)
{
    QLocale locale = language.locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString MenuBarLabelFormatter::compactBytes(std::int64_t bytes, AppLanguage language)
{
    static constexpr std::array<char, 5> units = {'B', 'K', 'M', 'G', 'T'};
    double value = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    if (unit > 0 && value < 10)
        return decimal(std::round(value * 10) / 10, 1, language) + QLatin1Char(units[unit]);
    return QString::number(std::llround(value)) + QLatin1Char(units[unit]);
}

QString MenuBarLabelFormatter::rate(std::int64_t bytesPerSecond, AppLanguage language)
{
    return byteText(std::max<std::int64_t>(bytesPerSecond, 0), language) + QStringLiteral("/s");
}

std::optional<QString> MenuBarLabelFormatter::networkRates(const std::optional<SystemMetricsSnapshot>& snapshot,
                                                           AppLanguage language)
{
    if (!snapshot || !snapshot->networkReceivedPerSecond || !snapshot->networkSentPerSecond)
        return std::nullopt;
    return downArrow + rate(*snapshot->networkReceivedPerSecond, language) + u' ' + upArrow
        + rate(*snapshot->networkSentPerSecond, language);
}

QString MenuBarLabelFormatter::duration(std::int64_t minutes, AppLanguage language)
{
    const QString minuteUnit = language.text(QStringLiteral("m"), QStringLiteral("ph"));
    if (minutes >= 1440) {
        const QString dayUnit = language.text(QStringLiteral("d"), QStringLiteral("ng"));
        return QString::number(minutes / 1440) + dayUnit + u' ' + QString::number(minutes % 1440 / 60) + u'h';
    }
    const std::int64_t withinDay = minutes % 1440;
    if (withinDay < 60)
        return QString::number(minutes % 60) + minuteUnit;
    return QString::number(withinDay / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + minuteUnit;
}

QString MenuBarLabelFormatter::uptime(double seconds, AppLanguage language)
{
    return duration(static_cast<std::int64_t>(seconds) / 60, language);
}

std::optional<QString> MenuBarLabelFormatter::value(StatusMetric metric,
                                                    const std::optional<SystemMetricsSnapshot>& snapshot,
                                                    AppLanguage language)
{
    if (!snapshot)
        return std::nullopt;
    switch (metric) {
    case StatusMetric::cpu:
        return percentLabel(snapshot->cpuUsage());
    case StatusMetric::memory:
        return percentLabel(snapshot->memoryFraction());
    case StatusMetric::disk:
        return diskUsed(*snapshot);
    case StatusMetric::network:
        return networkLabel(*snapshot, language);
    case StatusMetric::temperature: {
        const auto cpu = snapshot->temperatureSummary().cpu;
        return cpu ? std::optional(celsius(*cpu)) : std::nullopt;
    }
    case StatusMetric::battery:
        if (!snapshot->battery)
            return std::nullopt;
        return (snapshot->battery->isCharging() ? lightning : QString()) + percent(snapshot->battery->fraction());
    }
    return std::nullopt;
}

QString MenuBarLabelFormatter::widestValue(StatusMetric metric)
{
    switch (metric) {
    case StatusMetric::network:
        return QStringLiteral("↓999M ↑999M");
    case StatusMetric::temperature:
        return QStringLiteral("100°");
    case StatusMetric::battery:
        return QStringLiteral("⚡100%");
    case StatusMetric::cpu:
    case StatusMetric::memory:
    case StatusMetric::disk:
        break;
    }
    return QStringLiteral("100%");
}

QString MenuBarLabelFormatter::spoken(StatusMetric metric, const std::optional<QString>& label, AppLanguage language,
                                      DiskKind disk)
{
    const QString name = title(metric, language, disk);
    if (!label)
        return name;
    QString text = spelledOut(*label, language);
    switch (metric) {
    case StatusMetric::temperature:
        text.replace(degree, language.text(QStringLiteral(" degrees"), QStringLiteral(" độ")));
        return language.text(QStringLiteral("CPU temperature "), QStringLiteral("Nhiệt độ CPU ")) + text;
    case StatusMetric::disk:
        return language == AppLanguage::vietnamese ? name + QStringLiteral(" đã dùng ") + text
                                                   : name + u' ' + text + QStringLiteral(" used");
    default:
        return name + u' ' + text;
    }
}

QString MenuBarLabelFormatter::missingReason(StatusMetric metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                             AppLanguage language)
{
    const QString measuring = language.text(QStringLiteral("Measuring…"), QStringLiteral("Đang đo…"));
    if (!snapshot)
        return measuring;
    switch (metric) {
    case StatusMetric::cpu:
    case StatusMetric::network:
        // Both are rates between two readings: the first sample has none.
        return measuring;
    case StatusMetric::memory:
        return language.text(QStringLiteral("The memory figures cannot be read."),
                             QStringLiteral("Không đọc được số liệu bộ nhớ."));
    case StatusMetric::disk:
        return language.text(QStringLiteral("The disk's free space cannot be read."),
                             QStringLiteral("Không đọc được dung lượng trống của ổ đĩa."));
    case StatusMetric::temperature:
        return language.text(QStringLiteral("No CPU temperature sensor found on this computer."),
                             QStringLiteral("Không tìm thấy cảm biến nhiệt độ CPU trên máy này."));
    case StatusMetric::battery:
        return language.text(QStringLiteral("No battery found on this computer."),
                             QStringLiteral("Không tìm thấy pin trên máy này."));
    }
    return measuring;
}

QString MenuBarLabelFormatter::tooltip(StatusMetric metric, const std::optional<QString>& label,
                                       const std::optional<SystemMetricsSnapshot>& snapshot, AppLanguage language,
                                       DiskKind disk)
{
    if (label && metric == StatusMetric::network)
        return spoken(metric, networkRates(snapshot, language).value_or(*label), language, disk);
    if (label)
        return spoken(metric, label, language, disk);
    return title(metric, language, disk) + QStringLiteral(" – ") + missingReason(metric, snapshot, language);
}
