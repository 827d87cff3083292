#include "NimbraApp/Analytics/AnalyticsConfiguration.h"

#include "NimbraApp/BuildInfo.h"

namespace {

std::optional<QString> nonBlank(const QString& value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

AnalyticsConfiguration AnalyticsConfiguration::fromValues(const QString& measurementID, const QString& apiSecret)
{
    return AnalyticsConfiguration{nonBlank(measurementID), nonBlank(apiSecret)};
}

AnalyticsConfiguration AnalyticsConfiguration::live()
{
    return fromValues(QString::fromUtf8(BuildInfo::ga4MeasurementID), QString::fromUtf8(BuildInfo::ga4APISecret));
}
