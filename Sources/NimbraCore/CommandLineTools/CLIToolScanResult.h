#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"

#include <QStringList>

#include <vector>

// The packages of one manager or of all of them. listingSucceeded is false when some listing was
// not read completely: then a package's absence from records proves nothing, and the leftover
// matcher cannot rule out that a folder is shared.
struct CLIToolScanResult {
    std::vector<CLIToolRecord> records;
    QStringList warnings; // one line per problem met while listing
    bool listingSucceeded = true;

    // No records, no warnings, a successful listing.
    [[nodiscard]] static CLIToolScanResult empty() { return {}; }

    friend bool operator==(const CLIToolScanResult&, const CLIToolScanResult&) = default;
};
