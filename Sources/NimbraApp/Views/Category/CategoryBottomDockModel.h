#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The texts and enabled states of the action bar at the foot of a category screen. Pure.
struct CategoryBottomDockModel {
    struct Inputs {
        CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
        QString title;
        int selectedCount = 0;
        std::int64_t selectedBytes = 0;
        int safeCount = 0;
        bool isDockerLocked = false;
        // Other categories holding a selection, in category order, with their counts.
        std::vector<std::pair<CleanupCategoryKind, int>> otherSelections;
        bool canExecuteCleanup = false; // the store's verdict for this category
        bool isCleaning = false;
    };

    QString summaryLine;
    std::optional<QString> otherSelectionsLine; // absent when no other category holds a selection
    QString otherSelectionsTooltip;
    QString selectSafeTitle;
    bool selectSafeEnabled = false;
    QString cleanTitle;
    QString cleanTooltip;
    bool cleanEnabled = false;

    [[nodiscard]] static CategoryBottomDockModel make(const Inputs& inputs, AppLanguage language);
};
