#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// The widget-free part of the welcome page: its geometry, which hero it shows, and every text. The
// volume is named by its real identity (label or mount point, file-system type). Pure; GUI thread.
class OverviewWelcomeModel {
public:
    OverviewWelcomeModel() = delete;

    struct Geometry {
        double availableHeight = 0;   // the viewport height less 32, never negative
        bool wide = false;            // from 820 points
        double leftCardMinHeight = 0; // the available height kept within 540...640
        double rightColumnWidth = 0;  // 0.41 of the width, at most 430
    };

    enum class Hero { welcome, complete, stopped };

    struct HeroTexts {
        std::optional<QString> emblemSymbol; // none: the application icon
        ColorChoice tint;
        QString badge;
        QString title;
        QString subtitle;
        bool titleIsLarge = false; // the welcome title: 30 points with extra line spacing
        QString primaryTitle;
        QString primarySymbol;
    };

    [[nodiscard]] static Geometry geometry(const QSizeF& viewport);
    // The initial-scan layout wins; otherwise the empty hero after a scan, else the welcome hero.
    [[nodiscard]] static bool showsInitialScan(bool isInitialScan) { return isInitialScan; }
    [[nodiscard]] static Hero hero(bool isEmptyDone, bool isCancelledEmpty);
    [[nodiscard]] static HeroTexts heroTexts(Hero hero, bool hasDeveloperCategories, const std::optional<VolumeSpaceSnapshot>& volume,
                                             const VolumeIdentity& identity, AppLanguage language);

    [[nodiscard]] static QString welcomeSubtitle(bool hasDeveloperCategories, AppLanguage language);
    // "Scan Folders…" while project artifacts are among the visible developer categories.
    [[nodiscard]] static QString secondaryTitle(const std::vector<CleanupCategoryKind>& visibleDeveloperCategories,
                                                AppLanguage language);
    // The volume's name and space in capitals, or that it is ready to scan without a snapshot.
    [[nodiscard]] static QString volumeBadge(const std::optional<VolumeSpaceSnapshot>& volume, const VolumeIdentity& identity,
                                             AppLanguage language);
    [[nodiscard]] static QString stopTitle(AppLanguage language);
    [[nodiscard]] static QString stopSymbol() { return QStringLiteral("stop.circle"); }

    static constexpr double wideFrom = 820;
    static constexpr double scanCardMaxWidth = 700;
};
