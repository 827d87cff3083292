#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Uninstaller/AppInstallOwner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One installed application: a desktop entry shown in the menus, with what installed it. Equal
// when every field is. pathKey, the canonical key of bundleURL, identifies the application
// everywhere (selections, batch keys, leftover ownership); id does not: two copies of one
// application (say a Flatpak in both installations) give two records with one id.
struct InstalledAppRecord {
    QString id;          // the desktop-file id ("org.gnome.Calculator", "firefox-esr"); never empty
    QString pathKey;     // derived from bundleURL by the constructor
    QString displayName; // the Name in the user's language, cleaned by sanitizeDisplayName; never empty
    QString bundleName;  // the untranslated Name, cleaned likewise; never empty
    FileURL bundleURL;   // the desktop entry file
    QString version;     // the owner's version; empty when unknown
    std::int64_t allocatedBytes = 0;      // the owner's installed files on disk
    std::optional<QDateTime> installedAt; // when the owner installed or last updated it
    std::optional<QString> teamID;        // no signing teams here: always none
    QStringList applicationGroups;        // no application groups here: always empty
    bool isProtected = false; // part of the system, the desktop or Korvane: never uninstalled
    AppInstallOwner owner;
    QString executableName; // the program the entry runs (last path component), empty when none
    std::optional<QString> windowClass; // StartupWMClass

    InstalledAppRecord() = default;
    InstalledAppRecord(QString id, QString displayName, QString bundleName, FileURL bundleURL, QString version,
                       std::int64_t allocatedBytes, std::optional<QDateTime> installedAt,
                       std::optional<QString> teamID, QStringList applicationGroups, bool isProtected,
                       AppInstallOwner owner = {}, QString executableName = {},
                       std::optional<QString> windowClass = std::nullopt);

    friend bool operator==(const InstalledAppRecord&, const InstalledAppRecord&) = default;
};
