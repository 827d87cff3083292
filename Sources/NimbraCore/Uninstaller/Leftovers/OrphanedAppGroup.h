#pragma once

#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QString>

#include <cstdint>
#include <vector>

// The leftovers of one application that is no longer installed, grouped under its identifier. A
// plain value; equal when every field (and every item) is.
struct OrphanedAppGroup {
    QString id;          // the group's identifier, lower case ("org.vendor.app", a snap or package name)
    QString displayName; // what the group is called in the list
    std::vector<AppLeftoverItem> items;

    [[nodiscard]] std::int64_t totalBytes() const
    {
        std::int64_t total = 0;
        for (const AppLeftoverItem& item : items)
            total += item.allocatedBytes;
        return total;
    }

    friend bool operator==(const OrphanedAppGroup&, const OrphanedAppGroup&) = default;
};
