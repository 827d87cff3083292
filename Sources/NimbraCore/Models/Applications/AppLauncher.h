#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>

// One more desktop entry of an application's owner, shown in menus beside the application's own:
// XTerm's package also installs "UXTerm", Mousepad's its settings dialog. Removing the owner
// removes it too.
struct AppLauncher {
    QString id;             // the desktop-file id, without ".desktop"
    QString displayName;    // the Name in the user's language, cleaned like the application's
    FileURL url;            // the desktop entry file
    QString executableName; // the program its Exec line runs (last path component), empty when none
    std::optional<QString> windowClass; // StartupWMClass
    QString bundleName;                 // the untranslated Name, cleaned likewise

    friend bool operator==(const AppLauncher&, const AppLauncher&) = default;
};
