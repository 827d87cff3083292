#include "NimbraApp/Analytics/AnalyticsLifecycleObserver.h"

#include <algorithm>

AnalyticsLifecycleObserver::AnalyticsLifecycleObserver(StoreReadings store, Track track, bool isScanning,
                                                       std::optional<QDateTime> reportStartedAt)
    : store_(std::move(store)), track_(std::move(track)), wasScanning_(isScanning),
      reportStartedAt_(std::move(reportStartedAt))
{
}

std::int64_t AnalyticsLifecycleObserver::wholeMebibytes(std::int64_t bytes)
{
    return bytes <= 0 ? 0 : bytes / (1024 * 1024);
}

void AnalyticsLifecycleObserver::isScanningChanged(bool isScanning)
{
    const bool ended = wasScanning_ && !isScanning;
    wasScanning_ = isScanning;
    if (!ended || !store_.hasScanned())
        return;
    track_(QStringLiteral("app_scan_completed"),
           {{QStringLiteral("categories_count"), AnalyticsParamValue::integer(store_.categoryCount())},
            {QStringLiteral("reclaimable_mb"), AnalyticsParamValue::integer(wholeMebibytes(store_.totalReclaimableBytes()))}});
}

void AnalyticsLifecycleObserver::cleanupReportStartChanged(const std::optional<QDateTime>& startedAt)
{
    if (startedAt == reportStartedAt_)
        return;
    reportStartedAt_ = startedAt;
    const CleanupExecutionReport* report = startedAt ? store_.cleanupReport() : nullptr;
    if (!report)
        return;
    const auto succeeded = std::int64_t(std::count_if(report->outcomes.begin(), report->outcomes.end(),
                                                      [](const auto& o) { return o.status == OutcomeStatus::succeeded; }));
    const std::int64_t reclaimed = CleanupItemOutcome::freedBytes(report->outcomes);
    track_(QStringLiteral("app_cleanup_completed"),
           {{QStringLiteral("succeeded_count"), AnalyticsParamValue::integer(succeeded)},
            {QStringLiteral("reclaimed_mb"), AnalyticsParamValue::integer(wholeMebibytes(reclaimed))},
            {QStringLiteral("permanent"), AnalyticsParamValue::integer(store_.permanentDelete() ? 1 : 0)}});
}
