#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <array>

// Everything the control strip of a category screen shows, from its inputs. Pure.
struct CategoryToolbarModel {
    struct Counts {
        int all = 0;
        int safe = 0;
        int caution = 0;
    };

    struct Inputs {
        CategoryFilter filter = CategoryFilter::all;
        QString searchText;
        CandidateSort sortOrder = CandidateSort::largest;
        Counts counts;
        int selectedDisplayedCount = 0;
        int displayedCount = 0;
        bool isSelectionDisabled = false;
    };

    struct Pill {
        CategoryFilter filter = CategoryFilter::all;
        QString title;
        QString countText;
        bool selected = false;
        QString tooltip;
        QString accessibleName; // "title, count"
    };

    struct SortItem {
        CandidateSort order = CandidateSort::largest;
        QString title;
        bool checked = false;
    };

    enum class CheckState { off, mixed, on };

    std::array<Pill, 3> pills;
    QString searchPlaceholder;
    bool showsClearButton = false; // any text, blanks included
    QString clearAccessibleName;
    QString sortButtonTitle;
    // The button's title for every order, so that it can keep one width whichever is chosen.
    std::array<QString, 4> sortButtonTitles;
    QString sortAccessibleName;
    std::array<SortItem, 4> sortItems;
    QString selectAllTitle;
    CheckState selectAllState = CheckState::off;
    bool selectAllEnabled = true;

    [[nodiscard]] static CategoryToolbarModel make(const Inputs& inputs, AppLanguage language);
    // The checkbox over its two sources: some shown row selected, every shown row selected.
    [[nodiscard]] static CheckState checkState(int selectedDisplayedCount, int displayedCount);
    // What one activation asks of select-all: true from off and from mixed, false from on.
    [[nodiscard]] static bool selectAllActivation(CheckState state) { return state != CheckState::on; }
};
