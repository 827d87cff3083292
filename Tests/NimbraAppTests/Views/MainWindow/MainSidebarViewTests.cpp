/*
 * Checks which rows the sidebar lists, what each row says and how it follows the store, the
 * selection and the language. Most tests build a store from the fixture, put a sidebar over it,
 * change the store and call finishTurn before reading the rows again. Selection and language
 * changes are read straight after the call. Row texts are also checked through static functions,
 * which need no sidebar. Row pointers are kept across changes, so these updates must alter the
 * existing rows and not replace them.
 */
#include "MainWindowTestSupport.h"
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// The expected rows, in order, while no developer kind is visible. The cleanup kinds come from the
// sidebar's own list, so this helper checks their place between the overview and the uninstaller,
// not which kinds they are.
std::vector<SidebarItem> baseItems()
{
    std::vector<SidebarItem> items{SidebarItem::overview()};
    for (const auto kind : MainSidebarView::cleanupKinds())
        items.push_back(SidebarItem::category(kind));
    items.push_back(SidebarItem::category(K::appUninstaller));
    items.push_back(SidebarItem::settings());
    return items;
}

} // namespace

TEST(MainSidebarView, ListsTheGeneralCategoriesAndTheDeveloperSectionOnlyWhenItHasKinds)
{
    WindowFixture fixture;
    CleanerStore& store = fixture.makeStore();
    MainSidebarView sidebar(store, *fixture.localization);

    EXPECT_EQ(sidebar.items(), baseItems());
    QStringList labels = labelTexts(sidebar);
    EXPECT_TRUE(labels.contains(QStringLiteral("CLEANUP")));
    EXPECT_TRUE(labels.contains(QStringLiteral("SYSTEM")));
    EXPECT_FALSE(labels.contains(QStringLiteral("DEVELOPER"))) << "SYSTEM follows the Trash row directly";

    // Makes the developer kinds visible without any scan results, so the section's appearance
    // depends on this switch alone here.
    store.setShowAllDeveloperModules(true);
    finishTurn();
    auto expected = baseItems();
    const auto developer = store.visibleDeveloperCategories();
    // An assertion and not an expectation: with another number of kinds, the comparison of the
    // full list below would say little.
    ASSERT_EQ(developer.size(), 6u);
    std::vector<SidebarItem> developerItems;
    for (const auto kind : developer)
        developerItems.push_back(SidebarItem::category(kind));
    // The position is a literal. With seven cleanup kinds after the overview, index 8 is where the
    // uninstaller row stood, so the developer rows push it and the settings down. A kind added to
    // or taken from cleanupKinds() moves that place, and this number must change with it.
    expected.insert(expected.begin() + 8, developerItems.begin(), developerItems.end());
    EXPECT_EQ(sidebar.items(), expected);
    EXPECT_TRUE(labelTexts(sidebar).contains(QStringLiteral("DEVELOPER")));
    EXPECT_EQ(sidebar.row(SidebarItem::category(K::docker))->objectName(), QStringLiteral("sidebar-category-docker"));
}

// "Package Managers" was cut beside a selection badge at the size the window opens at, and the
// Vietnamese titles are longer still.
TEST(MainSidebarView, WidensSoNoTitleIsCutBesideAThreeDigitFigure)
{
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        WindowFixture fixture;
        CleanerStore& store = fixture.makeStore();
        // The language is set before the sidebar is built, so the width is measured for a sidebar
        // that starts in that language, not one that was retitled.
        fixture.localization->setPlainLanguage(language);
        MainSidebarView sidebar(store, *fixture.localization);
        store.setShowAllDeveloperModules(true);
        for (const int height : {900, 300}) { // 300: the scroll bar takes its room
            // Only the height changes; the width stays the one the sidebar chose for itself.
            sidebar.resize(sidebar.width(), height);
            sidebar.show();
            finishTurn();
            for (const SidebarItem& item : sidebar.items()) {
                const SidebarItemRow* row = sidebar.row(item);
                // The row's real width is compared with what its own title needs, so a failure
                // names the title that would be cut and the height at which it happens.
                EXPECT_GE(row->width(), SidebarItemRow::widthShowingWhole(row->content().title, language))
                    << row->content().title.toStdString() << " at height " << height;
            }
        }
        // The limit takes precedence over whole titles: under it the sidebar goes back to its
        // standard width. Lifting the limit must widen it again, which shows that the wider size
        // is not lost while the limit applies.
        sidebar.setWidthLimit(200); // the window at its smallest keeps the screens' room
        EXPECT_EQ(sidebar.width(), MainSidebarView::sidebarWidth);
        sidebar.setWidthLimit(QWIDGETSIZE_MAX);
        EXPECT_GT(sidebar.width(), MainSidebarView::sidebarWidth);
    }
}

TEST(MainSidebarView, CategoryRowsShowSizeOrSelectionFromTheStore)
{
    WindowFixture fixture;
    CleanerStore& store = fixture.makeStore();
    MainSidebarView sidebar(store, *fixture.localization);
    const auto* caches = sidebar.row(SidebarItem::category(K::appCaches));
    EXPECT_FALSE(caches->content().bytes) << "no size before a scan";
    EXPECT_EQ(caches->toolTip(), QStringLiteral("App Caches"));

    auto a = makeCandidate(K::appCaches, 3'000'000'000, SafetyLevel::safe);
    auto b = makeCandidate(K::appCaches, 1'100'000'000, SafetyLevel::caution);
    // Both candidates count towards the row's size whatever their safety level: 3,000,000,000 +
    // 1,100,000,000 = 4.1 GB. The logs get a summary with no candidates, which must look the same
    // as no size at all.
    store.setCategories({makeSummary(K::appCaches, {a, b}), makeSummary(K::appLogs, {})});
    finishTurn();
    EXPECT_EQ(caches->content().bytes, 4'100'000'000);
    EXPECT_EQ(caches->toolTip(), QStringLiteral("App Caches · 4.1 GB"));
    EXPECT_EQ(caches->accessibleName(), QStringLiteral("App Caches, 4.1 GB reclaimable"));
    const auto* logs = sidebar.row(SidebarItem::category(K::appLogs));
    EXPECT_FALSE(logs->content().bytes) << "a summary of 0 bytes shows no size";
    EXPECT_EQ(logs->toolTip(), QStringLiteral("App Logs"));

    // Ticking one candidate replaces the category's 4.1 GB by the ticked 1.1 GB. The tooltip gives
    // the count and the size, while the badge in the row has room for the size only.
    store.setSelected(b, true);
    finishTurn();
    EXPECT_EQ(caches->content().selectedCount, 1);
    EXPECT_EQ(caches->toolTip(), QStringLiteral("App Caches · 1 selected (1.1 GB)"));
    EXPECT_EQ(SidebarItemRow::trailingReadout(caches->content()),
              (SidebarItemRow::Readout{SidebarItemRow::ReadoutKind::selectionBadge, QStringLiteral("1.1 GB")}));
}

TEST(MainSidebarView, RowTextsForSelectionSizeAndNeither)
{
    WindowFixture fixture; // byte counts in a fixed locale
    struct Case {
        QString title;
        int count;
        std::int64_t selected;
        std::optional<std::int64_t> bytes;
        AppLanguage language;
        MainSidebarView::RowTexts expected;
    };
    // The count decides first: with 3 selected, the text gives their 250 MB and ignores the 4.1 GB
    // of the category. With a count of 0 the category's size is used, and without a size the bare
    // title remains. In each case the first text is the tooltip and the second the accessible
    // name, which uses commas in place of the dot and brackets.
    const Case cases[] = {
        {"App Caches", 3, 250'000'000, 4'100'000'000, AppLanguage::english,
         {"App Caches · 3 selected (250 MB)", "App Caches, 3 selected, 250 MB"}},
        {"Bộ đệm ứng dụng", 3, 250'000'000, std::nullopt, AppLanguage::vietnamese,
         {"Bộ đệm ứng dụng · đã chọn 3 (250 MB)", "Bộ đệm ứng dụng, đã chọn 3, 250 MB"}},
        {"App Caches", 0, 0, 4'100'000'000, AppLanguage::english, {"App Caches · 4.1 GB", "App Caches, 4.1 GB reclaimable"}},
        {"Bộ đệm ứng dụng", 0, 0, 4'100'000'000, AppLanguage::vietnamese,
         {"Bộ đệm ứng dụng · 4,1 GB", "Bộ đệm ứng dụng, có thể thu hồi 4,1 GB"}},
        {"Applications", 2, 1'200'000'000, std::nullopt, AppLanguage::english,
         {"Applications · 2 selected (1.2 GB)", "Applications, 2 selected, 1.2 GB"}},
        {"Trash", 0, 0, std::nullopt, AppLanguage::english, {"Trash", "Trash"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainSidebarView::rowTexts(c.title, c.count, c.selected, c.bytes, c.language), c.expected)
            << c.expected.helpText.toStdString();
}

TEST(MainSidebarView, OverviewIsHighlightedWithoutASelectionAndTheSharedPillFollowsTheSelection)
{
    WindowFixture fixture;
    CleanerStore& store = fixture.makeStore();
    MainSidebarView sidebar(store, *fixture.localization);
    sidebar.resize(236, 900);
    // Rows get their final places only once the sidebar is laid out, and the pill's geometry is
    // compared with them below.
    sidebar.show();
    // No turn passes between these calls and the checks, so with false as the second argument the
    // pill must already be in place when setSelection returns.
    sidebar.setSelection(std::nullopt, false);

    const auto* overview = sidebar.row(SidebarItem::overview());
    EXPECT_TRUE(overview->content().isSelected);
    EXPECT_EQ(SidebarItemRow::trailingReadout(overview->content()).kind, SidebarItemRow::ReadoutKind::activeDot);

    const SidebarItem trash = SidebarItem::category(K::trash);
    sidebar.setSelection(trash, false);
    EXPECT_FALSE(overview->content().isSelected);
    EXPECT_EQ(SidebarItemRow::trailingReadout(overview->content()).kind, SidebarItemRow::ReadoutKind::none);
    const auto* trashRow = sidebar.row(trash);
    EXPECT_TRUE(trashRow->content().isSelected);
    // The row's origin is mapped into the sidebar's coordinates because a row's own position is
    // relative to its direct parent, which need not be the sidebar.
    EXPECT_EQ(sidebar.selectionPill()->geometry(), QRect(trashRow->mapTo(&sidebar, QPoint()), trashRow->size()));

    const auto* settings = sidebar.row(SidebarItem::settings());
    sidebar.setSelection(SidebarItem::settings(), false);
    EXPECT_EQ(sidebar.selectionPill()->geometry(), QRect(settings->mapTo(&sidebar, QPoint()), settings->size()));
    EXPECT_FALSE(sidebar.row(SidebarItem::category(K::appUninstaller))->content().isSelected);
}

TEST(MainSidebarView, ClickAsksForTheRowsItemAndLanguageRetitlesEverything)
{
    WindowFixture fixture;
    CleanerStore& store = fixture.makeStore();
    MainSidebarView sidebar(store, *fixture.localization);
    std::vector<SidebarItem> asked;
    // A click only reports the row's item through this signal; the test never sets a selection.
    // Both clicks must arrive once each and in order.
    QObject::connect(&sidebar, &MainSidebarView::rowActivated, [&asked](const SidebarItem& item) { asked.push_back(item); });
    sidebar.row(SidebarItem::category(K::appUninstaller))->click();
    sidebar.row(SidebarItem::settings())->click();
    EXPECT_EQ(asked, (std::vector<SidebarItem>{SidebarItem::category(K::appUninstaller), SidebarItem::settings()}));

    // Rows and section labels are read without finishing a turn, so retitling has to be done by
    // the time setLanguage returns.
    fixture.localization->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(sidebar.row(SidebarItem::overview())->content().title, QStringLiteral("Tổng quan"));
    EXPECT_EQ(sidebar.row(SidebarItem::category(K::appUninstaller))->content().title, QStringLiteral("Ứng dụng"));
    EXPECT_EQ(sidebar.row(SidebarItem::settings())->content().title, QStringLiteral("Cài đặt"));
    EXPECT_EQ(sidebar.row(SidebarItem::category(K::appCaches))->content().title, QStringLiteral("Bộ đệm ứng dụng"));
    const QStringList labels = labelTexts(sidebar);
    EXPECT_TRUE(labels.contains(QStringLiteral("DỌN DẸP")));
    EXPECT_TRUE(labels.contains(QStringLiteral("HỆ THỐNG")));
}

// The Applications row follows the uninstaller's lists: the installed count while nothing is ticked,
// then what is ticked for removal, applications and orphaned leftovers together.
TEST(MainSidebarView, ApplicationsRowCountsInstalledAppsUntilSomethingIsTicked)
{
    WindowFixture fixture;
    CleanerStore& store = fixture.makeStore();
    MainSidebarView sidebar(store, *fixture.localization);
    const auto* apps = sidebar.row(SidebarItem::category(K::appUninstaller));
    // Reads the row's content anew at each call, so every check below sees the state after the
    // latest turn.
    const auto readout = [&] { return SidebarItemRow::trailingReadout(apps->content()); };
    EXPECT_EQ(readout().kind, SidebarItemRow::ReadoutKind::none) << "nothing before the applications are listed";
    EXPECT_EQ(apps->toolTip(), QStringLiteral("Applications"));

    // One state is built up step by step and handed to the store whole each time, so fields set
    // earlier, such as the installed list, stay in force in the later steps.
    UninstallerState state;
    state.isLoadingApps = true;
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(readout().kind, SidebarItemRow::ReadoutKind::none) << "still loading";

    const InstalledAppRecord editor = makeApp(QStringLiteral("Editor"), 1'000'000'000);
    state.isLoadingApps = false;
    // The three sizes add up to 1,085,000,000 bytes, yet the row must show no figure for them,
    // since nothing is ticked.
    state.installedApps = {editor, makeApp(QStringLiteral("Player"), 80'000'000), makeApp(QStringLiteral("Notes"), 5'000'000)};
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(readout().kind, SidebarItemRow::ReadoutKind::none)
        << "installed applications are no reclaimable size: the column's figure keeps one meaning";
    EXPECT_EQ(apps->toolTip(), QStringLiteral("Applications"));

    const AppLeftoverItem leftover = makeLeftover(QStringLiteral("old-app"), 200'000'000);
    // Applications are ticked by path key and leftovers by id. One of each gives a count of 2 and
    // 1,000,000,000 + 200,000,000 bytes, shown as 1.2 GB.
    state.batchSelectedAppKeys = {editor.pathKey};
    state.orphanedGroups = {OrphanedAppGroup{QStringLiteral("old-app"), QStringLiteral("Old App"), {leftover}}};
    state.selectedOrphanedIDs = {leftover.id};
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(apps->content().selectedCount, 2);
    EXPECT_EQ(readout(), (SidebarItemRow::Readout{SidebarItemRow::ReadoutKind::selectionBadge, QStringLiteral("1.2 GB")}));
    EXPECT_EQ(apps->toolTip(), QStringLiteral("Applications · 2 selected (1.2 GB)"));
    EXPECT_EQ(apps->accessibleName(), QStringLiteral("Applications, 2 selected, 1.2 GB"));

    // While sizes are being counted, a ticked application makes the whole sum unknown: the text
    // replaces the 1.2 GB even though the record carries a size and the leftover's is known. The
    // count of 2 stays.
    state.appSizes = AppSizesState::counting;
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(readout(), (SidebarItemRow::Readout{SidebarItemRow::ReadoutKind::selectionBadge, QStringLiteral("Counting…")}))
        << "a ticked application's size is not in yet";
    EXPECT_EQ(apps->toolTip(), QStringLiteral("Applications · 2 selected (Counting…)"));
    // The sizes are still being counted here; only the application's tick is gone. The leftover
    // alone remains, so its 200,000,000 bytes show at once.
    state.batchSelectedAppKeys.clear();
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(readout(), (SidebarItemRow::Readout{SidebarItemRow::ReadoutKind::selectionBadge, QStringLiteral("200 MB")}))
        << "a leftover's size does not wait for the applications'";

    // A default state drops the lists and the ticks together, so the leftover's badge must go too.
    store.setUninstaller(UninstallerState{});
    finishTurn();
    EXPECT_EQ(readout().kind, SidebarItemRow::ReadoutKind::none) << "a released list shows nothing";
}
