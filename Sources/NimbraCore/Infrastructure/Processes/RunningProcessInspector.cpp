/*
 * Answers which executables are running, by matching their paths against a folder or a name.
 * Folder questions turn both sides into canonical keys and compare by prefix; the name question
 * compares last path components. A caller judging many folders can capture the set of paths once
 * and pass it to the set-based questions, whose keys come from one process-wide table behind a
 * mutex.
 */
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

QString processPathKey(const QString& path)
{
    return SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(path));
}

// The keys of the executable paths of a set, remembered: a scan asks about the same few paths once
// for every folder it judges, and a key depends on the text alone. Left to the end of the program:
// pool threads may still ask while it exits.
std::vector<QString> rememberedKeys(const QSet<QString>& executablePaths)
{
    static std::mutex mutex;
    static auto* const keys = new QHash<QString, QString>();
    std::vector<QString> found;
    found.reserve(size_t(executablePaths.size()));
    const std::lock_guard lock(mutex);
    // The size is checked once per call, before the loop, so a call may push the table past 4096
    // by its number of new paths; the next call then empties it. Emptying costs only
    // recomputation.
    if (keys->size() > 4096)
        keys->clear();
    for (const QString& path : executablePaths) {
        auto known = keys->constFind(path);
        if (known == keys->cend())
            known = keys->insert(path, processPathKey(path));
        found.push_back(*known);
    }
    return found;
}

QString lastPathComponent(QString path)
{
    // Trailing slashes go first, or "/opt/app/" would give an empty name. Without any slash
    // lastIndexOf gives -1 and the whole text is returned.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

RunningProcessInspector::Enumerator RunningProcessInspector::live()
{
    return [] { return ProcFsProcessTable().enumerate(); };
}

QSet<QString> RunningProcessInspector::captureExecutablePaths(const Enumerator& enumerate)
{
    QSet<QString> paths;
    for (const RunningProcessEntry& entry : enumerate())
        paths.insert(entry.executablePath);
    return paths;
}

std::vector<pid_t> RunningProcessInspector::runningPIDs(const FileURL& inside, const Enumerator& enumerate)
{
    QString prefix = processPathKey(inside.path());
    // The closing slash keeps siblings out: "/opt/app/" does not match "/opt/app2/run".
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    std::vector<pid_t> pids;
    for (const RunningProcessEntry& entry : enumerate())
        if (processPathKey(entry.executablePath).startsWith(prefix))
            pids.push_back(entry.pid);
    return pids;
}

std::vector<QString> RunningProcessInspector::executableKeys(const QSet<QString>& executablePaths)
{
    return rememberedKeys(executablePaths);
}

bool RunningProcessInspector::hasRunningExecutable(const FileURL& inside, const QSet<QString>& executablePaths)
{
    if (executablePaths.isEmpty())
        return false;
    const QString folder = processPathKey(inside.path());
    // The root already ends in a slash; a second one would make "//", which "/usr/bin/x" does not
    // start with. The folder's own key lacks the closing slash, hence the separate equality test
    // below.
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    const std::vector<QString> keys = rememberedKeys(executablePaths);
    return std::any_of(keys.begin(), keys.end(),
                       [&](const QString& key) { return key == folder || key.startsWith(prefix); });
}

bool RunningProcessInspector::isRunning(const QString& executableName, const QSet<QString>& executablePaths)
{
    const QString name = executableName.normalized(QString::NormalizationForm_C);
    for (const QString& path : executablePaths)
        if (lastPathComponent(path).normalized(QString::NormalizationForm_C) == name)
            return true;
    return false;
}

RunningAppsSnapshot RunningProcessInspector::merged(const RunningAppsSnapshot& snapshot, const Enumerator& enumerate,
                                                    uid_t user)
{
    RunningAppsSnapshot widened = snapshot;
    // Paths known to be run by the user: those of the snapshot, less the ones it already marks as
    // run by others only.
    QSet<QString> users = snapshot.executablePaths;
    users.subtract(snapshot.othersOnlyExecutablePaths);
    for (const RunningProcessEntry& entry : enumerate()) {
        widened.executablePaths.insert(entry.executablePath);
        // A process whose owner could not be read may be the user's.
        if (entry.owner && *entry.owner != user)
            widened.othersOnlyExecutablePaths.insert(entry.executablePath);
        else
            users.insert(entry.executablePath);
    }
    // Subtracted only after the whole enumeration, since entries come in no promised order: a path
    // run by both uid 0 and the user lands in both sets and must end up unmarked.
    widened.othersOnlyExecutablePaths.subtract(users);
    widened.holdsProcessTable = true;
    return widened;
}
