/*
 * Turns a category screen's filter, search text, sort order and row counts into the finished
 * strings and flags its toolbar shows. make fills a whole model in one pass and takes the
 * select-all state from checkState. Nothing is kept between calls, so a changed input or language
 * needs a new model.
 */
#include "NimbraApp/Views/Category/CategoryToolbarModel.h"

#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"

CategoryToolbarModel::CheckState CategoryToolbarModel::checkState(int selectedDisplayedCount, int displayedCount)
{
    const bool some = displayedCount >= 1 && selectedDisplayedCount > 0;
    // Requiring a shown row keeps an empty table off, although 0 selected equals 0 shown. Of 3
    // shown rows, 0 selected gives off, 2 gives mixed and 3 gives on.
    const bool every = displayedCount >= 1 && selectedDisplayedCount == displayedCount;
    if (some && every)
        return CheckState::on;
    if (!some && !every)
        return CheckState::off;
    return CheckState::mixed;
}

CategoryToolbarModel CategoryToolbarModel::make(const Inputs& in, AppLanguage language)
{
    CategoryToolbarModel model;
    // Paired by index with CategoryFilters::allCases below, so the two orders must match, or a
    // pill shows another filter's count.
    const std::array<int, 3> counts = {in.counts.all, in.counts.safe, in.counts.caution};
    for (std::size_t i = 0; i < model.pills.size(); ++i) {
        Pill& pill = model.pills[i];
        pill.filter = CategoryFilters::allCases[i];
        pill.title = title(pill.filter, language);
        pill.countText = QString::number(counts[i]);
        pill.selected = pill.filter == in.filter;
        pill.tooltip = SafetyBadgeCopy::filterTooltip(pill.filter, language);
        pill.accessibleName = pill.title + QStringLiteral(", ") + pill.countText;
    }
    model.searchPlaceholder = language.text(QStringLiteral("Filter items or paths\u2026"),
                                            QStringLiteral("Lọc theo tên hoặc đường dẫn\u2026"));
    model.showsClearButton = !in.searchText.isEmpty();
    model.clearAccessibleName = language.text(QStringLiteral("Clear search"), QStringLiteral("Xóa tìm kiếm"));
    model.sortButtonTitle = CandidateSorts::shortTitle(in.sortOrder, language);
    // The accessible name carries the menu title, while the button itself shows the short one.
    model.sortAccessibleName = language.text(QStringLiteral("Sort order"), QStringLiteral("Sắp xếp")) + QStringLiteral(", ")
                               + CandidateSorts::menuTitle(in.sortOrder, language);
    for (std::size_t i = 0; i < model.sortItems.size(); ++i) {
        const CandidateSort order = CandidateSorts::allCases[i];
        model.sortItems[i] = {order, CandidateSorts::menuTitle(order, language), order == in.sortOrder};
        model.sortButtonTitles[i] = CandidateSorts::shortTitle(order, language);
    }
    model.selectAllTitle = language.text(QStringLiteral("Select All"), QStringLiteral("Chọn tất cả"));
    model.selectAllState = checkState(in.selectedDisplayedCount, in.displayedCount);
    model.selectAllEnabled = !in.isSelectionDisabled;
    return model;
}
