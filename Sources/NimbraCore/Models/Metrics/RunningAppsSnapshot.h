#pragma once

#include "NimbraCore/Models/Metrics/RunningAppProcessInfo.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class HeldFilesReading;

// The running applications at one moment, and the raw executable paths of every running process.
// Equality treats the application list as a set (order and repetition do not matter).
struct RunningAppsSnapshot {
    // This user's applications only. Shared between copies until one is changed: a cleanup run
    // hands every item a copy of its snapshot, which on a busy desktop lists a thousand.
    QList<RunningAppProcessInfo> apps;
    // Every user's processes: a program another user runs is still running for an uninstall.
    QSet<QString> executablePaths;
    // Those of executablePaths that only other users' processes run, as far as the process table
    // told owners; the others are this user's, or their owner could not be read.
    QSet<QString> othersOnlyExecutablePaths = {};
    // Whether executablePaths already hold every process of the table, read when the snapshot was
    // taken: the steps of one scan share that reading instead of each reading the table again.
    bool holdsProcessTable = false;
    // The scan's one reading of the files running processes hold, made by the first step that
    // needs it; none: each step reads them itself. Not part of the snapshot's equality.
    std::shared_ptr<const HeldFilesReading> heldFiles = nullptr;

    // The snapshot as the user's own programs make it: the same applications, the executables
    // without those only other users run. Whether the user's own files are in use (a cache, a log)
    // asks this one: another user's browser keeps no one else's cache busy.
    [[nodiscard]] RunningAppsSnapshot usersOwn() const
    {
        RunningAppsSnapshot own = *this;
        own.executablePaths.subtract(othersOnlyExecutablePaths);
        own.othersOnlyExecutablePaths.clear();
        return own;
    }

    static const RunningAppsSnapshot& empty()
    {
        static const RunningAppsSnapshot snapshot;
        return snapshot;
    }

    friend bool operator==(const RunningAppsSnapshot& a, const RunningAppsSnapshot& b)
    {
        const QSet<RunningAppProcessInfo> left(a.apps.begin(), a.apps.end());
        const QSet<RunningAppProcessInfo> right(b.apps.begin(), b.apps.end());
        return left == right && a.executablePaths == b.executablePaths
            && a.othersOnlyExecutablePaths == b.othersOnlyExecutablePaths;
    }
};
