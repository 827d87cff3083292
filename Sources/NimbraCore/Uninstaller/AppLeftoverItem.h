#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QString>
#include <QUuid>

#include <cstdint>

// One leftover file or folder of an application or a command-line package, as the uninstaller's
// screens and the cleanup sheet carry it. Only the fields those views read are here so far; the
// leftover search completes the record. id is fresh for every item a search produces.
struct AppLeftoverItem {
    QUuid id;
    FileURL url;
    QString displayName;
    QString folder;                  // label of the folder that holds the item
    std::int64_t allocatedBytes = 0;
    bool isSharedLocked = false;     // another application uses it: never removed
    bool requiresAdmin = false;      // outside the home folder: removed with administrator approval

    friend bool operator==(const AppLeftoverItem&, const AppLeftoverItem&) = default;
};
