#pragma once

#include "NimbraCore/Models/RunningAppsSnapshot.h"
#include "NimbraCore/Uninstaller/InstalledAppRecord.h"

// Whether an installed application runs in a snapshot of the running applications. Pure; any
// thread. The application runs when a running entry has its id (ignoring case) or its entry file,
// when a running executable lies inside that file's path, or when a running process's executable
// has the application's executable name.
namespace AppRunningTest {

[[nodiscard]] bool isRunning(const InstalledAppRecord& app, const RunningAppsSnapshot& snapshot);

} // namespace AppRunningTest
