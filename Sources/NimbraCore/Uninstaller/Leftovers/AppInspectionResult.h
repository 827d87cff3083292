#pragma once

#include "NimbraCore/Uninstaller/AppBundleInspection.h"
#include "NimbraCore/Uninstaller/AppLeftoverItem.h"

#include <QStringList>

#include <vector>

// The leftover matcher's full inspection of one application.
struct AppInspectionResult {
    std::vector<AppLeftoverItem> items; // largest first
    QStringList warnings;
    AppBundleInspection bundle;
};
