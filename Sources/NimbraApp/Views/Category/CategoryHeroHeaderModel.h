#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QColor>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the head of a category screen shows, from the category's totals and selection. Byte counts
// are written in the interface language, digits included. Pure; GUI thread or any other.
struct CategoryHeroHeaderModel {
    struct Inputs {
        CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
        QString title;
        std::int64_t totalBytes = 0;
        std::int64_t safeBytes = 0;
        int selectedCount = 0;
        int totalCount = 0;
        std::int64_t selectedBytes = 0;
    };

    struct Badge {
        std::optional<QColor> dot; // none for the total
        QString text;
        QString tooltip;           // only the caution badge has one
    };

    // Total, then safe and caution when they hold at least one byte; empty without candidates.
    std::vector<Badge> badges;
    bool showsSelection = false;
    QString selectedBytesText;
    QString selectionCaption;
    // Present when the category holds at least one byte: the safe and caution shares of the bar.
    std::optional<std::pair<double, double>> barFractions;
    // The one accessibility element: every visible text, in reading order.
    QString accessibleText;

    [[nodiscard]] static CategoryHeroHeaderModel make(const Inputs& inputs, AppLanguage language);
    // Total minus safe, never below 0.
    [[nodiscard]] static std::int64_t cautionBytes(std::int64_t totalBytes, std::int64_t safeBytes);
};
