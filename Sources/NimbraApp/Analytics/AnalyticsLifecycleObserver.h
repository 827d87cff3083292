#pragma once

#include "NimbraApp/Analytics/AnalyticsParamValue.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Turns the end of a scan and the arrival of a cleanup report into the usage events
// "app_scan_completed" and "app_cleanup_completed". The main window feeds it the store's
// isScanning and report-start changes; it reads the rest of the store only when an event fires and
// changes nothing there. GUI thread only.
class AnalyticsLifecycleObserver {
public:
    struct StoreReadings {
        std::function<bool()> hasScanned;
        std::function<int()> categoryCount;
        std::function<std::int64_t()> totalReclaimableBytes;
        // Null while the store holds no report.
        std::function<const CleanupExecutionReport*()> cleanupReport;
        std::function<bool()> permanentDelete;
    };
    using Track = std::function<void(const QString& event, const AnalyticsParams& params)>;

    // The initial values are the store's at the time the window shows: they fire nothing.
    AnalyticsLifecycleObserver(StoreReadings store, Track track, bool isScanning,
                               std::optional<QDateTime> reportStartedAt);

    void isScanningChanged(bool isScanning);
    void cleanupReportStartChanged(const std::optional<QDateTime>& startedAt);

    // Whole mebibytes, remainder dropped; 0 for a negative count.
    static std::int64_t wholeMebibytes(std::int64_t bytes);

private:
    StoreReadings store_;
    Track track_;
    bool wasScanning_;
    std::optional<QDateTime> reportStartedAt_;
};
