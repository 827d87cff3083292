#pragma once

#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QStringList>

#include <vector>

// The leftover matcher's full inspection of one application.
struct AppInspectionResult {
    std::vector<AppLeftoverItem> items; // largest first
    QStringList warnings;
    AppBundleInspection bundle;
};
