#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>

#include <cstdint>

// One installed application bundle, as the uninstaller's screens and the cleanup sheet carry it.
// Only the fields those views read are here so far; the application inventory completes the
// record. pathKey (the canonical key of the bundle path) identifies the application everywhere.
struct InstalledAppRecord {
    QString pathKey;
    QString displayName;
    FileURL bundleURL;
    std::int64_t allocatedBytes = 0;

    friend bool operator==(const InstalledAppRecord&, const InstalledAppRecord&) = default;
};
