#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Platform/Processes/ProcFsProcessTable.h"

#include <QSet>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// Which executables are running right now. Paths are compared by their canonical key (dot parts
// resolved, Unicode-composed, case-folded), names exactly. No answer is cached: the operations that
// take an enumerator read the process table afresh; the two questions about a set only look at
// the set the caller holds (the keys of its paths are remembered, since a key depends on the text
// alone). Any thread. An unreadable process table reads as "nothing running".
class RunningProcessInspector {
public:
    using Enumerator = std::function<std::vector<RunningProcessEntry>()>;

    // The system's process table.
    [[nodiscard]] static Enumerator live();

    // Raw executable paths of every process that could be read.
    [[nodiscard]] static QSet<QString> captureExecutablePaths(const Enumerator& enumerate = live());
    // Processes whose executable lies strictly inside the folder, in enumeration order.
    [[nodiscard]] static std::vector<pid_t> runningPIDs(const FileURL& inside, const Enumerator& enumerate = live());
    // The canonical key of each path of the set, in the set's iteration order, remembered: a scan
    // and a clean ask about the same few paths again and again.
    [[nodiscard]] static std::vector<QString> executableKeys(const QSet<QString>& executablePaths);
    // Whether any path of the set is the folder itself or lies inside it.
    [[nodiscard]] static bool hasRunningExecutable(const FileURL& inside, const QSet<QString>& executablePaths);
    // Whether any path of the set has exactly this last component (canonically equivalent texts).
    [[nodiscard]] static bool isRunning(const QString& executableName, const QSet<QString>& executablePaths);
    // The snapshot's applications unchanged, its paths united with a fresh capture; it then holds
    // the process table. A path that only processes of users other than `user` run is noted as
    // such (othersOnlyExecutablePaths); the snapshot's own paths stay the user's.
    [[nodiscard]] static RunningAppsSnapshot merged(const RunningAppsSnapshot& snapshot,
                                                    const Enumerator& enumerate = live(), uid_t user = ::getuid());
};
