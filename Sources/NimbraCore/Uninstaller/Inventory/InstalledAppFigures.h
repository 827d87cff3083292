#pragma once

#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What measuring a listing adds to its rows (InstalledAppScanner::listRows): each application's
// size, the packages only it needs and its origin, by the application's pathKey. A plain value.
struct InstalledAppFigures {
    struct Figures {
        std::int64_t allocatedBytes = 0;
        std::vector<ExclusivePackage> exclusivePackages;
        std::optional<QString> origin;

        friend bool operator==(const Figures&, const Figures&) = default;
    };
    QHash<QString, Figures> byPathKey;

    // The figures of these measured records.
    [[nodiscard]] static InstalledAppFigures of(const std::vector<InstalledAppRecord>& records);
    // Sets the record's figures; false, leaving it as it is, when none are held for it.
    bool applyTo(InstalledAppRecord& record) const;
    // Sets the figures of every record that has some; false when some record has none.
    bool applyTo(std::vector<InstalledAppRecord>& records) const;

    friend bool operator==(const InstalledAppFigures&, const InstalledAppFigures&) = default;
};
