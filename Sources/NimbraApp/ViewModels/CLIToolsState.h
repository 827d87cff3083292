#pragma once

#include "NimbraApp/ViewModels/CLIToolManagerFilter.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// Everything the command-line tab shows, held by the store as one observed value. leftovers,
// selectedLeftoverIDs and leftoverOwnerID always describe selected; the owner, when present, is
// the selected package's id (a locked package gets it at once, with no leftover search).
struct CLIToolsState {
    std::vector<CLIToolRecord> records; // in the listing's order
    QStringList warnings;
    // Whether the last applied listing was read completely; true before any listing.
    bool listingSucceeded = true;
    bool isLoading = false;
    bool hasLoaded = false;
    QString searchText;
    CLIToolManagerFilter managerFilter = CLIToolManagerFilter::all;
    std::optional<CLIToolRecord> selected;
    std::vector<AppLeftoverItem> leftovers;
    QSet<QUuid> selectedLeftoverIDs; // never a shared-locked item
    bool isLoadingLeftovers = false;
    std::optional<QString> leftoverOwnerID;

    friend bool operator==(const CLIToolsState&, const CLIToolsState&) = default;
};
