#pragma once

#include "NimbraApp/ViewModels/ScanModuleStatus.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The live progress of a scan; a default-constructed value is the empty progress held before the
// first scan.
struct ScanProgress {
    int completedSteps = 0;
    int totalSteps = 0;
    QStringList runningTitles;
    std::vector<ScanModuleStatus> modules; // in step order
    std::optional<QDateTime> startedAt;
    std::optional<QString> currentActivity;
    // The id of the module the activity line tells of, so a screen can say it in its own language.
    std::optional<QString> activityModuleID;
    int inspectedCount = 0;
    std::int64_t liveFoundBytes = 0;

    // The overall bar, 0...1: the mean of one value per module. A running module that has reported
    // items but knows neither a peak nor a total counts 0.25, one that has reported nothing 0.05, so
    // the bar moves as soon as work is seen.
    [[nodiscard]] double detailedFraction() const;

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};
