#pragma once

#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/SafetyLevel.h"
#include "NimbraCore/Uninstaller/AppComponentCategory.h"
#include "NimbraCore/Uninstaller/LeftoverMatchKind.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// One leftover file or folder of an application or a command-line package: found by the leftover
// searches, shown grouped by componentCategory, removed by the uninstall executors. A plain value;
// id is fresh for every item a search produces, so two searches never merge into one set.
struct AppLeftoverItem {
    QUuid id;
    FileURL url;
    QString displayName;             // the last component of url
    QString folder;                  // label of the folder that holds the item
    std::int64_t allocatedBytes = 0;
    bool isSharedLocked = false;     // another owner uses it too: shown, never selected or removed
    bool requiresAdmin = false;      // outside the home folder: removed with administrator approval
    LeftoverMatchKind matchKind = LeftoverMatchKind::bundleID;
    AppComponentCategory componentCategory = AppComponentCategory::appSupport;
    SafetyLevel safety = SafetyLevel::caution; // caution: the attribution needs the user's review
    bool isSelectedByDefault = false;
    std::optional<QString> pkgReceiptID; // the package receipt that installed it
    std::optional<QString> note;         // English; a key of the message translations

    // The group of a folder label, first rule that applies, on the label lower-cased: launch
    // services anywhere in it; then any administrator item is a system file; then caches,
    // preferences, logs and home configuration by the label's beginning; application data otherwise.
    [[nodiscard]] static AppComponentCategory inferredCategory(const QString& folder, bool requiresAdmin);

    friend bool operator==(const AppLeftoverItem&, const AppLeftoverItem&) = default;
};
