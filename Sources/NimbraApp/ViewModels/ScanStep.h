#pragma once

#include "NimbraApp/ViewModels/DockerSizeInfo.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// What one scan step found: the one or two categories it fills, and the container disk-image size
// (only the container step sets it).
struct ScanStepOutput {
    std::vector<CleanupCategorySummary> summaries;
    std::optional<DockerSizeInfo> docker;
};

// Runs one step's engine scan. Blocking: call it from a worker thread. The progress handler is
// called on whatever thread the engine reports from. Requesting stop on the token stops the
// engine's walk; the output of a stopped step is to be ignored.
using ScanStepRunner = std::function<ScanStepOutput(const std::vector<FileURL>& scanRoots,
                                                    const RunningAppsSnapshot& activeProcesses,
                                                    const ScanProgressHandler& onProgress, std::stop_token stop)>;

// One independent scan module. A step with a developer category runs only when its tool was detected
// or all developer modules are shown.
struct ScanStep {
    QString id; // also the id of the step's progress row
    QString title;
    std::optional<CleanupCategoryKind> developerCategory;
    ScanStepRunner runWithProgress;
    // Whether the step looks at the running programs. One that never does is handed an empty
    // snapshot and starts before the scan reads the process table, walking meanwhile.
    bool readsRunningApps = true;
};
