#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverSearchNames.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Where well-known applications keep data that the name rules cannot attribute: editors'
// extension dot-folders, browsers' profile and cache folders, JetBrains tools' versioned folders
// and configuration folders named after an application. Looks only at the file system (existence
// without following a final link, one-level listings); reports nothing. A Flatpak keeps all its
// data in its own sandbox folder, so no rule applies to one. Stateless; any thread.
namespace KnownAppComponentRules {

struct RuleHit {
    FileURL url;
    QString folder;
    AppComponentCategory category = AppComponentCategory::appSupport;
    SafetyLevel safety = SafetyLevel::safe;
    bool isSelectedByDefault = false;
    std::optional<QString> note;

    friend bool operator==(const RuleHit&, const RuleHit&) = default;
};

// One place of the table that exists, whichever application it belongs to.
struct KnownPlace {
    QString product;  // the application's name ("Visual Studio Code")
    QStringList keys; // lower case: what stands for the application (desktop-file ids, programs, packages, Flatpak ids)
    RuleHit hit;
};

// In this order: the table rows of the application (by any launcher's desktop-file id or program,
// or its Debian package, lower-cased) that no other installed owner answers to by any of the row's
// keys (firefox and firefox-esr share ~/.mozilla/firefox; a Flatpak keeps its data in its sandbox
// and shares nothing), its JetBrains folders, its configuration folder. Only caches are safe and
// preselected: settings, profiles and data are for review.
[[nodiscard]] std::vector<RuleHit> hits(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                                        const PlatformLocations& locations,
                                        const InstalledOwnerTable& owners = InstalledOwnerTable::none());
// The same for one application's search, whose names the rules work out once (LeftoverSearchNames).
[[nodiscard]] std::vector<RuleHit> hits(const LeftoverSearchNames& search, const PlatformLocations& locations);

// Every place of the table that exists, in table order: where to look for what a removed
// application left.
[[nodiscard]] std::vector<KnownPlace> existingPlaces(const PlatformLocations& locations);
// The URL is exactly one of the table's places for these locations.
[[nodiscard]] bool isKnownPlace(const FileURL& url, const PlatformLocations& locations);

// The key JetBrains folders begin with: the application's own name lower-cased without "intellij ",
// edition words, version numbers and blanks; "intellijidea" for IDEA. Empty for another application.
[[nodiscard]] QString jetBrainsProductKey(const InstalledAppRecord& app);

} // namespace KnownAppComponentRules
