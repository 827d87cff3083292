#pragma once

#include "NimbraApp/Platform/SessionWindows.h"
#include "NimbraApp/Shell/HostActions.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Processes/ProcessTerminal.h"
#include "NimbraCore/Platform/Processes/RunningApplication.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

// The desktop side of HostActions. Running applications are the user's processes from /proc; a
// quit asks each main window the application's processes have to close, as its close button does,
// so that the application may ask about unsaved work; a termination signal goes only to a process
// known to have no window of any state (SessionWindows) and to run in no terminal, where the user
// typed its work (ProcessTerminal); reveal goes to the file manager; URLs
// open in the desktop's browser. Stateless: every call reads the process list afresh, and concurrent quits keep
// their own sets.
class DesktopHostBridge {
public:
    struct Environment {
        std::function<std::vector<RunningApplication>()> runningApplications;
        std::function<QString(const QString&)> sanitizeDisplayName;
        // Adds the executable paths of every running process to the snapshot.
        std::function<RunningAppsSnapshot(const RunningAppsSnapshot&)> mergedWithProcesses;
        std::function<QString(const FileURL&)> canonicalPathKey;
        // Processes whose executable lies strictly inside the folder (this process may be among them).
        std::function<std::vector<pid_t>(const FileURL& folder)> runningPIDsInside;
        // The session's windows, opened once for each quit; null where the session is not X11 or
        // cannot be reached: then no window is asked and no signal goes.
        std::function<std::unique_ptr<SessionWindows>()> openSessionWindows;
        // The termination signal, for a process known to have no window.
        std::function<void(pid_t)> sendTerminationSignal;
        // Whether the process shows its windows on another X display than this session's (its
        // environment names another): they cannot be seen from here, so it is never signalled.
        std::function<bool(pid_t)> showsOnAnotherDisplay;
        // Whether the process runs in a terminal the user types in, and which process shows that
        // terminal's window (ProcessTerminal::of, asked with the processes that show windows).
        std::function<std::optional<ProcessTerminal::Terminal>(pid_t, const std::function<bool(pid_t)>& showsWindows)>
            terminalOf;
        std::function<void(std::chrono::milliseconds)> sleep;
        FileURL ownBundleURL;
        pid_t ownPID = 0;
        // True when something (a dangling link included) is at the path.
        std::function<bool(const FileURL&)> itemExists;
        // Called on the GUI thread.
        std::function<void(const FileURL&)> revealItem;
        std::function<void(const QUrl&)> openExternalURL;

        // `revealUnavailable` hears of an item that neither a file manager nor the folder handler
        // could show.
        static Environment live(std::function<void(const FileURL&)> revealUnavailable = {});
    };

    static constexpr const char* dockerBundleID = "com.docker.docker";
    static constexpr std::chrono::milliseconds passInterval{100};
    static constexpr int numberedPasses = 34;
    static constexpr int lastPassWithoutSignals = 10;

    static HostActions actions();
    static HostActions actions(Environment environment);

    static RunningAppsSnapshot captureRunningApps(const Environment& environment);
    // True when a quit request reached at least one running container desktop application.
    static bool quitDockerApp(const Environment& environment);
    // Blocks for up to about 3.5 s. The processes of the application are those the running check
    // gives it (AppUninstallExecutor::isApplicationProcess: its identifier, or the program file its
    // launchers run, never a name alone) and those inside bundleURL's folder. The main windows of
    // each process, in whatever state (shown, minimised, hidden by a tray icon), are asked to close
    // once, when it first has one; its dialogs never are. Once it shows a question (after the
    // request, or before it: a second quit, an open dialog), nothing more is asked: the question is
    // brought to the front and the run ends, saying `asking`. While none of its processes has a
    // window of any state, they are signalled once each, at once when none had one at the start,
    // else after about 1.1 s, and only where every window of the session can be told to its
    // process; none is while one of them runs in a terminal (the run says `inTerminal`, with the
    // process of the terminal's window where it can be told; at once where nothing was asked) or shows on
    // another display, and an AppImage's runtime only once no other of them runs. notQuit at once
    // for this program's own folder, a folder that holds it, or a relative or empty URL; quitByHand
    // at once where nothing can be asked.
    static AppQuitOutcome quitApp(const InstalledAppRecord& app, const Environment& environment);
    // Whether a process of the application (as quitApp tells them) shows a question the user can
    // see; false where none does or the session's windows cannot be read.
    static bool isAsking(const InstalledAppRecord& app, const Environment& environment);
    static void revealInFinder(const FileURL& url, const Environment& environment);
    static void openURL(const QUrl& url, const Environment& environment);
};
