#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QDBusConnection>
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
        // Whether a program with this identifier runs in this login session: it owns the
        // identifier's name on the session bus. A helper of another session (another display,
        // another bus) does not count, so each session gets its own.
        std::function<bool(const QString& bundleID)> isApplicationRunning;
        std::function<bool(const FileURL&)> fileExists;
        // Starts the executable without arguments, detached from this program; failures are ignored.
        std::function<void(const FileURL& executable)> startDetached;

        // The given bus (the session bus) and the real process start. The shared preferences, when
        // given, are synced before each notification so that the helper reloads what was just written.
        static Environment live(std::shared_ptr<QSettings> sharedDefaults = {},
                                QDBusConnection bus = QDBusConnection::sessionBus());
    };

    // Always posts settings-changed first. Then, when items are to be shown and no helper owns its
    // name on this session's bus, starts the helper found beside the main program if it exists (a
    // helper started twice ends at once, as it cannot take the name). The completion, when given,
    // is called exactly once, on the calling thread, before this returns; nothing here stops a
    // running helper.
    static void syncHelper(bool hasVisibleItems, const FileURL& mainBundleURL, const std::optional<FileURL>& mainExecutableURL,
                           const QString& mainBundleID, const std::function<void()>& completion = {},
                           const Environment& environment = Environment::live());

    // Posts the terminate notification; does not wait for the helper.
    static void terminateHelper(const Environment& environment = Environment::live());
};
