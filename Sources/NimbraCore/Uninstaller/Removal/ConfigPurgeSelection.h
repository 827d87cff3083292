#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QStringList>

#include <functional>
#include <vector>

// Which Debian packages an approved batch may purge. A purge removes every configuration file a
// removed package left, chosen or not, so a package is purged only when each of its configuration
// items that still exists was chosen; its chosen items are then reported on by the batch. A receipt
// named without chosen items is purged only when nothing of it is left to take (the purge then just
// forgets its record). Pure; any thread.
struct ConfigPurgeSelection {
    // The existing configuration items of a package.
    using ConfigItems = std::function<std::vector<FileURL>(const QString& package)>;

    QStringList packages;                  // to purge, in first-seen order
    std::vector<AppLeftoverItem> targets;  // chosen items of those packages, in input order
    std::vector<AppLeftoverItem> uncovered; // chosen items of packages that cannot be purged

    // A configuration file of a Debian package: only its package's purge removes it.
    [[nodiscard]] static bool isPurgeItem(const AppLeftoverItem& item);
    [[nodiscard]] static ConfigPurgeSelection select(const std::vector<AppLeftoverItem>& chosen,
                                                     const QStringList& receiptIDs, const ConfigItems& configItems);
};
