/*
 * Checks the list that turns a category's summary, a filter, a search text, a sort order and a
 * language into the rows shown. The tests set search and order first, then call refresh, whose
 * result tells whether the rows were rebuilt, and only then read rows and figures. Selections are
 * counted in full or updated from changes, and both ways must agree. An index prepared apart from
 * the list can be adopted, but must not alter a row. Two sets of candidates, one plain and one
 * full of sorting traps, feed most of the checks.
 */
#include "NimbraApp/Views/Category/CategoryRowList.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Passed to every list as its home folder; the sample candidates have their paths below it.
const FileURL listHome = FileURL::fromPath(QStringLiteral("/home/user"));

// The category is fixed to app caches; tests that need another kind build the summary themselves.
CleanupCategorySummary summaryOf(std::vector<CleanupCandidate> candidates, QStringList warnings = {})
{
    return {CleanupCategoryKind::appCaches, QStringLiteral("App caches"), std::move(candidates), std::move(warnings)};
}

// Reads the rows from top to bottom, so comparing the result checks the order as well as the
// choice of rows. The names are the candidates' own displayName values, which stay in English even
// when the list sorts by translated names.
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
    // The figures in the tests come from these sizes: 500 + 40 + 900 + 70 + 0 = 1510 in all, and
    // 500 + 70 = 570 for the two safe ones, Chrome and npm. Only Chrome and Xcode have "Library"
    // in their path. A second call gives the same contents under new ids, which is how the tests
    // imitate a rescan.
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

// No order is set at first, so this also pins the default, the largest first: 900, 500, 70, 40, 0.
TEST(CategoryRowList, FiltersSearchesAndSortsTheRows)
{
    const auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    ASSERT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english}));
    EXPECT_EQ(shownNames(list), (QStringList{"Xcode", "Chrome", "npm", "Café notes", "Pods"}));

    list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
    EXPECT_EQ(shownNames(list), (QStringList{"Xcode", "Café notes", "Pods"}));

    // Name, subtitle and path are searched, case-insensitively; accents count.
    struct Case {
        const char* search;
        QStringList expected;
    };
    // All cases run under the caution filter, so a row must pass both the filter and the search.
    // That is why "_CACACHE" finds nothing although the path of npm contains it.
    const Case cases[] = {
        {"  XCODE ", {"Xcode"}},            // name (and path), trimmed
        {"rebuilt", {"Xcode"}},             // subtitle
        {"_CACACHE", {}},                   // path of a safe item, hidden by the caution filter
        {"cafe", {"Café notes"}},           // the path has "cafe"
        {"café", {"Café notes"}},           // the name has "Café"
        {"cafè", {}},                       // another accent does not match
        {"   ", {"Xcode", "Café notes", "Pods"}},
    };
    // The same list is used throughout, so each search must replace the one before it rather than
    // narrow its result further.
    for (const Case& c : cases) {
        list.setSearchText(QString::fromUtf8(c.search));
        list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
        EXPECT_EQ(shownNames(list), c.expected) << c.search;
    }

    // The name order ignores case: npm stands between Chrome and Pods, whereas a plain comparison
    // of characters would put it after Xcode.
    list.setSearchText(QString());
    list.setSortOrder(CandidateSort::name);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    EXPECT_EQ(shownNames(list), (QStringList{"Café notes", "Chrome", "npm", "Pods", "Xcode"}));
}

// Refresh returns true when it rebuilt the rows and false when its key was the same as before.
// Each step changes one part of the key, so a true result can be put down to that part.
TEST(CategoryRowList, RebuildsOnlyWhenTheKeyChanges)
{
    auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    const CategoryRowList::Inputs inputs{&summary, CategoryFilter::all, AppLanguage::english};
    EXPECT_TRUE(list.refresh(inputs));
    EXPECT_FALSE(list.refresh(inputs));

    // Blanks around the search match like the trimmed text but make another key.
    list.setSearchText(QStringLiteral("npm"));
    EXPECT_TRUE(list.refresh(inputs));
    // Kept to show that the extra blank costs a rebuild but does not change the rows.
    const QStringList matched = shownNames(list);
    list.setSearchText(QStringLiteral("npm "));
    EXPECT_TRUE(list.refresh(inputs));
    EXPECT_EQ(shownNames(list), matched);
    // Canonically equal search texts are one key.
    list.setSearchText(QStringLiteral("caf\u00E9"));
    list.refresh(inputs);
    // The letter e followed by a combining accent, against the single character U+00E9 before. The
    // two are canonically equal, so no rebuild is expected.
    list.setSearchText(QStringLiteral("cafe\u0301"));
    EXPECT_FALSE(list.refresh(inputs));
    // Returns to an empty search, so that the language is the only difference in the next refresh.
    list.setSearchText(QString());
    list.refresh(inputs);

    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::vietnamese}));
    // Row 0 is Xcode, the largest. Its label shows that the row models are made anew for the
    // language, not just the order.
    EXPECT_EQ(list.modelAt(0).removalMethodLabel, QStringLiteral("Mặc định đưa vào Thùng rác"));

    // Any change of any candidate field changes the signature.
    summary.candidates[3].allocatedBytes += 1;
    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::vietnamese}));
    EXPECT_NE(CategoryRowList::candidateSignature(summary.candidates), CategoryRowList::candidateSignature(mixed()));
}

// Expansion is kept by candidate id, not by row, so it outlasts a change of order or filter. It
// ends when the candidates are replaced by others.
TEST(CategoryRowList, ExpandedRowsSurviveFilteringButNotARescan)
{
    auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    const QUuid chrome = summary.candidates[0].id;
    const QUuid xcode = summary.candidates[2].id;
    list.toggleExpanded(chrome);
    list.toggleExpanded(xcode);
    // An id that belongs to no candidate is ignored; the set checked below holds just the two real
    // ones.
    list.toggleExpanded(QUuid::createUuid());
    list.setSortOrder(CandidateSort::oldest);
    list.refresh({&summary, CategoryFilter::caution, AppLanguage::english});
    // Chrome is safe and thus hidden by the caution filter, yet it still counts as expanded and
    // would show so when the filter is lifted.
    EXPECT_EQ(list.expandedCandidateIDs(), (QSet<QUuid>{chrome, xcode}));
    list.toggleExpanded(xcode);
    EXPECT_EQ(list.expandedCandidateIDs(), QSet<QUuid>{chrome});

    // The contents are the same but the ids are new, so none of the expanded ids names a candidate
    // any longer.
    const auto rescanned = summaryOf(mixed());
    list.refresh({&rescanned, CategoryFilter::caution, AppLanguage::english});
    EXPECT_TRUE(list.expandedCandidateIDs().isEmpty());
}

// The search leaves two rows, Xcode and Chrome, while the category has five candidates. This
// separates the figures of the category from those of the rows.
TEST(CategoryRowList, FiguresCountsAndSelection)
{
    const auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    list.setSearchText(QStringLiteral("Library"));
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    const auto& figures = list.figures();
    EXPECT_EQ(figures.count, 5);
    EXPECT_EQ(figures.safeCount, 2);
    EXPECT_EQ(figures.cautionCount, 3);
    EXPECT_EQ(figures.totalBytes, 1510);
    EXPECT_EQ(figures.safeBytes, 570);
    // Pods is the candidate that sets this, and the search hides it, so the flag speaks for the
    // whole category.
    EXPECT_TRUE(figures.hasCautionCliPrune);
    EXPECT_EQ(list.rowCount(), 2);
    // The largest size among the rows shown, here that of Xcode.
    EXPECT_EQ(list.maxBytes(), 900);

    // A selection held by a hidden candidate counts for the category, not for the rows shown.
    const QSet<QUuid> selected{summary.candidates[0].id, summary.candidates[3].id, QUuid::createUuid()};
    // Chrome and npm count, 500 + 70 = 570 bytes; the third id names no candidate here and adds
    // nothing. Of the two only Chrome is shown, so the displayed count is 1.
    const auto selection = list.selectionFigures(selected);
    EXPECT_EQ(selection.selectedCount, 2);
    EXPECT_EQ(selection.selectedBytes, 570);
    EXPECT_EQ(selection.selectedDisplayedCount, 1);
    // The ids follow the order of the rows, not that of the store: Xcode comes before Chrome.
    EXPECT_EQ(list.displayedIDs(), (std::vector<QUuid>{summary.candidates[2].id, summary.candidates[0].id}));
    EXPECT_EQ(list.rowOf(summary.candidates[0].id), 1);
    // npm is in the category but hidden by the search, and a candidate without a row gives -1.
    EXPECT_EQ(list.rowOf(summary.candidates[3].id), -1);
}

// A click brings the answers up to date from the ids it changed: the result is always the one a
// full count gives, whatever the changes touch (hidden rows, other categories, no-ops).
TEST(CategoryRowList, SelectionUpdatedFromChangesEqualsAFreshCount)
{
    const auto summary = summaryOf(mixed());
    const auto& c = summary.candidates;
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    list.setSearchText(QStringLiteral("Library"));
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    QSet<QUuid> selected{c[0].id};
    auto selection = list.selection(selected);
    const QUuid elsewhere = QUuid::createUuid();
    // Starting from Chrome, the steps add Xcode and npm, change nothing, remove Chrome, and add
    // Pods. Three candidates of this category remain selected, with 900 + 70 + 0 = 970 bytes, and
    // only Xcode among them is shown. The foreign id stays in the set but must not be counted.
    const std::vector<SelectionJournal::Change> changes = {
        {{c[2].id, c[3].id, elsewhere}, true}, // a row shown, a hidden one, another category's
        {{c[0].id}, true},                     // already selected
        {{c[0].id, c[4].id}, false},           // one selected, one not
        {{c[4].id}, true},
    };
    // Replays the same changes, in the same order, on a plain set. It is the reference for the
    // full count that the updated selection is compared with.
    for (const auto& change : changes) {
        for (const QUuid& id : change.ids) {
            if (change.selected)
                selected.insert(id);
            else
                selected.remove(id);
        }
    }
    // Alters the selection in place and returns true when the changes could be applied. On false
    // the caller has to count anew, as the twins below show.
    ASSERT_TRUE(list.update(selection, changes));
    const auto fresh = list.selection(selected);
    EXPECT_EQ(selection.byCandidate, fresh.byCandidate);
    EXPECT_EQ(selection.figures.selectedCount, 3);
    EXPECT_EQ(selection.figures.selectedCount, fresh.figures.selectedCount);
    EXPECT_EQ(selection.figures.selectedBytes, fresh.figures.selectedBytes);
    EXPECT_EQ(selection.figures.selectedDisplayedCount, 1);
    EXPECT_EQ(selection.figures.selectedDisplayedCount, fresh.figures.selectedDisplayedCount);

    // Two candidates with one id: an id no longer names one candidate, so only a full count answers.
    auto twins = mixed();
    // npm takes the id of Café notes. One changed id would now have to move two candidates, so
    // update refuses and leaves the selection alone, while the full count finds both.
    twins[3].id = twins[1].id;
    const auto twinSummary = summaryOf(twins);
    list.refresh({&twinSummary, CategoryFilter::all, AppLanguage::english});
    auto twinSelection = list.selection({});
    EXPECT_FALSE(list.update(twinSelection, {{{twins[1].id}, true}}));
    EXPECT_EQ(twinSelection.figures.selectedCount, 0) << "left as it was";
    EXPECT_EQ(list.selection({twins[1].id}).figures.selectedCount, 2);
}

// The screen's figures agree with the store's: a file with other names in two candidates counts
// once in the category's total and in a selection holding both, however the selection was reached.
TEST(CategoryRowList, AFileInTwoCandidatesCountsOnceInTheFigures)
{
    // A footprint entry carries the identity of a file and its size. Chrome and npm, both safe,
    // hold the same 30 bytes, so the total and the safe figure each lose 30 once.
    auto items = mixed();
    items[0].footprint = FileFootprint({{{9, 77}, 30}});
    items[3].footprint = FileFootprint({{{9, 77}, 30}});
    const auto summary = summaryOf(items);
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    EXPECT_EQ(list.figures().totalBytes, 1510 - 30);
    EXPECT_EQ(list.figures().safeBytes, 570 - 30);
    EXPECT_EQ(list.figures().totalBytes, summary.totalBytes());

    // With Chrome alone selected nothing is held twice, so its full 500 bytes count.
    auto selection = list.selection({items[0].id});
    EXPECT_EQ(selection.figures.selectedBytes, 500);
    // Adding npm brings in the second holder of the shared file, so 30 is taken off: 500 + 70 +
    // 900 - 30 = 1440.
    ASSERT_TRUE(list.update(selection, {{{items[3].id, items[2].id}, true}}));
    EXPECT_EQ(selection.figures.selectedBytes, 500 + 70 + 900 - 30);
    EXPECT_EQ(selection.figures.selectedBytes, list.selection({items[0].id, items[2].id, items[3].id}).figures.selectedBytes);
    // Once Chrome leaves, npm is the only holder in the selection and the 30 bytes count for it
    // again. The result is 70 + 900 = 970, not 940, so an update cannot simply subtract the size
    // of the candidate removed.
    ASSERT_TRUE(list.update(selection, {{{items[0].id}, false}}));
    EXPECT_EQ(selection.figures.selectedBytes, 70 + 900);
}

// The first argument holds the sizes of the candidates, the second the indexes of those shown. In
// the last case the rows are 1 and 0 with sizes 0 and 7, so the 9 at index 2 is left out. The
// lower limit of 1 covers an empty list and rows of zero bytes, which makes the result usable as a
// divisor.
TEST(CategoryRowList, LargestSizeIsNeverBelowOne)
{
    EXPECT_EQ(CategoryRowList::largestSize({}, {}), 1);
    EXPECT_EQ(CategoryRowList::largestSize({0, 0}, {0, 1}), 1);
    EXPECT_EQ(CategoryRowList::largestSize({7, 0, 9}, {1, 0}), 7) << "only the rows count";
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
    // The table bears out this rule: the notice needs at least one caution candidate, a category
    // other than the Trash, and either the caution filter or no safe candidate at all. It can
    // therefore appear while the filter matches nothing, as in the fourth case.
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
        CategoryRowList list(c.kind, listHome);
        // Hides every row, to show that both answers depend on the candidates and the filter but
        // not on the search.
        list.setSearchText(QStringLiteral("matches nothing"));
        list.refresh({&summary, c.filter, AppLanguage::english});
        EXPECT_EQ(list.hasSafetyMatches(), c.matches);
        EXPECT_EQ(list.showsCautionNotice(), c.notice);
    }
}

// Tells a missing summary from an empty one. Both give no rows, but only the empty one counts as a
// summary and can carry warnings.
TEST(CategoryRowList, NoSummaryGivesNoRows)
{
    CategoryRowList list(CleanupCategoryKind::docker, listHome);
    list.refresh({nullptr, CategoryFilter::all, AppLanguage::english});
    EXPECT_FALSE(list.hasSummary());
    EXPECT_EQ(list.rowCount(), 0);
    const auto empty = summaryOf({}, {QStringLiteral("Cannot read /x: denied")});
    list.refresh({&empty, CategoryFilter::all, AppLanguage::english});
    EXPECT_TRUE(list.hasSummary());
    EXPECT_EQ(list.warnings(), QStringList{QStringLiteral("Cannot read /x: denied")});
}

// The signature stands for the contents of the candidates, so a field left out of it would let an
// edit go unnoticed. A new field in the candidate needs an entry in the table of edits.
TEST(CategoryRowList, SignatureChangesWithEveryFieldAndTheOrder)
{
    const std::vector<CleanupCandidate> base{
        candidate({.name = "a", .bytes = 1, .modified = QDateTime(QDate(2024, 3, 1), QTime(8, 0))}),
        candidate({.name = "b", .bytes = 2, .modified = utc(2023, 5, 6)}),
    };
    const auto signature = CategoryRowList::candidateSignature(base);
    // The same candidates must give the same signature on every call, or unchanged rows would be
    // rebuilt.
    EXPECT_EQ(CategoryRowList::candidateSignature(base), signature);
    using Edit = std::function<void(std::vector<CleanupCandidate>&)>;
    // Some edits are as small as they can be. One millisecond rules out dates cut to seconds, and
    // the note is set to a null string, which must differ from having no note. The swap keeps the
    // set of candidates and changes only their order.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"id", [](auto& c) { c[0].id = QUuid::createUuid(); }},
        {"category", [](auto& c) { c[0].category = CleanupCategoryKind::appLogs; }},
        {"name", [](auto& c) { c[0].displayName += QLatin1Char('x'); }},
        {"subtitle", [](auto& c) { c[0].subtitle = QStringLiteral("s"); }},
        {"url", [](auto& c) { c[0].url = FileURL::fromPath(QStringLiteral("/other")); }},
        {"bytes", [](auto& c) { c[0].allocatedBytes += 1; }},
        {"date by a millisecond", [](auto& c) { c[0].modifiedAt = c[0].modifiedAt->addMSecs(1); }},
        {"date removed", [](auto& c) { c[1].modifiedAt.reset(); }},
        {"safety", [](auto& c) { c[0].safety = SafetyLevel::caution; }},
        {"method", [](auto& c) { c[0].deletionMethod = DeletionMethod::permanent; }},
        {"default selection", [](auto& c) { c[0].isSelectedByDefault = true; }},
        {"note", [](auto& c) { c[0].warningNote = QString(); }},
        {"action", [](auto& c) { c[0].cliAction = CliCleanupAction::brewCleanup(); }},
        {"order", [](auto& c) { std::swap(c[0], c[1]); }},
        {"count", [](auto& c) { c.pop_back(); }},
    };
    for (const auto& [what, edit] : edits) {
        // Each edit starts from a fresh copy, which keeps the ids, so the difference comes from
        // that one edit and not from those before it.
        auto changed = base;
        edit(changed);
        EXPECT_NE(CategoryRowList::candidateSignature(changed), signature) << what;
    }
}

namespace {

// Rows that sorting and searching can get wrong: names differing only in case, composition,
// accents, digits or width, equal and missing dates, equal instants written in different time
// specs, equal sizes; in this store order.
std::vector<CleanupCandidate> trickyRows()
{
    // Noon UTC is written in three ways: as it is, as 14:00 at an offset of two hours, and in
    // local time. A sort by date has to treat them as ties.
    const QDateTime noon = utc(2022, 5, 5, 12, 0);
    const QDateTime sameInstantElsewhere = noon.toOffsetFromUtc(2 * 3600);
    const QDateTime sameInstantLocal = noon.toLocalTime();
    using S = SafetyLevel;
    // The store order is part of the expectations, since it settles the ties that are left. Moving
    // or inserting a row here can change the expected lists below.
    return {
        candidate({.name = "file10", .path = "/home/user/a/file10", .bytes = 10, .modified = noon}),
        candidate({.name = "file2", .path = "/home/user/a/file2", .bytes = 10, .modified = noon.addMSecs(1)}),
        candidate({.name = "File2", .path = "/home/user/b/File2", .bytes = 10, .safety = S::caution, .modified = sameInstantElsewhere}),
        candidate({.name = "file02", .path = "/home/user/c/file02", .bytes = 7}),
        candidate({.name = "caf\u00E9", .path = "/home/user/caf\u00E9", .bytes = 7, .modified = sameInstantLocal}),
        candidate({.name = "cafe\u0301", .path = "/home/user/cafe\u0301", .bytes = 7, .safety = S::caution}),
        candidate({.name = "Cafe", .path = "/home/user/Cafe", .bytes = 7, .modified = noon}),
        candidate({.name = "stra\u00DFe", .path = "/home/user/STRASSE", .bytes = 3, .subtitle = "Stra\u1E9Ee"}),
        candidate({.name = "Zeta", .path = "/home/user/zeta", .bytes = 3, .safety = S::caution, .modified = noon.addDays(-400)}),
        candidate({.name = "alpha", .path = "/home/user/alpha", .bytes = 3, .modified = noon.addDays(-400)}),
        candidate({.name = "Alpha", .path = "/home/user/Alpha", .bytes = 3, .modified = noon.addYears(-3)}),
        candidate({.name = "\uFF21lpha", .path = "/home/user/fullwidth", .bytes = 0}),
        candidate({.name = "9 lives", .path = "/home/user/nine", .bytes = 0, .safety = S::caution, .modified = noon.addSecs(-1)}),
        candidate({.name = "App / cache", .path = "/home/user/.cache/app", .bytes = 3, .subtitle = "Rebuilt by App"}),
        candidate({.name = "", .path = "/home/user/unnamed", .bytes = 10}),
        candidate({.name = "file10", .path = "/home/user/z/file10", .bytes = 10, .modified = noon}),
    };
}

// Paths are compared because the names do not tell the rows apart: "file10" occurs twice. The 11
// characters cut off are "/home/user/".
QStringList shownPaths(const CategoryRowList& list)
{
    QStringList paths;
    for (int row = 0; row < list.rowCount(); ++row)
        paths << list.candidateAt(row).url.path().mid(11);
    return paths;
}

} // namespace

// The order of each sort, pinned for the tricky rows: a faster rebuild must not move a single one.
TEST(CategoryRowList, TrickyRowsKeepTheirOrder)
{
    // Both date orders put undated rows last and settle equal dates by size, the largest first,
    // then by store order. Among the rows at noon, z/file10 with 10 bytes thus comes before the
    // two of 7 bytes, though it is stored last. Newest is therefore not the reverse of oldest.
    const auto summary = summaryOf(trickyRows());
    struct Case {
        CandidateSort order;
        QStringList paths;
    };
    // Equal sizes are settled by a plain comparison of names, with capitals first and digits as
    // characters: File2, file10, file2. The name order instead ignores case and width and reads
    // digits as numbers, so file2, File2 and file02 tie, keep their store order and come before
    // file10. The two spellings of the accented name tie in both.
    const Case cases[] = {
        {CandidateSort::largest, {"unnamed", "b/File2", "a/file10", "z/file10", "a/file2", "Cafe", "caf\u00E9", "cafe\u0301",
                                  "c/file02", "Alpha", ".cache/app", "zeta", "alpha", "STRASSE", "nine", "fullwidth"}},
        {CandidateSort::oldest, {"Alpha", "zeta", "alpha", "nine", "a/file10", "b/File2", "z/file10", "caf\u00E9", "Cafe",
                                 "a/file2", "unnamed", "c/file02", "cafe\u0301", "STRASSE", ".cache/app", "fullwidth"}},
        {CandidateSort::newest, {"a/file2", "a/file10", "b/File2", "z/file10", "caf\u00E9", "Cafe", "nine", "zeta", "alpha",
                                 "Alpha", "unnamed", "c/file02", "cafe\u0301", "STRASSE", ".cache/app", "fullwidth"}},
        {CandidateSort::name, {"unnamed", "nine", "alpha", "Alpha", "fullwidth", ".cache/app", "Cafe", "caf\u00E9",
                               "cafe\u0301", "a/file2", "b/File2", "c/file02", "a/file10", "z/file10", "STRASSE", "zeta"}},
    };
    for (const Case& c : cases) {
        CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
        list.setSortOrder(c.order);
        list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
        EXPECT_EQ(shownPaths(list), c.paths) << CandidateSorts::rawValue(c.order).toStdString();
    }
}

// Whatever the filter, search and order, and whether the index was prepared on a worker or made
// on the spot, the rows are those the plain rules give: keep the candidates passing the filter and
// the search, then sort them.
TEST(CategoryRowList, RowsEqualFilteringSearchingThenSorting)
{
    // Compares the list with a slow, direct calculation over the same candidates. Unlike the
    // pinned orders above, this covers the filters and searches in combination with each order.
    const auto summary = summaryOf(trickyRows());
    const QString searches[] = {"", "FILE", "file1", "\u00E9", "e\u0301", "STRASSE", "\u00DF", "rebuilt", "/home/user/A",
                                "\uFF41", "nothing at all"};
    for (bool prepared : {false, true}) {
        for (CandidateSort order : CandidateSorts::allCases) {
            for (CategoryFilter filter : {CategoryFilter::all, CategoryFilter::safe, CategoryFilter::caution}) {
                for (const QString& search : searches) {
                    // A list per search: canonically equal searches share one cache key.
                    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
                    list.setSortOrder(order);
                    // A first refresh without a search gives the list its candidates, which
                    // sharedCandidates then passes on to the index.
                    list.refresh({&summary, filter, AppLanguage::english});
                    if (prepared) {
                        ASSERT_TRUE(list.adoptPrepared(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english)));
                    }
                    // The search comes after the index is adopted, so in the prepared rounds the
                    // rows are found with that index in place.
                    list.setSearchText(search);
                    list.refresh({&summary, filter, AppLanguage::english});
                    std::vector<CleanupCandidate> kept;
                    for (const auto& c : summary.candidates) {
                        // The list trims its search text itself; this direct call has to be given
                        // the trimmed text.
                        if (CategoryRowList::passes(filter, c) && CategoryRowList::matchesSearch(c, search.trimmed()))
                            kept.push_back(c);
                    }
                    QStringList expected;
                    // The kept candidates are still in store order here, which the sort needs in
                    // order to settle its ties as the list does.
                    for (const auto& c : CandidateSorts::sort(order, kept, AppLanguage::english))
                        expected << c.url.path().mid(11);
                    EXPECT_EQ(shownPaths(list), expected) << CandidateSorts::rawValue(order).toStdString() << ", search "
                                                          << search.toStdString() << (prepared ? ", prepared" : "");
                }
            }
        }
    }
}

// Covers an index that is finished too late, after a rescan has replaced the candidates it was
// made for.
TEST(CategoryRowList, AnIndexPreparedForOtherCandidatesIsDropped)
{
    const auto first = summaryOf(trickyRows());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    list.refresh({&first, CategoryFilter::all, AppLanguage::english});
    auto prepared = CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english);
    // Equal contents with new ids: looking alike is not enough for the old index to fit.
    const auto rescanned = summaryOf(trickyRows());
    list.refresh({&rescanned, CategoryFilter::all, AppLanguage::english});
    // A refused index leaves the list without a complete one, until one made from the current
    // candidates is adopted.
    EXPECT_FALSE(list.adoptPrepared(std::move(prepared)));
    EXPECT_FALSE(list.isIndexComplete());
    EXPECT_TRUE(list.adoptPrepared(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english)));
    EXPECT_TRUE(list.isIndexComplete());
}

// With the store's revision the candidates are taken as unchanged while it stays the same, and
// compared again as soon as it moves.
TEST(CategoryRowList, TheStoresRevisionSparesComparingUnchangedCandidates)
{
    auto summary = summaryOf(mixed());
    CategoryRowList list(CleanupCategoryKind::appCaches, listHome);
    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english, 1}));
    // The revision stays at 1, so the next refresh does not look at the candidates and the list
    // goes on showing 500. Whoever changes candidates must also move the revision, or the rows
    // stay out of date.
    summary.candidates[0].allocatedBytes = 1; // only a write of the store's categories moves the revision
    EXPECT_FALSE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english, 1}));
    EXPECT_EQ(list.candidates()[0].allocatedBytes, 500);
    EXPECT_TRUE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english, 2}));
    EXPECT_EQ(list.candidates()[0].allocatedBytes, 1);
    // A new revision only causes a comparison. The candidates turn out to be the same, so nothing
    // is rebuilt.
    EXPECT_FALSE(list.refresh({&summary, CategoryFilter::all, AppLanguage::english, 3})) << "same candidates, same rows";
}

// The name order is the one of the names the rows show: a switch of language sorts again, and an
// index prepared in one language leaves the other's name order to be made.
TEST(CategoryRowList, TheNameOrderFollowsTheLanguage)
{
    // These names are shown translated, so their alphabetical order depends on the language.
    const CleanupCategorySummary summary{CleanupCategoryKind::packageManagers, QStringLiteral("Package managers"),
                                         {named("npm cache"), named("Cargo registry"), named("Homebrew cleanup")}, {}};
    const QStringList english{"Cargo registry", "Homebrew cleanup", "npm cache"};
    // The exact reverse of the English order, so sorting by the wrong language cannot pass by
    // chance. The entries are still the English displayName values, because shownNames reads
    // those.
    const QStringList vietnamese{"npm cache", "Homebrew cleanup", "Cargo registry"}; // Bộ nhớ đệm, Dọn, Kho gói
    CategoryRowList list(CleanupCategoryKind::packageManagers, listHome);
    list.setSortOrder(CandidateSort::name);
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    ASSERT_TRUE(list.adoptPrepared(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english)));
    EXPECT_TRUE(list.isIndexComplete());
    EXPECT_EQ(shownNames(list), english);
    // The index adopted above was made for English. The candidates are unchanged, but its name
    // order must not be used here.
    list.refresh({&summary, CategoryFilter::all, AppLanguage::vietnamese});
    EXPECT_EQ(shownNames(list), vietnamese);
    // An index for the same candidates in the new language is accepted, even though one was
    // adopted before.
    EXPECT_TRUE(list.adoptPrepared(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::vietnamese)));
    EXPECT_TRUE(list.isIndexComplete());
    // Switching back must give the English order again, although the index adopted last was made
    // for Vietnamese.
    list.refresh({&summary, CategoryFilter::all, AppLanguage::english});
    EXPECT_EQ(shownNames(list), english);
}
