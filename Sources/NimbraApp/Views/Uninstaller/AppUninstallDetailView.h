#pragma once

#include "NimbraCore/Models/AppLanguage.h"
#include "NimbraCore/Uninstaller/InstalledAppRecord.h"

#include <QWidget>

// The right-hand pane of the installed-applications tab.
class AppUninstallDetailView : public QWidget {
    Q_OBJECT
public:
    // The list row's summary: "v" and the version, then the installation day, joined by " · ";
    // without either, the folder that holds the application's desktop entry.
    [[nodiscard]] static QString rowMetaLine(const InstalledAppRecord& app, AppLanguage language);
    // The header's summary: "Version " and the version, "Installed " and the day, and always the
    // folder of the desktop entry, joined by " · ".
    [[nodiscard]] static QString metaLine(const InstalledAppRecord& app, AppLanguage language);
    // What installed the application: its Debian package, Flatpak or snap (with where it came
    // from when known), or an install by the user.
    [[nodiscard]] static QString ownerLine(const InstalledAppRecord& app, AppLanguage language);
};
