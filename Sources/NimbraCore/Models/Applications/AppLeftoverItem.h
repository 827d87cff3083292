#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"
#include "NimbraCore/Models/Applications/AppInstallOwner.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"
#include "NimbraCore/Models/Applications/LeftoverMatchKind.h"

#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// One leftover file or folder of an application or a command-line package: what the searches
// produce, the uninstaller's screens show and the removals consume. A plain value, safe to pass
// between threads. id is fresh for every item a search produces, so two searches never give equal
// items for one path.
struct AppLeftoverItem {
    QUuid id;
    FileURL url;
    QString displayName;             // the last component of url
    QString folder;                  // where it lies: a LeftoverFolder label, a vendor path under
                                     // one, "Home", or the absolute parent folder of a system item
    std::int64_t allocatedBytes = 0;
    LeftoverMatchKind matchKind = LeftoverMatchKind::bundleID;
    AppComponentCategory componentCategory = AppComponentCategory::appSupport;
    SafetyLevel safety = SafetyLevel::safe; // caution: the attribution needs the user's review
    bool isSelectedByDefault = false;
    bool isSharedLocked = false; // another installed application uses it: shown, never selected or removed
    bool requiresAdmin = false;  // outside the home folder: removed with administrator approval
    std::optional<QString> pkgReceiptID; // the package whose records list it
    std::optional<QString> note;         // English; the translation tables use it as the key
    // The entry at url when the search measured it: a removal leaves the item alone when the path
    // names another entry by then. Set by every search (none when the entry could not be
    // examined); an administrator item carries it into PrivilegedUninstallPlan::removeTargets.
    // None (parts an uninstall adds itself): whatever the path names is removed, as validated.
    std::optional<ItemIdentity> identity;
    // Of an orphan whose package the records show removed: the day the package history gives for
    // the removal (its local time), none when no kept log does.
    std::optional<QDate> removedOn;
    // A package of otherApplications: the applications that go with it (ExclusivePackage::
    // applications). Empty for every other item.
    std::vector<ExclusivePackage::Application> otherApplications;
    // Of a package only the application needs: its commands that start the application's program,
    // which the uninstall takes (VLC's /usr/bin/qvlc, of vlc-plugin-qt): once it is gone they run
    // nothing. Such a package whose every command is one of them is selected by default; one that
    // stays leaves them behind, and the confirmation names them.
    QStringList commandsStartingProgram;

    AppLeftoverItem() = default;
    // An absent category is inferred from the folder label and the administrator flag.
    AppLeftoverItem(QUuid id, FileURL url, QString displayName, QString folder, std::int64_t allocatedBytes,
                    LeftoverMatchKind matchKind, std::optional<AppComponentCategory> componentCategory,
                    SafetyLevel safety, bool isSelectedByDefault, bool isSharedLocked, bool requiresAdmin,
                    std::optional<QString> pkgReceiptID, std::optional<QString> note);

    // The group of a folder label, first rule that applies, compared lower-cased: autostart,
    // systemd and launch folders anywhere in it; then any administrator item; then cache,
    // configuration and log folders by their leading name; then "Home" and dot-folders; then data.
    [[nodiscard]] static AppComponentCategory inferredCategory(const QString& folder, bool requiresAdmin);

    // The item of a package only the application needs, of the application's package manager: in
    // the exclusivePackages group, named and measured as the package, caution and never selected
    // by itself, with exclusivePackageNote. Its url is the package's place; its folder names the
    // manager ("Debian package", "Flatpak runtime", "Snap"). It is not removed by path but by the
    // package manager, with the application (requiresAdmin stays false: the application's own
    // removal asks for approval where it needs one). A package other applications go with is in
    // the otherApplications group instead, names them, and carries otherApplicationsNote.
    [[nodiscard]] static AppLeftoverItem exclusivePackage(const ExclusivePackage& package, AppInstallOwner::Kind manager);
    // Removed by the package manager with the application (either group above).
    [[nodiscard]] bool isExclusivePackage() const
    {
        return componentCategory == AppComponentCategory::exclusivePackages
            || componentCategory == AppComponentCategory::otherApplications;
    }
    // Settings, profiles or data the user would miss (the data, settings and home-folder groups of
    // the user's own files), as opposed to what a program makes again or what only starts it:
    // caches, logs, launchers, icons, services, system files and packages.
    [[nodiscard]] bool holdsUserData() const;
    inline static const QString exclusivePackageNote =
        QStringLiteral("Only this app needs it. The package manager removes it with the app; it can't be put back from the Trash.");
    inline static const QString otherApplicationsNote =
        QStringLiteral("Another app goes with it. The package manager removes it with the app; it can't be put back from the Trash.");

    friend bool operator==(const AppLeftoverItem&, const AppLeftoverItem&) = default;
};

size_t qHash(const AppLeftoverItem& item, size_t seed = 0) noexcept;
