#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The progress row of one scan step within one scan. Identified by the step's id.
struct ScanModuleStatus {
    enum class State { running, completed, cancelled };

    QString id;
    QString title;
    State state = State::running;
    QString phase; // English; translated for display
    std::optional<QString> currentPath;
    int completedItems = 0;      // in the current phase only
    int priorPhaseInspected = 0; // the earlier phases of this step, added up
    std::optional<int> totalItems;
    double peakFraction = 0.0; // never above 0.99 while running, 1.0 once completed
    std::int64_t foundBytes = 0;
    int foundCount = 0;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;

    // 1.0 when completed, else the peak when one is known, else the item ratio clamped to 0...1;
    // no value while neither a peak nor a total of at least one item is known.
    [[nodiscard]] std::optional<double> fraction() const;

    friend bool operator==(const ScanModuleStatus&, const ScanModuleStatus&) = default;
};
