#pragma once

#include "NimbraCore/Models/Metrics/RunningAppProcessInfo.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class HeldFilesReading;

// The running applications at one moment, and the raw executable paths of every running process.
// Equality treats the application list as a set (order and repetition do not matter).
struct RunningAppsSnapshot {
    std::vector<RunningAppProcessInfo> apps;
    QSet<QString> executablePaths;
    // Whether executablePaths already hold every process of the table, read when the snapshot was
    // taken: the steps of one scan share that reading instead of each reading the table again.
    bool holdsProcessTable = false;
    // The scan's one reading of the files running processes hold, made by the first step that
    // needs it; none: each step reads them itself. Not part of the snapshot's equality.
    std::shared_ptr<const HeldFilesReading> heldFiles = nullptr;

    static const RunningAppsSnapshot& empty()
    {
        static const RunningAppsSnapshot snapshot;
        return snapshot;
    }

    friend bool operator==(const RunningAppsSnapshot& a, const RunningAppsSnapshot& b)
    {
        const QSet<RunningAppProcessInfo> left(a.apps.begin(), a.apps.end());
        const QSet<RunningAppProcessInfo> right(b.apps.begin(), b.apps.end());
        return left == right && a.executablePaths == b.executablePaths;
    }
};
