#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Starting the menu-bar helper at login through a freedesktop autostart entry,
// <config home>/autostart/<main id>.menubar.desktop, that runs the helper found beside the main
// executable. Stateless: the entry file is the only state. GUI thread (quick file operations).
class LaunchAtLogin {
public:
    // requiresApproval exists for the settings screen; autostart entries never need approval.
    enum class State { enabled, disabled, requiresApproval, unavailable };

    struct Environment {
        QString bundleID;
        std::optional<FileURL> executablePath;
        FileURL helperExecutablePath;
        FileURL autostartDir;
        std::function<bool(const FileURL&)> isExecutableFile;

        // This program's executable and the helper beside it, under $XDG_CONFIG_HOME/autostart.
        static Environment live();
    };

    static inline const QString unavailableMessage = QStringLiteral("Available when the system tray helper is installed beside Korvane.");
    static inline const QString menuBarOnlyArgument = QStringLiteral("--menu-bar-only");

    // enabled only when the entry exists, is switched on, and runs the helper that is there;
    // unavailable when the main executable is unknown or no helper executable lies beside it.
    static State state(const Environment& environment);
    // None on success, else a message for the user. Enabling rewrites the entry; disabling removes
    // it, and a missing entry is no error.
    static std::optional<QString> setEnabled(bool enabled, const Environment& environment);
    // Rewrites an entry that starts some other program (such as the main program itself) so that
    // it starts the helper; a user without an entry is not enrolled.
    static void migrateLegacyIfNeeded(const Environment& environment);
    static bool wasLaunchedAsLoginItem(const QStringList& arguments);

    static FileURL entryURL(const Environment& environment);
};
