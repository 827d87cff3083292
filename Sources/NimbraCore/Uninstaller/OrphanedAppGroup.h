#pragma once

#include "NimbraCore/Uninstaller/AppLeftoverItem.h"

#include <QString>

#include <cstdint>
#include <vector>

// The leftovers of one application that is no longer installed, grouped under the identifier they
// were derived from. A plain value; equal when every field is (items element by element).
struct OrphanedAppGroup {
    QString id;          // the group's root identifier, lower-case; unique within one scan result
    QString displayName; // the name shown for the group
    std::vector<AppLeftoverItem> items; // in the scanner's order

    [[nodiscard]] std::int64_t totalBytes() const
    {
        std::int64_t sum = 0;
        for (const auto& item : items)
            sum += item.allocatedBytes;
        return sum;
    }

    friend bool operator==(const OrphanedAppGroup&, const OrphanedAppGroup&) = default;
};
