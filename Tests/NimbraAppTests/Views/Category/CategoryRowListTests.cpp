#include "NimbraApp/Views/Category/CategoryRowList.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const FileURL home = FileURL::fromPath(QStringLiteral("/home/user"));

CleanupCategorySummary summaryOf(std::vector<CleanupCandidate> candidates, QStringList warnings = {})
{
    return {CleanupCategoryKind::appCaches, QStringLiteral("App caches"), std::move(candidates), std::move(warnings)};
}

QStringList shownNames(const CategoryRowList& list)
{
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.candidateAt(row).displayName;
    return names;
}

// Five candidates, two safe, in the store's order.
std::vector<CleanupCandidate> mixed()
{
    return {
        candidate({.name = "Chrome", .path = "/home/user/Library/Caches/com.google.Chrome", .bytes = 500}),
        candidate({.name = "Café notes", .path = "/home/user/Documents/cafe", .bytes = 40, .safety = SafetyLevel::caution}),
        candidate({.name = "Xcode", .path = "/home/user/Library/Caches/xcode", .bytes = 900, .safety = SafetyLevel::caution,
                   .subtitle = "Rebuilt by Xcode"}),
        candidate({.name = "npm", .path = "/home/user/.npm/_cacache", .bytes = 70}),
        candidate({.name = "Pods", .path = "/home/user/dev/Pods", .bytes = 0, .safety = SafetyLevel::caution,
                   .method = DeletionMethod::cliPrune}),
    };
}

} // namespace

TEST(CategoryRowList, FiltersSearchesAndSortsTheRows)
{
    const auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    ASSERT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english}));
    EXPECT_EQ(shownNames(list), (QStringList{"Xcode", "Chrome", "npm", "Café notes", "Pods"}));

    list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
    EXPECT_EQ(shownNames(list), (QStringList{"Xcode", "Café notes", "Pods"}));

    // Name, subtitle and path are searched, case-insensitively; accents count.
    struct Case {
        const char* search;
        QStringList expected;
    };
    const Case cases[] = {
        {"  XCODE ", {"Xcode"}},            // name (and path), trimmed
        {"rebuilt", {"Xcode"}},             // subtitle
        {"_CACACHE", {}},                   // path of a safe item, hidden by the caution filter
        {"cafe", {"Café notes"}},           // the path has "cafe"
        {"café", {"Café notes"}},           // the name has "Café"
        {"cafè", {}},                       // another accent does not match
        {"   ", {"Xcode", "Café notes", "Pods"}},
    };
    for (const Case& c : cases) {
        list.setSearchText(QString::fromUtf8(c.search));
        list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
        EXPECT_EQ(shownNames(list), c.expected) << c.search;
    }

    list.setSearchText(QString());
    list.setSortOrder(CandidateSort::name);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    EXPECT_EQ(shownNames(list), (QStringList{"Café notes", "Chrome", "npm", "Pods", "Xcode"}));
}

TEST(CategoryRowList, RebuildsOnlyWhenTheKeyChanges)
{
    auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    const CategoryRowList::Inputs inputs{&summary, CategoryFilter::all, AppLanguage::english};
    EXPECT_TRUE(list.refresh(inputs));
    EXPECT_FALSE(list.refresh(inputs));

    // Blanks around the search match like the trimmed text but make another key.
    list.setSearchText(QStringLiteral("npm"));
    EXPECT_TRUE(list.refresh(inputs));
    const QStringList matched = shownNames(list);
    list.setSearchText(QStringLiteral("npm "));
    EXPECT_TRUE(list.refresh(inputs));
    EXPECT_EQ(shownNames(list), matched);
    // Canonically equal search texts are one key.
    list.setSearchText(QStringLiteral("caf\u00E9"));
    list.refresh(inputs);
    list.setSearchText(QStringLiteral("cafe\u0301"));
    EXPECT_FALSE(list.refresh(inputs));
    list.setSearchText(QString());
    list.refresh(inputs);

    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::vietnamese}));
    EXPECT_EQ(list.modelAt(0).removalMethodLabel, QStringLiteral("Mặc định đưa vào Thùng rác"));

    // Any change of any candidate field changes the signature.
    summary.candidates[3].allocatedBytes += 1;
    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::vietnamese}));
    EXPECT_NE(CategoryRowList::candidateSignature(summary.candidates), CategoryRowList::candidateSignature(mixed()));
}

TEST(CategoryRowList, ExpandedRowsSurviveFilteringButNotARescan)
{
    auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    const QUuid chrome = summary.candidates[0].id;
    const QUuid xcode = summary.candidates[2].id;
    list.toggleExpanded(chrome);
    list.toggleExpanded(xcode);
    list.toggleExpanded(QUuid::createUuid());
    list.setSortOrder(CandidateSort::oldest);
    list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
    EXPECT_EQ(list.expandedCandidateIDs(), (QSet<QUuid>{chrome, xcode}));
    list.toggleExpanded(xcode);
    EXPECT_EQ(list.expandedCandidateIDs(), QSet<QUuid>{chrome});

    const auto rescanned = summaryOf(mixed());
    list.refresh({&rescanned, CategoryFilter::caution, AppLanguage::english});
    EXPECT_TRUE(list.expandedCandidateIDs().isEmpty());
}

TEST(CategoryRowList, FiguresCountsAndSelection)
{
    const auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.setSearchText(QStringLiteral("Library"));
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    const auto& figures = list.figures();
    EXPECT_EQ(figures.count, 5);
    EXPECT_EQ(figures.safeCount, 2);
    EXPECT_EQ(figures.cautionCount, 3);
    EXPECT_EQ(figures.totalBytes, 1510);
    EXPECT_EQ(figures.safeBytes, 570);
    EXPECT_TRUE(figures.hasCautionCliPrune);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.maxBytes(), 900);

    // A selection held by a hidden candidate counts for the category, not for the rows shown.
    const QSet<QUuid> selected{summary.candidates[0].id, summary.candidates[3].id, QUuid::createUuid()};
    const auto selection = list.selectionFigures(selected);
    EXPECT_EQ(selection.selectedCount, 2);
    EXPECT_EQ(selection.selectedBytes, 570);
    EXPECT_EQ(selection.selectedDisplayedCount, 1);
    EXPECT_EQ(list.displayedIDs(), (std::vector<QUuid>{summary.candidates[2].id, summary.candidates[0].id}));
    EXPECT_EQ(list.rowOf(summary.candidates[0].id), 1);
    EXPECT_EQ(list.rowOf(summary.candidates[3].id), -1);
}

TEST(CategoryRowList, LargestSizeIsNeverBelowOne)
{
    EXPECT_EQ(CategoryRowList::largestSize({}, {}), 1);
    const std::vector<CleanupCandidate> zeros{named("a", 0), named("b", 0)};
    EXPECT_EQ(CategoryRowList::largestSize(zeros, {0, 1}), 1);
}

TEST(CategoryRowList, SafetyMatchesAndCautionNotice)
{
    struct Case {
        CleanupCategoryKind kind;
        std::vector<SafetyLevel> safeties;
        CategoryFilter filter;
        bool matches;
        bool notice;
    };
    using enum SafetyLevel;
    const Case cases[] = {
        {CleanupCategoryKind::appCaches, {safe, caution}, CategoryFilter::all, true, false},
        {CleanupCategoryKind::appCaches, {safe, caution}, CategoryFilter::caution, true, true},
        {CleanupCategoryKind::appCaches, {caution, caution}, CategoryFilter::all, true, true},
        {CleanupCategoryKind::appCaches, {caution, caution}, CategoryFilter::safe, false, true},
        {CleanupCategoryKind::appCaches, {safe}, CategoryFilter::caution, false, false},
        {CleanupCategoryKind::trash, {caution}, CategoryFilter::caution, true, false},
        {CleanupCategoryKind::appCaches, {}, CategoryFilter::all, false, false},
    };
    for (const Case& c : cases) {
        std::vector<CleanupCandidate> candidates;
        for (SafetyLevel level : c.safeties)
            candidates.push_back(candidate({.category = c.kind, .safety = level}));
        const CleanupCategorySummary summary{c.kind, QString(), candidates, {}};
        CategoryRowList list(c.kind, home);
        list.setSearchText(QStringLiteral("matches nothing"));
        list.refresh({&summary, c.filter, AppLanguage::english});
        EXPECT_EQ(list.hasSafetyMatches(), c.matches);
        EXPECT_EQ(list.showsCautionNotice(), c.notice);
    }
}

TEST(CategoryRowList, NoSummaryGivesNoRows)
{
    CategoryRowList list(CleanupCategoryKind::docker, home);
    list.refresh({nullptr, CategoryFilter::all, AppLanguage::english});
    EXPECT_FALSE(list.hasSummary());
    EXPECT_EQ(list.rowCount(), 0);
    const auto empty = summaryOf({}, {QStringLiteral("Cannot read /x: denied")});
    list.refresh({&empty, CategoryFilter::all, AppLanguage::english});
    EXPECT_TRUE(list.hasSummary());
    EXPECT_EQ(list.warnings(), QStringList{QStringLiteral("Cannot read /x: denied")});
}
