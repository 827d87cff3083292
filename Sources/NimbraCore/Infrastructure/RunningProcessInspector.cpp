/*
 * Tells whether programs run from a folder or under a name, by comparing the executable paths of a
 * process listing. The listing comes from a function passed in, for which live() supplies the real
 * one. captureExecutablePaths() takes a set of paths that hasRunningExecutable() and isRunning()
 * can query repeatedly without listing again, while runningPIDs() and merged() list afresh at each
 * call.
 */
#include "NimbraCore/Infrastructure/RunningProcessInspector.h"

#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

#include <QStringList>

namespace {

QString processPathKey(const QString& path)
{
    return SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(path));
}

QString lastPathComponent(QString path)
{
    // "/opt/app/" gives "app". The size test stops at a lone "/", and a path without a slash comes
    // back whole, since lastIndexOf gives -1.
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
    // The closing slash keeps /opt/app from matching /opt/app2/bin/tool.
    QString prefix = processPathKey(inside.path());
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    std::vector<pid_t> pids;
    for (const RunningProcessEntry& entry : enumerate())
        if (processPathKey(entry.executablePath).startsWith(prefix))
            pids.push_back(entry.pid);
    return pids;
}

bool RunningProcessInspector::hasRunningExecutable(const FileURL& inside, const QSet<QString>& executablePaths)
{
    const QString folder = processPathKey(inside.path());
    // The root already ends in a slash; a second one would make "//", which ordinary paths do not
    // start with.
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    for (const QString& path : executablePaths) {
        const QString key = processPathKey(path);
        // Equality counts too, so `inside` may name a single executable as well as a folder.
        if (key == folder || key.startsWith(prefix))
            return true;
    }
    return false;
}

bool RunningProcessInspector::isRunning(const QString& executableName, const QSet<QString>& executablePaths)
{
    // Both names are composed first, so an accented letter stored as one code point equals the
    // same letter stored as base and accent. Case still matters.
    const QString name = executableName.normalized(QString::NormalizationForm_C);
    for (const QString& path : executablePaths)
        if (lastPathComponent(path).normalized(QString::NormalizationForm_C) == name)
            return true;
    return false;
}

RunningAppsSnapshot RunningProcessInspector::merged(const RunningAppsSnapshot& snapshot, const Enumerator& enumerate)
{
    // Works on a copy: only the executable paths grow, and those already in the snapshot stay even
    // if their processes have ended.
    RunningAppsSnapshot widened = snapshot;
    widened.executablePaths.unite(captureExecutablePaths(enumerate));
    return widened;
}
