#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One progress event of a scan. phase is English; the store translates it for display.
struct ScanProgressUpdate {
    QString phase;
    std::optional<QString> currentPath; // shortened by ScanPathFormatter::compact
    int completedItems = 0;
    std::optional<int> totalItems;
    std::int64_t foundBytes = 0;
    std::optional<double> progress; // fraction of the step, 0...1, where known

    friend bool operator==(const ScanProgressUpdate&, const ScanProgressUpdate&) = default;
};
