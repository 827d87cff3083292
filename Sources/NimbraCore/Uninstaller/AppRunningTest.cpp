#include "NimbraCore/Uninstaller/AppRunningTest.h"

#include "NimbraCore/Infrastructure/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

namespace AppRunningTest {

bool isRunning(const InstalledAppRecord& app, const RunningAppsSnapshot& snapshot)
{
    const QString bundleKey = SafetyBlocklistRules::canonicalPathKey(app.bundleURL);
    for (const auto& running : snapshot.apps) {
        if (!app.id.isEmpty() && running.bundleID && running.bundleID->compare(app.id, Qt::CaseInsensitive) == 0)
            return true;
        if (running.bundleURL && SafetyBlocklistRules::canonicalPathKey(*running.bundleURL) == bundleKey)
            return true;
    }
    if (RunningProcessInspector::hasRunningExecutable(app.bundleURL, snapshot.executablePaths))
        return true;
    // A desktop entry names the program it starts; that program running is the application running.
    return !app.executableName.isEmpty() &&
           RunningProcessInspector::isRunning(app.executableName, snapshot.executablePaths);
}

} // namespace AppRunningTest
