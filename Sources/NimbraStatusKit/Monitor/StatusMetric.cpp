#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraStatusKit/Monitor/SettingsListText.h"

namespace {

struct MetricText {
    const char* raw;
    const char* symbol;
    const char* english;
    const char* vietnamese;
};

constexpr std::array<MetricText, 6> metricTexts = {{
    {"cpu", "cpu", "CPU", "CPU"},
    {"memory", "memorychip", "Memory", "RAM"},
    {"disk", "internaldrive", "Disk", "Ổ đĩa"},
    {"network", "network", "Network", "Mạng"},
    {"temperature", "thermometer.medium", "Temperature", "Nhiệt độ"},
    {"battery", "battery.75percent", "Battery", "Pin"},
}};

const MetricText& metricTextOf(StatusMetric metric) { return metricTexts[StatusMetrics::index(metric)]; }

} // namespace

std::optional<StatusMetric> StatusMetrics::at(int index)
{
    if (index < 0 || index >= static_cast<int>(allCases.size()))
        return std::nullopt;
    return allCases[index];
}

QString StatusMetrics::encode(const StatusMetricSet& metrics)
{
    return SettingsListText::encode(allCases, metrics, [](StatusMetric m) { return rawValue(m); });
}

StatusMetricSet StatusMetrics::decode(const std::optional<QString>& text)
{
    if (!text)
        return defaultMenuBar;
    return SettingsListText::decode<StatusMetric>(*text, &statusMetricFromRawValue);
}

QString rawValue(StatusMetric metric) { return QString::fromLatin1(metricTextOf(metric).raw); }

std::optional<StatusMetric> statusMetricFromRawValue(const QString& raw)
{
    return SettingsListText::caseNamed<StatusMetric>(StatusMetrics::allCases, raw,
                                                     [](StatusMetric m) { return QLatin1String(metricTextOf(m).raw); });
}

QString symbol(StatusMetric metric) { return QString::fromLatin1(metricTextOf(metric).symbol); }

QString title(StatusMetric metric, AppLanguage language, DiskKind disk)
{
    if (metric == StatusMetric::disk && disk == DiskKind::solidState)
        return QStringLiteral("SSD");
    const MetricText& text = metricTextOf(metric);
    return QString::fromUtf8(language == AppLanguage::vietnamese ? text.vietnamese : text.english);
}

QString shortTabTitle(StatusMetric metric, AppLanguage language, DiskKind disk)
{
    if (metric == StatusMetric::temperature)
        return language == AppLanguage::vietnamese ? QStringLiteral("Nhiệt") : QStringLiteral("Temp");
    return title(metric, language, disk);
}
