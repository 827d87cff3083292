#pragma once

#include "NimbraCore/Models/CleanupItemOutcome.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

// The record of one cleanup run, built by the store when the run ends. When the volume cannot be
// read after the run, afterFreeBytes repeats beforeFreeBytes so that no change is shown.
struct CleanupExecutionReport {
    QDateTime startedAt;
    QDateTime finishedAt;
    std::int64_t beforeFreeBytes = 0;
    std::int64_t afterFreeBytes = 0;
    std::vector<CleanupItemOutcome> outcomes;
    QStringList logs;
};
