#pragma once

#include "NimbraApp/Shell/AppQuitResult.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// The desktop effects that the store, the engines and the views ask of the application shell.
// Every closure may be called from any thread; the desktop implementation does its GUI work on the
// GUI thread. The two quit actions block for up to a few seconds while they wait for the
// application to go away: call them from a worker thread, never from the GUI thread.
struct HostActions {
    std::function<RunningAppsSnapshot()> captureRunningApps;
    // True when a quit request reached at least one running container desktop application.
    std::function<bool()> quitDockerApp;
    // Asks the application to quit as the user's click on its windows' close buttons would, and
    // waits; says how that ended. Its processes are those the running check gives it
    // (AppUninstallExecutor::isApplicationProcess).
    std::function<AppQuitResult(const InstalledAppRecord& app)> quitApp;
    std::function<void(const FileURL&)> revealInFinder;
    // Opens only https URLs with a host; anything else is ignored.
    std::function<void(const QUrl&)> openURL;

    // Closures that do nothing: an empty snapshot, false from the container quit, notQuit.
    static HostActions inert()
    {
        return HostActions{
            [] { return RunningAppsSnapshot::empty(); },
            [] { return false; },
            [](const InstalledAppRecord&) { return AppQuitResult::notQuit; },
            [](const FileURL&) {},
            [](const QUrl&) {},
        };
    }
};
