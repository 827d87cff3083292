#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/ViewModels/AppSizesState.h"
#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The widget-free part of the welcome page's capacity footer and quick-access card. Pure; GUI
// thread. The volume is named by its real identity.
class WelcomeCardsModel {
public:
    WelcomeCardsModel() = delete;

    struct MetricColumn {
        enum class Dot { used, free };
        Dot dot = Dot::used;
        QString value;
        QString label;
        bool bordered = false;
    };

    struct Footer {
        QString readiness;
        std::optional<QString> lowSpaceBadge;
        std::array<MetricColumn, 2> columns; // Used, Free
        // The space kept for the system, named only where it is large enough to matter: then
        // used, free and reserved add up to the total.
        std::optional<QString> reservedValue;
        QString reservedLabel;
        QString totalValue;
        QString totalLabel;
        ColorChoice usedColor; // caution while low, else accent
        // The used space, of what the user can fill (used and free).
        double usedFraction = 0;
        QString barAccessibilityLabel;
        QString barAccessibilityValue;
        ColorChoice border;
        double borderWidth = 1;
    };

    struct QuickAccess {
        QString title;
        QString volumeTag;
        QString appsTitle;
        QString appsSubtitle;
        QString manageTitle;
        QString modulesTitle;
        QString moduleNames;
        QString scanFolderText;
        QString settingsTooltip;
        QString safetyTitle;
        QString safetySubtitle;
        QString trashFirst;
    };

    struct InstalledApps {
        std::size_t count = 0;
        std::int64_t bytes = 0;
        AppSizesState sizes = AppSizesState::measured; // bytes counts only when measured
    };

    // How many applications are listed and what the Applications list's rows add up to: each
    // application's own files and the packages only it needs (InstalledAppRecord::
    // bytesWithExclusivePackages), a package named by two rows counted once.
    [[nodiscard]] static InstalledApps installedApps(const std::vector<InstalledAppRecord>& apps,
                                                     AppSizesState sizes = AppSizesState::measured);

    // The name of the free space a volume keeps from the user: "Reserved for the system", or "Kept
    // for metadata" where the file system holds it back to allocate its own (btrfs).
    [[nodiscard]] static QString reservedLabel(VolumeSpaceSnapshot::Reserve reserve, AppLanguage language);
    [[nodiscard]] static Footer footer(const VolumeSpaceSnapshot& volume, bool isLow, const VolumeIdentity& identity,
                                       AppLanguage language, bool increasedContrast);

    // The general modules always, then the visible developer categories in their order.
    [[nodiscard]] static std::vector<CleanupCategoryKind> modules(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories);
    [[nodiscard]] static QString scanFolderText(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories,
                                                std::size_t scanRootCount, AppLanguage language);
    [[nodiscard]] static QuickAccess quickAccess(const InstalledApps& apps,
                                                 const std::vector<CleanupCategoryKind>& visibleDeveloperCategories,
                                                 std::size_t scanRootCount, const VolumeIdentity& identity, AppLanguage language,
                                                 const CategoryNames& names);
};
