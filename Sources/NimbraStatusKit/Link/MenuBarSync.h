#pragma once

#include "NimbraStatusKit/Link/MenuBarSyncObserver.h"

#include <QDBusConnection>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The link between the main program and the menu-bar helper: bundle identifiers, the preferences
// file both programs share, and three notifications carried as signals on the session bus. Both
// programs use these from their GUI thread.
class MenuBarSync {
public:
    static inline const QString defaultMainBundleID = QStringLiteral("com.korvane.app");
    static inline const QString helperBundleIDSuffix = QStringLiteral(".menubar");
    static inline const QString settingsChangedNotification = QStringLiteral("com.korvane.app.menuBarSettingsChanged");
    static inline const QString terminateHelperNotification = QStringLiteral("com.korvane.app.menuBarTerminate");
    static inline const QString quitMainAppNotification = QStringLiteral("com.korvane.app.quitCompletely");

    // Where the notifications travel on the bus.
    static inline const QString busPath = QStringLiteral("/com/korvane/app/MenuBarLink");
    static inline const QString busInterface = QStringLiteral("com.korvane.app.MenuBarLink");

    using ObserverToken = std::unique_ptr<MenuBarSyncObserver>;

    // Absent or empty: the default identifier; a trailing ".menubar" after at least one character
    // is dropped; anything else is returned as it is.
    static QString mainBundleID(const std::optional<QString>& bundleID);
    static QString helperBundleID(const QString& mainBundleID);

    // The signal member that carries a notification name; none for a name outside the three.
    static std::optional<QString> signalMember(const QString& notificationName);

    // The INI file both programs read and write: <config home>/Korvane/<main id>.ini, the config
    // home defaulting to $XDG_CONFIG_HOME (~/.config). An identifier that is not a plain file name
    // opens the default identifier's file. INI keeps text only, so values read back after a reload
    // are text and must be parsed by type. Callers own the returned object and use it on one thread.
    static std::shared_ptr<QSettings> sharedDefaults(const QString& mainBundleID, const QString& configHome = {});

    // Broadcasts a notification with no contents. When flushFirst is given it is synced to disk
    // before the signal leaves, so that a receiver that reloads sees what was just written. False
    // when the name is unknown or the bus is not reachable.
    static bool post(const QString& notificationName, QSettings* flushFirst = nullptr,
                     QDBusConnection bus = QDBusConnection::sessionBus());
    // Runs the handler on the calling thread for every broadcast of the name from any sender;
    // when reloadFirst is given it is synced (re-read) before each call. The registration lasts as
    // long as the token. A null token for an unknown name.
    static ObserverToken observe(const QString& notificationName, std::function<void()> handler,
                                 std::shared_ptr<QSettings> reloadFirst = {},
                                 QDBusConnection bus = QDBusConnection::sessionBus());
    static void removeObserver(ObserverToken& token);

    // Single instance and "is it running": each program owns the bus name of its identifier.
    // claimInstance is false when another process owns it already (or there is no bus).
    static bool claimInstance(const QString& bundleID, QDBusConnection bus = QDBusConnection::sessionBus());
    static bool isRunning(const QString& bundleID, QDBusConnection bus = QDBusConnection::sessionBus());

    // The running main program answers "reopen" on the bus (it opens or raises its window, on the
    // screen last shown) and "showOverview" (the same, on the Overview); true when it took the
    // request.
    static inline const QString mainObjectPath = QStringLiteral("/com/korvane/app/Main");
    static inline const QString mainInterface = QStringLiteral("com.korvane.app.Main");
    static bool askToReopen(const QString& mainBundleID, QDBusConnection bus = QDBusConnection::sessionBus());
    static bool askToShowOverview(const QString& mainBundleID, QDBusConnection bus = QDBusConnection::sessionBus());
    // The argument that makes a newly started main program ask for the Overview when another
    // instance already runs (a new one opens on the Overview anyway).
    static inline const QString showOverviewArgument = QStringLiteral("--show-overview");

private:
    static bool askMainProgram(const QString& mainBundleID, const QString& method, QDBusConnection bus);
};
