#pragma once

#include "NimbraCore/Uninstaller/Inventory/InstalledAppFigures.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <functional>
#include <utility>
#include <vector>

// A listing of the installed applications as the uninstaller's load gives it: the rows, and, when
// they come before their figures, the measuring that gives those (InstalledAppRows::measure), which
// the store runs on a worker once the rows are shown. Rows without a measuring are final.
struct InstalledAppListing {
    std::vector<InstalledAppRecord> apps;
    std::function<InstalledAppFigures()> measure;

    // From final rows, as a load that measures nothing later gives them.
    InstalledAppListing(std::vector<InstalledAppRecord> apps = {}, std::function<InstalledAppFigures()> measure = {})
        : apps(std::move(apps)), measure(std::move(measure))
    {
    }
};
