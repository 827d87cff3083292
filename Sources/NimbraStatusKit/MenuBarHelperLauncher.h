#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Starting the menu-bar helper when items are to be shown, and asking it to exit. GUI thread only.
class MenuBarHelperLauncher {
public:
    struct Environment {
        std::function<void(const QString& notificationName)> post;
        // Whether a program with this identifier runs (it owns the identifier's bus name).
        std::function<bool(const QString& bundleID)> isApplicationRunning;
        std::function<bool(const FileURL&)> fileExists;
        // Whether a process of the user that has not exited runs this executable.
        std::function<bool(const FileURL& executable)> isExecutableRunning;
        // Starts the executable without arguments, detached from this program; failures are ignored.
        std::function<void(const FileURL& executable)> startDetached;

        // The real session bus, /proc and process start. The shared preferences, when given, are
        // synced before each notification so that the helper reloads what was just written.
        static Environment live(std::shared_ptr<QSettings> sharedDefaults = {});
    };

    // Always posts settings-changed first. Then, when items are to be shown and no helper runs
    // (neither by identifier nor by executable), starts the helper found beside the main program
    // if it exists. The completion, when given, is called exactly once, on the calling thread,
    // before this returns; nothing here stops a running helper.
    static void syncHelper(bool hasVisibleItems, const FileURL& mainBundleURL, const std::optional<FileURL>& mainExecutableURL,
                           const QString& mainBundleID, const std::function<void()>& completion = {},
                           const Environment& environment = Environment::live());

    // Posts the terminate notification; does not wait for the helper.
    static void terminateHelper(const Environment& environment = Environment::live());
};
