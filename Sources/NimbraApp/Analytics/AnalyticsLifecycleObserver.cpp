#include "NimbraApp/Analytics/AnalyticsLifecycleObserver.h"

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
    std::int64_t succeeded = 0;
    std::int64_t reclaimed = 0;
    for (const CleanupItemOutcome& outcome : report->outcomes) {
        if (outcome.status == OutcomeStatus::succeeded) {
            ++succeeded;
            reclaimed += outcome.reclaimedBytes;
        }
    }
    track_(QStringLiteral("app_cleanup_completed"),
           {{QStringLiteral("succeeded_count"), AnalyticsParamValue::integer(succeeded)},
            {QStringLiteral("reclaimed_mb"), AnalyticsParamValue::integer(wholeMebibytes(reclaimed))},
            {QStringLiteral("permanent"), AnalyticsParamValue::integer(store_.permanentDelete() ? 1 : 0)}});
}
