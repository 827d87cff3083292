#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QString>

// Which of its six faces the content area of a category screen shows, and the texts of the five
// message faces. Pure.
struct CategoryContentState {
    enum class Case { scanning, notScanned, emptyCategory, noFilterMatches, noSearchMatches, table };

    struct Inputs {
        CleanupCategoryKind kind = CleanupCategoryKind::projectArtifacts;
        bool hasSummary = false;
        int allItemsCount = 0;
        bool hasSafetyMatches = false;
        int rowCount = 0;
        bool isScanning = false;
        bool isRefreshingTrash = false;
    };

    // The first case that applies, in the order of the enumeration.
    [[nodiscard]] static Case choose(const Inputs& inputs);

    // Texts of the message faces; `title` is the category's title in the language.
    [[nodiscard]] static QString scanningLine(const QString& title, AppLanguage language);
    [[nodiscard]] static QString placeholderRowText();
    [[nodiscard]] static QString notScannedTitle(AppLanguage language);
    [[nodiscard]] static QString notScannedLine(const QString& title, AppLanguage language);
    [[nodiscard]] static QString scanButtonTitle(AppLanguage language);
    [[nodiscard]] static QString emptyTitle(AppLanguage language);
    [[nodiscard]] static QString emptyDescription(const QString& title, AppLanguage language);
    [[nodiscard]] static QString noFilterMatchesTitle(CategoryFilter filter, AppLanguage language);
    [[nodiscard]] static QString noFilterMatchesDescription(int allItemsCount, AppLanguage language);
    [[nodiscard]] static QString showAllTitle(AppLanguage language);
    // The search text is shown as typed, blanks included, between straight double quotes.
    [[nodiscard]] static QString noSearchMatchesTitle(const QString& searchText, AppLanguage language);
    [[nodiscard]] static QString noSearchMatchesDescription(AppLanguage language);
    [[nodiscard]] static QString clearSearchTitle(AppLanguage language);
};
