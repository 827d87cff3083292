#pragma once

#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

// The record of one cleanup run, built by the store when the run ends. When the volume could not be
// read before or after the run, the two free-space figures are equal (the one reading there was, or
// both 0), so that no change is shown that was never measured.
struct CleanupExecutionReport {
    QDateTime startedAt;
    QDateTime finishedAt;
    std::int64_t beforeFreeBytes = 0;
    std::int64_t afterFreeBytes = 0;
    std::vector<CleanupItemOutcome> outcomes;
    QStringList logs;
};
