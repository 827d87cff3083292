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
    std::function<AppQuitOutcome(const InstalledAppRecord& app)> quitApp;
    // Whether the application shows a question now (a dialog of one of its processes the user can
    // see), as a quit that ended `asking` found it; false where it shows none or its windows
    // cannot be read. May block briefly on the window system.
    std::function<bool(const InstalledAppRecord& app)> isAsking;
    std::function<void(const FileURL&)> revealInFinder;
    // Opens only https URLs with a host; anything else is ignored.
    std::function<void(const QUrl&)> openURL;

    // Closures that do nothing: an empty snapshot, false from the container quit, notQuit, no
    // question.
    static HostActions inert()
    {
        return HostActions{
            [] { return RunningAppsSnapshot::empty(); },
            [] { return false; },
            [](const InstalledAppRecord&) { return AppQuitOutcome{}; },
            [](const InstalledAppRecord&) { return false; },
            [](const FileURL&) {},
            [](const QUrl&) {},
        };
    }
};
