/*
 * Pins the wording and the enable rules of the category screen's models without building a widget.
 * The tests fill plain inputs, call static functions with en or vi, and compare the returned
 * strings, flags and cases. Titles are passed in by the caller, so a Vietnamese result can contain
 * an English title. Helpers in the unnamed namespace give short ways to make a hero header and a
 * baseline set of dock inputs.
 */
#include "NimbraApp/Views/Category/CategoryBottomDockModel.h"
#include "NimbraApp/Views/Category/CategoryContentState.h"
#include "NimbraApp/Views/Category/CategoryHeroHeaderModel.h"
#include "NimbraApp/Views/Category/CategoryToolbarModel.h"
#include "NimbraApp/Views/Category/CautionGuidanceText.h"
#include "NimbraApp/Views/Category/SafetyBadgeCopy.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "TestSupport/InterfaceLanguages.h"

#include <gtest/gtest.h>

namespace {

// A fixed locale for the expected zero-byte texts, so they don't depend on the machine's settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Takes the item count before the selected count, while the model's inputs want selected first:
// header(4000, 0, 3, 1, 1000) means one of three items selected.
CategoryHeroHeaderModel header(std::int64_t total, std::int64_t safe, int count, int selected = 0,
                               std::int64_t selectedBytes = 0, AppLanguage language = en)
{
    return CategoryHeroHeaderModel::make({CleanupCategoryKind::appCaches, QStringLiteral("App Caches"), total, safe,
                                          selected, count, selectedBytes},
                                         language);
}

QStringList badgeTexts(const CategoryHeroHeaderModel& model)
{
    QStringList texts;
    for (const auto& badge : model.badges)
        texts << badge.text;
    return texts;
}

// No selection and no flag is set here, so a test can assign this again to drop what its earlier
// checks changed.
CategoryBottomDockModel::Inputs dockInputs()
{
    CategoryBottomDockModel::Inputs in;
    in.kind = CleanupCategoryKind::trash;
    in.title = QStringLiteral("Trash");
    in.safeCount = 2;
    return in;
}

} // namespace

TEST(CategoryHeroHeader, BadgesSelectionAndBar)
{
    // No items at all: the badges, the selection line and the bar all disappear.
    const auto none = header(0, 0, 0);
    EXPECT_TRUE(none.badges.empty());
    EXPECT_FALSE(none.showsSelection);
    EXPECT_FALSE(none.barFractions);

    // Two items of zero bytes still get the total badge and the selection line, because those
    // follow the item count. The safe and caution badges need bytes, and a share of a zero total
    // doesn't exist, so there is no bar.
    const auto zeros = header(0, 0, 2);
    EXPECT_EQ(badgeTexts(zeros), QStringList{byteText(0, english) + QStringLiteral(" total")});
    EXPECT_TRUE(zeros.showsSelection);
    EXPECT_EQ(zeros.selectedBytesText, byteText(0, english));
    EXPECT_EQ(zeros.selectionCaption, QStringLiteral("0 of 2 selected"));
    EXPECT_FALSE(zeros.barFractions);

    // Caution is total minus safe, 2000 - 2000 = 0, so its badge is left out and the safe share
    // fills the bar.
    const auto onlySafe = header(2000, 2000, 1);
    EXPECT_EQ(onlySafe.badges.size(), 2u);
    EXPECT_EQ(onlySafe.badges[1].dot, ThemeSurface::safe());
    EXPECT_EQ(onlySafe.barFractions, (std::pair{1.0, 0.0}));

    // With 0 safe bytes the safe badge is dropped and caution, 4000 - 0, moves up to index 1. A
    // badge's position therefore doesn't tell its kind.
    const auto onlyCaution = header(4000, 0, 3, 1, 1000);
    EXPECT_EQ(badgeTexts(onlyCaution), (QStringList{"4 KB total", "4 KB caution"}));
    EXPECT_FALSE(onlyCaution.badges[1].tooltip.isEmpty());
    EXPECT_TRUE(onlyCaution.badges[0].tooltip.isEmpty());
    EXPECT_EQ(onlyCaution.barFractions, (std::pair{0.0, 1.0}));
    EXPECT_EQ(onlyCaution.selectionCaption, QStringLiteral("1 of 3 selected"));

    // More safe bytes than total: no caution badge, never negative.
    EXPECT_EQ(CategoryHeroHeaderModel::cautionBytes(10, 12), 0);
    // 1000 - 1200 counts as 0 caution bytes, leaving the total and safe badges.
    EXPECT_EQ(header(1000, 1200, 1).badges.size(), 2u);

    // 3000 bytes with 1000 safe leaves 2000 for caution. Sizes are decimal, 1 KB being 1000 bytes.
    const auto vietnamese = header(3000, 1000, 4, 2, 1000, vi);
    EXPECT_EQ(badgeTexts(vietnamese), (QStringList{"Tổng 3 KB", "1 KB an toàn", "2 KB xem xét"}));
    EXPECT_EQ(vietnamese.selectionCaption, QStringLiteral("Đã chọn 2/4"));
    EXPECT_TRUE(vietnamese.accessibleText.startsWith(QStringLiteral("App Caches, Tổng 3 KB")));
}

TEST(CategoryToolbar, PillsSearchSortAndSelectAll)
{
    CategoryToolbarModel::Inputs in;
    in.filter = CategoryFilter::safe;
    // In pill order: all, safe, caution. The first is the sum of the others, 5 = 2 + 3.
    in.counts = {5, 2, 3};
    // Blank text still shows the clear button, so the check is on the raw text, not a trimmed one.
    in.searchText = QStringLiteral("   ");
    in.sortOrder = CandidateSort::name;
    in.displayedCount = 3;
    in.selectedDisplayedCount = 1;
    const auto model = CategoryToolbarModel::make(in, en);
    EXPECT_EQ(model.pills[0].accessibleName, QStringLiteral("All, 5"));
    EXPECT_EQ(model.pills[2].accessibleName, QStringLiteral("Caution, 3"));
    EXPECT_TRUE(model.pills[1].selected);
    EXPECT_FALSE(model.pills[0].selected || model.pills[2].selected);
    EXPECT_TRUE(model.showsClearButton);
    EXPECT_EQ(model.searchPlaceholder, QStringLiteral("Filter items or paths\u2026"));
    EXPECT_EQ(model.sortButtonTitle, QStringLiteral("Name"));
    // The accessible name spells out the direction that the short button title omits.
    EXPECT_EQ(model.sortAccessibleName, QStringLiteral("Sort order, Name (A\u2013Z)"));
    EXPECT_TRUE(model.sortItems[3].checked);
    EXPECT_FALSE(model.sortItems[0].checked);
    EXPECT_EQ(model.selectAllState, CategoryToolbarModel::CheckState::mixed);
    EXPECT_EQ(CategoryToolbarModel::make(in, vi).sortButtonTitle, QStringLiteral("Tên"));
    EXPECT_EQ(CategoryToolbarModel::make(in, vi).pills[1].tooltip,
              QStringLiteral("Hiển thị các mục hệ thống hoặc công cụ lập trình tự tạo lại."));

    using State = CategoryToolbarModel::CheckState;
    // With nothing displayed, selected equals displayed, yet the state must be off; the zero case
    // therefore has to be decided before the equality.
    EXPECT_EQ(CategoryToolbarModel::checkState(0, 0), State::off);
    EXPECT_EQ(CategoryToolbarModel::checkState(0, 3), State::off);
    EXPECT_EQ(CategoryToolbarModel::checkState(3, 3), State::on);
    EXPECT_TRUE(CategoryToolbarModel::selectAllActivation(State::off));
    // A partial selection is completed, not cleared: mixed gives true like off, while on gives
    // false.
    EXPECT_TRUE(CategoryToolbarModel::selectAllActivation(State::mixed));
    EXPECT_FALSE(CategoryToolbarModel::selectAllActivation(State::on));
}

TEST(CategoryBottomDock, SummaryOtherSelectionsAndClean)
{
    auto in = dockInputs();
    // Select Safe depends on the two safe items and not on a selection or a cleanup verdict, so it
    // is available here while Clean is not.
    auto model = CategoryBottomDockModel::make(in, en);
    EXPECT_EQ(model.summaryLine, QStringLiteral("No items selected in Trash"));
    EXPECT_EQ(model.cleanTitle, QStringLiteral("Clean"));
    EXPECT_FALSE(model.cleanEnabled);
    EXPECT_EQ(model.cleanTooltip, QStringLiteral("Select items in Trash to clean"));
    EXPECT_FALSE(model.otherSelectionsLine);
    EXPECT_TRUE(model.selectSafeEnabled);

    in.selectedCount = 1;
    in.selectedBytes = 2000;
    in.canExecuteCleanup = true;
    // The counts are added, 2 + 3 = 5, and the kinds are listed by title in input order.
    in.otherSelections = {{CleanupCategoryKind::xcodeAndSimulators, 2}, {CleanupCategoryKind::appLogs, 3}};
    model = CategoryBottomDockModel::make(in, en);
    EXPECT_EQ(model.summaryLine, QStringLiteral("1 selected in Trash \u00B7 2 KB"));
    EXPECT_EQ(model.cleanTitle, QStringLiteral("Clean \u00B7 2 KB"));
    EXPECT_EQ(model.cleanTooltip, QStringLiteral("Review and clean 1 selected item in Trash"));
    EXPECT_EQ(model.otherSelectionsLine, QStringLiteral("Other tabs: 5 selected in Xcode & Simulators, App Logs"));
    EXPECT_EQ(model.otherSelectionsTooltip,
              QStringLiteral("Not included when cleaning Trash. Clean them from Overview or their own tabs."));
    // English changes item to items at 2; the Vietnamese tooltip uses one form for both.
    in.selectedCount = 2;
    EXPECT_EQ(CategoryBottomDockModel::make(in, en).cleanTooltip,
              QStringLiteral("Review and clean 2 selected items in Trash"));
    const auto vietnamese = CategoryBottomDockModel::make(in, vi);
    EXPECT_EQ(vietnamese.cleanTooltip, QStringLiteral("Xem lại và dọn 2 mục trong Trash"));
    EXPECT_EQ(vietnamese.summaryLine, QStringLiteral("Đã chọn 2 mục trong Trash \u00B7 2 KB"));
    EXPECT_EQ(vietnamese.cleanTitle, QStringLiteral("Dọn \u00B7 2 KB"));

    // A scan (no cleanup verdict) disables Clean but not Select Safe; a cleanup or the lock both.
    in.canExecuteCleanup = false;
    // Two items are still selected, so it is the missing verdict that turns Clean off.
    EXPECT_FALSE(CategoryBottomDockModel::make(in, en).cleanEnabled);
    EXPECT_TRUE(CategoryBottomDockModel::make(in, en).selectSafeEnabled);
    in.isCleaning = true;
    EXPECT_FALSE(CategoryBottomDockModel::make(in, en).selectSafeEnabled);
    in = dockInputs();
    in.canExecuteCleanup = true;
    // The fresh inputs dropped isCleaning, so the lock is what turns Select Safe off.
    in.isDockerLocked = true;
    EXPECT_FALSE(CategoryBottomDockModel::make(in, en).cleanEnabled);
    EXPECT_FALSE(CategoryBottomDockModel::make(in, en).selectSafeEnabled);
    in = dockInputs();
    in.safeCount = 0;
    EXPECT_FALSE(CategoryBottomDockModel::make(in, en).selectSafeEnabled);
}

TEST(CategoryContentState, ChoosesTheFirstCaseThatApplies)
{
    using Case = CategoryContentState::Case;
    struct Row {
        CategoryContentState::Inputs in;
        Case expected;
    };
    const auto trash = CleanupCategoryKind::trash;
    const auto caches = CleanupCategoryKind::appCaches;
    // Rows are best read in pairs. The first and sixth differ only in the second field: false
    // gives scanning, true gives emptyCategory even though the sixth field is still set. With 3
    // items and none shown, the fourth field decides between noFilterMatches and noSearchMatches,
    // so a search is named before the filter. For the Trash the last field gives scanning whatever
    // the second says, as long as there are no rows to show.
    const Row rows[] = {
        {{caches, false, 0, false, 0, true, false}, Case::scanning},
        {{caches, false, 0, false, 0, false, false}, Case::notScanned},
        {{trash, true, 0, false, 0, false, true}, Case::scanning},
        {{trash, false, 0, false, 0, false, true}, Case::scanning},
        {{trash, true, 4, true, 4, false, true}, Case::table}, // a refresh leaves shown rows in place
        {{caches, true, 0, false, 0, true, false}, Case::emptyCategory},
        {{caches, true, 3, false, 0, false, false}, Case::noFilterMatches},
        {{caches, true, 3, true, 0, false, false}, Case::noSearchMatches},
        {{caches, true, 3, true, 2, false, false}, Case::table},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CategoryContentState::choose(row.in), row.expected);
}

TEST(CategoryContentState, MessageTexts)
{
    EXPECT_EQ(CategoryContentState::scanningLine(QStringLiteral("Trash"), en), QStringLiteral("Scanning Trash\u2026"));
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("App Caches"), en),
              QStringLiteral("Scan your computer to inspect app caches safely."));
    // The title is lowercased to sit inside the sentence, and that has to work for non-ASCII
    // letters too: Đệm becomes đệm.
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("Bộ nhớ Đệm"), vi),
              QStringLiteral("Quét máy tính để kiểm tra bộ nhớ đệm an toàn."));
    // Abbreviations keep their capitals inside the sentence.
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("AI Agents & Workspaces"), en),
              QStringLiteral("Scan your computer to inspect AI agents & workspaces safely."));
    // Words are handled one by one: Mô is lowered while AI stays.
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("Mô hình AI"), vi),
              QStringLiteral("Quét máy tính để kiểm tra mô hình AI an toàn."));
    // So do products' names.
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("Xcode & Simulators"), en),
              QStringLiteral("Scan your computer to inspect Xcode & simulators safely."));
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("Docker & Containers"), en),
              QStringLiteral("Scan your computer to inspect Docker & containers safely."));
    EXPECT_EQ(CategoryContentState::notScannedLine(QStringLiteral("Xcode & Giả lập"), vi),
              QStringLiteral("Quét máy tính để kiểm tra Xcode & giả lập an toàn."));
    EXPECT_EQ(CategoryContentState::noFilterMatchesTitle(CategoryFilter::safe, en), QStringLiteral("No Safe items"));
    EXPECT_EQ(CategoryContentState::noFilterMatchesTitle(CategoryFilter::caution, vi), QStringLiteral("Không có mục Xem xét"));
    EXPECT_EQ(CategoryContentState::noFilterMatchesDescription(3, en), QStringLiteral("Switch the filter to All to see 3 items."));
    EXPECT_EQ(CategoryContentState::noFilterMatchesDescription(1, en), QStringLiteral("Switch the filter to All to see 1 item."));
    EXPECT_EQ(CategoryContentState::noFilterMatchesDescription(1, vi), QStringLiteral("Chuyển bộ lọc sang Tất cả để xem 1 mục."));
    // The search text is quoted as typed, spaces included.
    EXPECT_EQ(CategoryContentState::noSearchMatchesTitle(QStringLiteral(" npm "), en), QStringLiteral("No matches for \" npm \""));
    // Here the title keeps its capital, unlike in the not-scanned line.
    EXPECT_EQ(CategoryContentState::emptyDescription(QStringLiteral("Trash"), vi),
              QStringLiteral("Không tìm thấy mục nào có thể dọn trong Trash."));
}

TEST(SafetyBadgeCopy, CautionTooltipTrimsButNeverTranslates)
{
    // The note is trimmed and put in front of the general advice with one space between. The
    // second argument selects the permanent-deletion ending over the Trash one.
    EXPECT_EQ(SafetyBadgeCopy::cautionTooltip(QStringLiteral(" abc "), true, en),
              QStringLiteral("abc Review before removing. Permanent deletion: bypasses Trash and cannot be undone."));
    // A note of nothing but white space counts as no note, so the text has no leading space.
    EXPECT_EQ(SafetyBadgeCopy::cautionTooltip(QStringLiteral(" \n\t "), true, vi),
              QStringLiteral("Kiểm tra trước khi xóa. Xóa vĩnh viễn: bỏ qua Thùng rác và không thể hoàn tác."));
    EXPECT_EQ(SafetyBadgeCopy::cautionTooltip(std::nullopt, false, en),
              QStringLiteral("Review before removing. Unchecked by default because deleting it may affect personal files, "
                             "settings, or large re-downloads. Moves to Trash by default."));
    EXPECT_EQ(SafetyBadgeCopy::filterTooltip(CategoryFilter::all, vi),
              QStringLiteral("Hiển thị tất cả mục đã quét trong danh mục này."));
}

TEST(CautionGuidanceText, NotesAndBodies)
{
    EXPECT_TRUE(CautionGuidanceText::displayedNote(QStringLiteral("  \n "), en).isEmpty());
    EXPECT_TRUE(CautionGuidanceText::displayedNote(std::nullopt, vi).isEmpty());
    // Trimming touches just the ends; the line break inside the note survives.
    EXPECT_EQ(CautionGuidanceText::displayedNote(QStringLiteral("\n line one\nline two  "), en),
              QStringLiteral("line one\nline two"));
    EXPECT_TRUE(CautionGuidanceText::popoverBody(true, en).contains(QStringLiteral("verify first")));
    EXPECT_TRUE(CautionGuidanceText::noteBody(true, en).contains(QStringLiteral("confirm first")));
    // English words the popover and the note differently, while Vietnamese shares one text.
    EXPECT_EQ(CautionGuidanceText::popoverBody(true, vi), CautionGuidanceText::noteBody(true, vi));
    // true selects the ending about command-line actions, false the one about the Trash.
    EXPECT_TRUE(CautionGuidanceText::bannerBody(true, en).endsWith(QStringLiteral("CLI cleanup actions cannot be restored from Trash.")));
    EXPECT_TRUE(CautionGuidanceText::bannerBody(false, vi).endsWith(QStringLiteral("Mặc định chuyển vào Thùng rác.")));
    EXPECT_EQ(CautionGuidanceText::noteLabel(vi), QStringLiteral("CẦN XEM XÉT"));
}
