/*
 * Drives a whole category screen against a store filled with made-up scan results and checks what
 * its parts show: header, toolbar, table, dock, banners and messages. A test prepares the store
 * through the fixture, opens a screen with shown(), then clicks, types or changes the store, and
 * reads the screen's models and widgets back. Store changes reach the screen later in the event
 * loop, so finishTurn() has to run before the result is read, while search text and sort order set
 * on the screen can be read at once. Filter and selection live in the store and are shared by the
 * screens of a test; search and order belong to one screen.
 */
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateTablePanel.h"
#include "NimbraApp/Views/Category/CategoryBottomDock.h"
#include "NimbraApp/Views/Category/CategoryHeroHeader.h"
#include "NimbraApp/Views/Category/CategoryMessageView.h"
#include "NimbraApp/Views/Category/CategoryToolbarView.h"
#include "NimbraApp/Views/Category/CautionNoticeBanner.h"
#include "NimbraApp/Views/Category/FilterPillGroup.h"
#include "NimbraApp/Views/Category/ScanningPlaceholder.h"
#include "NimbraApp/Views/Category/SortMenuButton.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/CategorySearchField.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraAppTests/Views/Category/CategoryScreenSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/EventLoopWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// The regions a widget was asked to repaint.
class PaintRecorder : public QObject {
public:
    // The recorder is not owned by the widget. Qt drops an event filter when the filter object is
    // destroyed, so a recorder on the stack may go before the widget does.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    // Grows from construction on, in the widget's own coordinates, and is not reset. Paints still
    // pending when the recorder is made would be counted too.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};
using ContentCase = CategoryContentState::Case;

class CategoryScreenTest : public ::testing::Test {
protected:
    void SetUp() override { DesignTest::useInterfaceFont(); }

    // The size is set before the first show, and settling lets layout and first paint finish, so
    // geometry and isVisible() can be relied on. The caller owns the screen; as a local of the
    // test body it is gone before the fixture with its store.
    std::unique_ptr<CategoryDetailView> shown(K kind)
    {
        auto screen = fixture.makeScreen(kind);
        screen->resize(980, 720);
        screen->show();
        DesignTest::settle();
        return screen;
    }

    // Names in display order, after filter, search and sorting. They come from the row list, not
    // from painted rows, so a row outside the visible part counts too.
    static QStringList rowNames(const CategoryDetailView& screen)
    {
        QStringList names;
        for (int row = 0; row < screen.rowList().rowCount(); ++row)
            names << screen.rowList().candidateAt(row).displayName;
        return names;
    }

    // GoogleTest makes a new test object for each test, so no filter, selection or counter carries
    // over from one test to the next.
    CategoryScreenFixture fixture;
};

} // namespace

TEST_F(CategoryScreenTest, WithoutScanResultShowsOnlyTheHeaderAndTheMessage)
{
    auto caches = shown(K::appCaches);
    EXPECT_EQ(caches->contentCase(), ContentCase::notScanned);
    EXPECT_FALSE(caches->toolbar()->isVisible());
    EXPECT_FALSE(caches->dock()->isVisible());
    EXPECT_FALSE(caches->cautionBanner()->isVisible());
    EXPECT_FALSE(caches->trashWarning()->isVisible());
    EXPECT_EQ(caches->messageView()->content().title, QStringLiteral("Not scanned yet"));
    EXPECT_EQ(caches->messageView()->content().description, QStringLiteral("Scan your computer to inspect app caches safely."));
    EXPECT_TRUE(caches->messageView()->content().buttonEnabled);

    fixture.store->setIsScanning(true);
    finishTurn();
    EXPECT_EQ(caches->contentCase(), ContentCase::scanning);
    EXPECT_EQ(caches->scanningPlaceholder()->line(), QStringLiteral("Scanning App Caches\u2026"));

    auto trash = shown(K::trash);
    EXPECT_TRUE(trash->trashWarning()->isVisible());
    auto docker = shown(K::docker);
    EXPECT_FALSE(docker->dockerNote()->isVisible());
    // The Docker screen is already open, so the note must appear through the store change alone.
    // The false here becomes true in the container lock test, where it goes with the DOCKER_HOST
    // reason.
    fixture.store->setDockerSize(DockerSizeInfo{1'000'000, 5'000'000, false, {QStringLiteral("Docker Desktop")}});
    finishTurn();
    EXPECT_TRUE(docker->dockerNote()->isVisible());
}

TEST_F(CategoryScreenTest, ToolbarFiltersSearchesAndSorts)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    CategoryToolbarView* toolbar = screen->toolbar();
    ASSERT_TRUE(toolbar->isVisible());
    // The counts describe the category, not the rows on show: 5 in all, split into 2 and 3. Pill 2
    // is the caution filter, whose three rows are listed further down.
    EXPECT_EQ(toolbar->model().pills[0].countText, QStringLiteral("5"));
    EXPECT_EQ(toolbar->model().pills[1].countText, QStringLiteral("2"));
    EXPECT_EQ(toolbar->model().pills[2].countText, QStringLiteral("3"));
    EXPECT_EQ(rowNames(*screen), (QStringList{"Homebrew downloads", "Google Chrome", "Spotify", "pip", "Thumbnails"}));
    EXPECT_EQ(screen->contentCase(), ContentCase::table);
    EXPECT_FALSE(screen->cautionBanner()->isVisible());

    // Counting starts before the first click, so the two clicks on the same pill must add up to
    // one change.
    SignalCounter filterChanges(fixture.store.get(), &CleanerStore::filterChanged);
    CategoryTestInput::click(toolbar->pills()->pill(2));
    finishTurn();
    EXPECT_EQ(fixture.store->filter(), CategoryFilter::caution);
    EXPECT_EQ(rowNames(*screen), (QStringList{"Homebrew downloads", "Spotify", "Thumbnails"}));
    EXPECT_TRUE(screen->cautionBanner()->isVisible());
    EXPECT_TRUE(screen->cautionBanner()->bodyText().endsWith(QStringLiteral("CLI cleanup actions cannot be restored from Trash.")));
    CategoryTestInput::click(toolbar->pills()->pill(2));
    finishTurn();
    EXPECT_EQ(filterChanges.count(), 1) << "choosing the current filter writes nothing";
    EXPECT_EQ(toolbar->model().pills[0].countText, QStringLiteral("5")) << "counts ignore the filter";

    // The search ignores case and works within the current filter, so of the three caution rows
    // only Spotify is left.
    CategoryTestInput::type(toolbar->searchField()->editor(), QStringLiteral("SPOT"));
    EXPECT_EQ(rowNames(*screen), QStringList{"Spotify"});
    EXPECT_TRUE(toolbar->searchField()->clearButton()->isVisible());
    CategoryTestInput::click(toolbar->searchField()->clearButton());
    EXPECT_EQ(screen->rowList().searchText(), QString());
    EXPECT_FALSE(toolbar->searchField()->clearButton()->isVisible());

    // The three caution rows have the same order by name as by size, so the row check cannot show
    // that the new order took effect; the button title does.
    screen->setSortOrder(CandidateSort::name);
    EXPECT_EQ(rowNames(*screen), (QStringList{"Homebrew downloads", "Spotify", "Thumbnails"}));
    EXPECT_EQ(toolbar->model().sortButtonTitle, QStringLiteral("Name"));

    // The filter is the store's and carries over; search and order start afresh.
    auto next = shown(K::largeFiles);
    EXPECT_EQ(next->toolbar()->model().pills[2].selected, true);
    EXPECT_EQ(next->rowList().sortOrder(), CandidateSort::largest);
}

// The sort button sits against the right edge: were it as wide as its current title, choosing
// "Name" after "Largest" would move it from under the pointer that chose it.
TEST_F(CategoryScreenTest, ChoosingAnOrderLeavesTheSortButtonInPlace)
{
    fixture.fillScanResult();
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SCOPED_TRACE(language.rawValue().toStdString());
        fixture.setLanguage(language);
        auto screen = shown(K::appCaches);
        SortMenuButton* sort = screen->toolbar()->sortButton();
        // The position is mapped to the screen, so a shift of a parent widget is noticed as well
        // as a move within the toolbar.
        const auto place = [&] { return QRect(sort->mapTo(screen.get(), QPoint()), sort->size()); };
        const QRect before = place();
        QList<QAction*> orders = sort->menu()->actions();
        ASSERT_EQ(orders.size(), 4);
        // The screen starts with the largest first, so beginning with 3 and ending with 0 makes
        // each choice a real change. The menu entries have to be in the order of allCases, as one
        // index serves both.
        for (int i : {3, 1, 2, 0}) {
            // The actions are fetched again before each choice, so no pointer is kept across a
            // title or menu update.
            orders = sort->menu()->actions();
            orders[i]->trigger();
            finishTurn();
            QApplication::processEvents();
            EXPECT_EQ(screen->rowList().sortOrder(), CandidateSorts::allCases[std::size_t(i)]);
            EXPECT_EQ(place(), before) << sort->text().toStdString();
            // A fixed place alone could be had by cutting the text off; the button must also be
            // wide enough for its current title.
            EXPECT_GE(sort->width(), sort->sizeHint().width());
        }
    }
}

TEST_F(CategoryScreenTest, MessagesWhenTheFilterOrTheSearchHidesEverything)
{
    fixture.fillScanResult();
    fixture.store->setFilter(CategoryFilter::safe);
    finishTurn();
    auto screen = shown(K::largeFiles);
    // The text matches the one large file, yet the expected message is about the filter: when the
    // filter leaves nothing, that is reported ahead of the search.
    screen->setSearchText(QStringLiteral("iso"));
    EXPECT_EQ(screen->contentCase(), ContentCase::noFilterMatches);
    EXPECT_EQ(screen->messageView()->content().title, QStringLiteral("No Safe items"));
    EXPECT_EQ(screen->messageView()->content().description, QStringLiteral("Switch the filter to All to see 1 item."));
    EXPECT_TRUE(screen->cautionBanner()->isVisible()) << "no safe candidate at all";
    // The button sets the filter back to All and leaves the search alone. The table returns
    // because iso still matches.
    CategoryTestInput::click(screen->messageView()->button());
    finishTurn();
    EXPECT_EQ(fixture.store->filter(), CategoryFilter::all);
    EXPECT_EQ(screen->contentCase(), ContentCase::table);

    // The title quotes the search as it was typed, with the spaces around it.
    screen->setSearchText(QStringLiteral(" zzz "));
    EXPECT_EQ(screen->contentCase(), ContentCase::noSearchMatches);
    EXPECT_EQ(screen->messageView()->content().title, QStringLiteral("No matches for \" zzz \""));
    CategoryTestInput::click(screen->messageView()->button());
    EXPECT_EQ(screen->contentCase(), ContentCase::table);
    EXPECT_EQ(screen->toolbar()->searchField()->text(), QString());

    auto empty = shown(K::appLogs);
    // A summary without candidates differs from no summary at all: the category counts as scanned
    // and empty, and the warnings of the scan go into the message.
    fixture.store->setCategories({makeSummary(K::appLogs, {}, {QStringLiteral("Cannot read /x: denied")})});
    finishTurn();
    EXPECT_EQ(empty->contentCase(), ContentCase::emptyCategory);
    EXPECT_EQ(empty->messageView()->content().warnings, QStringList{QStringLiteral("Cannot read /x: denied")});
    EXPECT_FALSE(empty->toolbar()->isVisible());
}

TEST_F(CategoryScreenTest, ASelectionClickRepaintsOnlyItsRowAndUpdatesTheTotals)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    CandidateListModel* model = screen->listModel();
    CandidateListView* list = screen->tablePanel()->list();
    // Paints left over from opening the screen must be done before the recorders start, or rows
    // that were not clicked would seem repainted.
    DesignTest::settle();
    Recorder<QModelIndex, QModelIndex> changed(model, &QAbstractItemModel::dataChanged);
    PaintRecorder paints(list->viewport());
    // Emitting the list's signal stands for a click on the check box of row 2, without depending
    // on where the box is drawn.
    Q_EMIT list->toggleRequested(2, true);
    finishTurn();
    DesignTest::settle();
    EXPECT_TRUE(paints.painted.contains(list->visualRect(model->index(2))));
    // The five rows are all in the table, so these four are the rest. A repaint of the whole
    // viewport would pass the check above and fail here.
    for (int row : {0, 1, 3, 4})
        EXPECT_TRUE(paints.painted.intersected(list->visualRect(model->index(row))).isEmpty()) << "row " << row << " was repainted";
    ASSERT_EQ(changed.calls.size(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]).row(), 2);
    EXPECT_EQ(std::get<1>(changed.calls[0]).row(), 2);
    EXPECT_TRUE(fixture.store->selectedCandidateIDs().contains(screen->rowList().candidateAt(2).id));
    EXPECT_EQ(screen->header()->model().selectionCaption, QStringLiteral("1 of 5 selected"));
    // Only the first 20 characters are compared, which end within the category name; what follows
    // is left open.
    EXPECT_EQ(screen->dock()->model().summaryLine.left(20), QStringLiteral("1 selected in App Ca"));
    EXPECT_TRUE(screen->dock()->cleanButton()->isEnabled());
    // One of the five displayed rows is selected, so the box shows the state between none and all.
    EXPECT_EQ(screen->toolbar()->selectAll()->checkState(), Qt::PartiallyChecked);

    CategoryTestInput::click(screen->dock()->cleanButton());
    EXPECT_EQ(*fixture.reviews, 1);
}

// The screen updates its answers from the ids each click changed; several clicks in one turn and
// a selection replaced as a whole (ids not known) must leave the same totals as a fresh count.
TEST_F(CategoryScreenTest, TotalsFollowClicksInOneTurnAndAWholesaleReplacement)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    const auto& c = fixture.appCaches;
    // Three changes before one finishTurn: c[0] goes on and off again and c[1] stays on, so the
    // total is 1. Counting each change as an addition would give 3.
    fixture.store->setSelected(c[0], true);
    fixture.store->setSelected(c[1], true);
    fixture.store->setSelected(c[0], false);
    finishTurn();
    EXPECT_EQ(screen->header()->model().selectionCaption, QStringLiteral("1 of 5 selected"));
    // The row is looked up by id because the table is sorted and need not follow the order of
    // fixture.appCaches.
    EXPECT_EQ(screen->listModel()->index(screen->rowList().rowOf(c[1].id)).data(Qt::CheckStateRole), Qt::Checked);

    // The new set leaves out c[1] and brings in three others, so the total is 3, not 1 + 3 = 4.
    fixture.store->setSelectedCandidateIDs({c[2].id, c[3].id, c[4].id});
    finishTurn();
    EXPECT_EQ(screen->header()->model().selectionCaption, QStringLiteral("3 of 5 selected"));
    EXPECT_EQ(screen->listModel()->index(screen->rowList().rowOf(c[1].id)).data(Qt::CheckStateRole), Qt::Unchecked);
    // One more single change shows that counting goes on from the replaced set: 3 + 1 = 4.
    fixture.store->setSelected(c[1], true);
    finishTurn();
    EXPECT_EQ(screen->header()->model().selectionCaption, QStringLiteral("4 of 5 selected"));
}

TEST_F(CategoryScreenTest, SelectAllAndSelectSafeTouchOnlyWhatTheyShouldAndClearTheFocus)
{
    fixture.fillScanResult();
    // A selection in another category must come through both buttons untouched.
    const QUuid otherCategory = fixture.store->categories()[0].candidates[0].id;
    fixture.store->setSelected(std::vector<QUuid>{otherCategory}, true);
    finishTurn();
    auto screen = shown(K::appCaches);
    // The recorder is in place before the focus is set, yet one call is expected in the end:
    // setting the focus from outside is not reported, clearing it by a selection is.
    Recorder<std::optional<QUuid>> focus(screen.get(), &CategoryDetailView::focusCandidateIDChanged);
    screen->setFocusCandidateID(fixture.appCaches[1].id);

    screen->setSearchText(QStringLiteral("p"));
    // Taken before the click, so the expected selection is what the search showed at that moment.
    // Candidates hidden by the search must stay unselected.
    const auto shownIDs = screen->rowList().displayedIDs();
    CategoryTestInput::click(screen->toolbar()->selectAll());
    finishTurn();
    EXPECT_EQ(focus.calls.size(), 1u);
    EXPECT_FALSE(screen->focusCandidateID());
    for (const auto& c : fixture.appCaches) {
        const bool isShown = std::find(shownIDs.begin(), shownIDs.end(), c.id) != shownIDs.end();
        EXPECT_EQ(fixture.store->selectedCandidateIDs().contains(c.id), isShown) << c.displayName.toStdString();
    }
    EXPECT_TRUE(fixture.store->selectedCandidateIDs().contains(otherCategory));
    // Fully checked refers to the displayed rows; the candidates the search hides do not count.
    EXPECT_EQ(screen->toolbar()->selectAll()->checkState(), Qt::Checked);
    EXPECT_EQ(screen->dock()->model().otherSelectionsLine, QStringLiteral("Other tabs: 1 selected in Xcode & Simulators"));

    CategoryTestInput::click(screen->dock()->selectSafeButton());
    finishTurn();
    // Select Safe does more than add: Spotify matches the p and was selected by the click before,
    // but as a caution row it is missing from this set.
    QSet<QUuid> expected{otherCategory, fixture.appCaches[0].id, fixture.appCaches[2].id};
    EXPECT_EQ(fixture.store->selectedCandidateIDs(), expected);
}

TEST_F(CategoryScreenTest, ContainerLockDisablesSelectionAndExplainsWhy)
{
    fixture.fillScanResult();
    fixture.store->setDockerSize(DockerSizeInfo{1, 2, true, {QStringLiteral("Docker Desktop")}});
    finishTurn();
    auto screen = shown(K::docker);
    const auto state = screen->listModel()->rowState(0);
    EXPECT_TRUE(state.isDisabled);
    EXPECT_EQ(state.disabledReason, QStringLiteral("DOCKER_HOST is set. Docker cleanup is disabled."));
    EXPECT_FALSE(screen->toolbar()->selectAll()->isEnabled());
    EXPECT_FALSE(screen->dock()->selectSafeButton()->isEnabled());
    EXPECT_FALSE(screen->dock()->cleanButton()->isEnabled());
    EXPECT_TRUE(screen->dockerNote()->isVisible());

    // A running cleanup disables rows without a reason.
    auto caches = shown(K::appCaches);
    fixture.store->setIsCleaning(true);
    finishTurn();
    EXPECT_TRUE(caches->listModel()->rowState(0).isDisabled);
    // A container lock gives its rows a text to show, a running cleanup does not, so callers must
    // expect a disabled row with an empty reason.
    EXPECT_FALSE(caches->listModel()->rowState(0).disabledReason);
    EXPECT_FALSE(caches->dock()->selectSafeButton()->isEnabled());
}

TEST_F(CategoryScreenTest, ExpandedRowsKeepTheirDetailsAcrossFiltersButNotARescan)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    CandidateListView* list = screen->tablePanel()->list();
    const QUuid spotify = fixture.appCaches[1].id;
    screen->toggleExpanded(spotify);
    DesignTest::settle();
    const int row = screen->listModel()->rowOf(spotify);
    ASSERT_NE(list->detailPanel(row), nullptr);
    // The distance from this row's top to the next one's is the row's height with its details
    // open. Spotify is third of five, so a next row exists.
    const int collapsedHeight = list->visualRect(screen->listModel()->index(row + 1)).top()
                                - list->visualRect(screen->listModel()->index(row)).top();
    EXPECT_GT(collapsedHeight, 100) << "the row makes room for its details";

    fixture.store->setFilter(CategoryFilter::caution);
    finishTurn();
    DesignTest::settle();
    // The filter moves Spotify from row 2 to row 1, so the row is looked up again; the open
    // details follow the candidate, not the row number.
    EXPECT_NE(list->detailPanel(screen->listModel()->rowOf(spotify)), nullptr);

    // The rescan brings back a caution row named Spotify, which the filter still shows. An equal
    // name is not enough to keep it expanded.
    fixture.store->setCategories({makeSummary(K::appCaches, {candidate({.category = K::appCaches, .name = "Spotify",
                                                                        .safety = SafetyLevel::caution})})});
    finishTurn();
    EXPECT_TRUE(screen->rowList().expandedCandidateIDs().isEmpty());
    EXPECT_EQ(list->detailPanel(0), nullptr);
}

TEST_F(CategoryScreenTest, FocusClearsTheSearchAndHighlightsTheRow)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    screen->setSearchText(QStringLiteral("chrome"));
    // The search for chrome would keep the focused row hidden, so setting the focus has to empty
    // both the list's search text and the field.
    screen->setFocusCandidateID(fixture.appCaches[3].id);
    DesignTest::settle();
    EXPECT_EQ(screen->rowList().searchText(), QString());
    EXPECT_EQ(screen->toolbar()->searchField()->text(), QString());
    const int row = screen->listModel()->rowOf(fixture.appCaches[3].id);
    EXPECT_TRUE(screen->listModel()->rowState(row).isHighlighted);

    Recorder<std::optional<QUuid>> focus(screen.get(), &CategoryDetailView::focusCandidateIDChanged);
    // A toggle of the focused row ends the focus: the change is reported once and the highlight
    // goes.
    Q_EMIT screen->tablePanel()->list()->toggleRequested(row, true);
    finishTurn();
    EXPECT_EQ(focus.calls.size(), 1u);
    EXPECT_FALSE(screen->listModel()->rowState(row).isHighlighted);
}

TEST_F(CategoryScreenTest, LanguageSwitchChangesEveryText)
{
    fixture.fillScanResult();
    auto screen = shown(K::appCaches);
    // The texts are read from the open screen right after the switch, with no rebuild of the
    // screen and no finishTurn in between.
    fixture.setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(screen->toolbar()->model().searchPlaceholder, QStringLiteral("Lọc theo tên hoặc đường dẫn\u2026"));
    EXPECT_EQ(screen->header()->model().selectionCaption, QStringLiteral("Đã chọn 0/5"));
    EXPECT_EQ(screen->dock()->model().selectSafeTitle, QStringLiteral("Chọn an toàn"));
    EXPECT_EQ(screen->tablePanel()->headerTexts(), (QStringList{"MỤC", "MỨC ĐỘ", "DUNG LƯỢNG"}));
    EXPECT_EQ(screen->rowList().modelAt(0).removalMethodLabel, QStringLiteral("Dọn qua CLI"));
    EXPECT_EQ(screen->cautionBanner()->titleText(), QStringLiteral("Các mục Xem xét cần kiểm tra nhanh"));
}

TEST_F(CategoryScreenTest, TheTrashScreenRefreshesTheTrashEachTimeItIsShown)
{
    // Polls up to 1500 times, 10 ms each, so about 15 s at most. The condition is asked once more
    // after finishTurn, by which time queued updates have reached the screen.
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i)
            DesignTest::spin(10);
        finishTurn();
        return done();
    };
    auto caches = shown(K::appCaches);
    // A short wait gives an unwanted refresh the time to start, so that the zero below means
    // something.
    DesignTest::spin(50);
    EXPECT_EQ(*fixture.trashScans, 0);
    auto trash = shown(K::trash);
    // The fake refresh is quick: on a loaded machine it may be over before this thread looks.
    ASSERT_TRUE(waitFor([&] { return fixture.store->isRefreshingTrash() || *fixture.trashScans == 1; }));
    if (fixture.store->isRefreshingTrash()) {
        EXPECT_EQ(trash->contentCase(), ContentCase::scanning) << "the refresh runs while the Trash has no rows";
    }
    // The refresh must be over before the count and the content are read; until then the screen
    // may still show the scanning state.
    ASSERT_TRUE(waitFor([&] { return !fixture.store->isRefreshingTrash(); }));
    EXPECT_EQ(*fixture.trashScans, 1);
    EXPECT_EQ(trash->contentCase(), ContentCase::emptyCategory);
    // Hiding and showing the same screen object must start a second refresh, so the trigger is the
    // showing, not the construction.
    trash->hide();
    trash->show();
    EXPECT_TRUE(waitFor([&] { return *fixture.trashScans == 2; }));
}

// The screen has a worker index the candidates it shows and takes the index when it arrives; a
// rescan's new candidates are indexed again. The rows are the same whichever way they are made.
TEST_F(CategoryScreenTest, TheCandidatesAreIndexedOnAWorkerAndTakenWhenReady)
{
    fixture.fillScanResult();
    auto caches = shown(K::appCaches);
    ASSERT_TRUE(waitUntil([&] { return caches->rowList().isIndexComplete(); }));
    caches->setSortOrder(CandidateSort::name);
    EXPECT_EQ(rowNames(*caches), (QStringList{"Google Chrome", "Homebrew downloads", "pip", "Spotify", "Thumbnails"}));

    // New ids make these new candidates even where the names are the same, so the finished index
    // cannot serve them. One is dropped as well, so that the rows visibly change.
    auto rescanned = fixture.appCaches;
    for (auto& c : rescanned)
        c.id = QUuid::createUuid();
    rescanned.pop_back();
    fixture.store->setCategories({makeSummary(K::appCaches, rescanned)});
    finishTurn();
    // Read right after the rescan, without waiting for the index, and again once it is complete:
    // the two lists must be equal. The name order chosen before the rescan stays in force.
    EXPECT_EQ(rowNames(*caches), (QStringList{"Google Chrome", "pip", "Spotify", "Thumbnails"}));
    ASSERT_TRUE(waitUntil([&] { return caches->rowList().isIndexComplete(); }));
    EXPECT_EQ(rowNames(*caches), (QStringList{"Google Chrome", "pip", "Spotify", "Thumbnails"}));
}
