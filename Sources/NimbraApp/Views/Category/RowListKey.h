#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>

// What a category screen's rows were built from. Two keys are equal when every field is; the
// search text is held in its composed form, so canonically equivalent texts give equal keys while
// surrounding blanks still make a difference.
struct RowListKey {
    std::int64_t signature = 0;
    CategoryFilter filter = CategoryFilter::all;
    QString searchText;
    CandidateSort sortOrder = CandidateSort::largest;
    AppLanguage language = AppLanguage::english;

    RowListKey() = default;
    RowListKey(std::int64_t signature, CategoryFilter filter, const QString& searchText, CandidateSort sortOrder,
               AppLanguage language)
        : signature(signature), filter(filter), searchText(searchText.normalized(QString::NormalizationForm_C)),
          sortOrder(sortOrder), language(language)
    {
    }

    friend bool operator==(const RowListKey& a, const RowListKey& b)
    {
        return a.signature == b.signature && a.filter == b.filter && a.searchText == b.searchText
               && a.sortOrder == b.sortOrder && AppLanguage::Value(a.language) == AppLanguage::Value(b.language);
    }
};
