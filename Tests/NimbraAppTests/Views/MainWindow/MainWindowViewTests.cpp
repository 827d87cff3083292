/*
 * Drives a whole main window over a store with fake services and checks what the window shows,
 * keeps and gives up as selections, visibility and store state change. Tests put their fake
 * services into the fixture first, because makeView builds the store from them and then the window
 * around it. Store changes reach the widgets through the event loop, so tests let it run before
 * they read the result. The window works on objects the fixture owns, so the fixture is declared
 * first and outlives it.
 */
#include "MainWindowTestSupport.h"
#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/MainWindow/MainHeaderBar.h"
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Overview/BannerStack.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"
#include "NimbraApp/Views/Settings/SettingsRootsView.h"
#include "NimbraApp/Views/Settings/SettingsStepper.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/TestPatience.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Design/CategorySearchField.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Health/HardwareHealthCard.h"
#include "NimbraApp/Views/Health/RadialArcGaugeView.h"
#include "NimbraApp/Views/Overview/DonutRingView.h"
#include "NimbraApp/Views/Overview/DonutSliceLayout.h"
#include "NimbraApp/Views/Overview/OverviewDashboard.h"
#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"
#include "NimbraApp/Views/Overview/TreemapCanvas.h"
#include "NimbraCore/Infrastructure/Sizing/TreemapBuilder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using K = CleanupCategoryKind;

// Adds to the base fixture what only the whole window needs: a counted Trash scan, an analytics
// tracker that records instead of sending, and the building of the window itself.
struct ViewFixture : WindowFixture {
    // Atomic so that the test can poll the count while a scan started by the store may still be
    // running.
    std::atomic<int> trashScans = 0;
    // Owned here, while the window gets only a plain pointer to it; it must live as long as the
    // window does.
    std::unique_ptr<AnalyticsTracker> analytics;
    // The names of the reported events, in the order their requests were made.
    QStringList events;

    // Call it once the test's own services are in place. With visible false the window is built
    // without its content; with fixedVolumeName false it finds out the volume's real name and file
    // system, which depend on the machine.
    std::unique_ptr<MainWindowView> makeView(bool visible = true, bool fixedVolumeName = true)
    {
        // Set ahead of makeStore, which hands the services to the store. The scan finds nothing,
        // so only the fact that it ran matters.
        services.scanTrash = [this] {
            ++trashScans;
            return makeSummary(K::trash, {});
        };
        makeStore();
        // Comes before the window is made, because the window decides on its content from this
        // while it is being built.
        visibility.setIsVisible(visible);
        MainWindowEnvironment environment{
            .store = *store, .monitor = *monitor, .windowVisibility = visibility, .localization = *localization};
        analytics = std::make_unique<AnalyticsTracker>(
            AnalyticsConfiguration::fromValues(QStringLiteral("G-TEST"), QStringLiteral("secret")), preferences.open(),
            QStringLiteral("1.0"), true, [this](const AnalyticsTracker::Request& request) {
                // Only the first event of a request is recorded. A body without one would add an
                // empty name, since Qt's JSON classes give empty values for missing parts, and the
                // comparisons in the tests would then fail.
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                events << body[QStringLiteral("events")].toArray().at(0).toObject()[QStringLiteral("name")].toString();
            });
        environment.analytics = analytics.get();
        if (fixedVolumeName)
            environment.volumeIdentity = [] { return VolumeIdentity{QStringLiteral("Data"), QStringLiteral("ext4")}; };
        return std::make_unique<MainWindowView>(environment);
    }
};

} // namespace

// Each case starts from the screen the previous one left, beginning with the Overview, so every
// step is a real change of screen. Leaving out the selection comes last, to lead back to the
// Overview.
TEST(MainWindowView, EachSelectionHasItsScreenAndAChangeBuildsItAfresh)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    EXPECT_EQ(view->selection(), SidebarItem::overview());
    EXPECT_TRUE(qobject_cast<OverviewDashboard*>(view->currentScreen()));
    EXPECT_EQ(view->minimumSize(), QSize(960, 620));

    enum class Screen { overview, category, settings, uninstaller };
    struct Case {
        std::optional<SidebarItem> selection;
        QString title;
        Screen screen;
    };
    const Case cases[] = {
        {SidebarItem::category(K::trash), QStringLiteral("Trash"), Screen::category},
        {SidebarItem::category(K::appUninstaller), QStringLiteral("Applications"), Screen::uninstaller},
        {SidebarItem::settings(), QStringLiteral("Settings"), Screen::settings},
        {std::nullopt, QStringLiteral("Overview"), Screen::overview},
    };
    for (const auto& c : cases) {
        // A QPointer turns null when its widget is destroyed, which lets the test tell a screen
        // waiting for deletion from one that is gone.
        QPointer<QWidget> before = view->currentScreen();
        view->setSelection(c.selection);
        ASSERT_TRUE(before) << "the old screen outlives the event that asked for the change";
        // Asks isVisibleTo because this window is never shown: plain isVisible would be false for
        // every widget in it and prove nothing.
        EXPECT_FALSE(before->isVisibleTo(view.get()));
        // Delivers the postponed deletions by hand. Nothing else in the loop runs them, so up to
        // here the old screen must still exist and after it must not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(before) << "the old screen is gone";
        EXPECT_EQ(view->header()->titleText(), c.title);
        switch (c.screen) {
        case Screen::overview:
            EXPECT_TRUE(qobject_cast<OverviewDashboard*>(view->currentScreen()));
            break;
        case Screen::category: {
            const auto* screen = qobject_cast<CategoryDetailView*>(view->currentScreen());
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->kind(), c.selection->kind());
            break;
        }
        case Screen::settings:
            EXPECT_TRUE(qobject_cast<SettingsRootsView*>(view->currentScreen()));
            break;
        case Screen::uninstaller:
            EXPECT_TRUE(qobject_cast<AppUninstallerView*>(view->currentScreen()));
            break;
        }
    }
    QPointer<QWidget> same = view->currentScreen();
    view->setSelection(SidebarItem::overview());
    EXPECT_TRUE(same) << "no selection and the Overview are the same screen";
}

// The map and the ring open a category from inside their own click; the overview they belong to
// goes away with that click, and the click must still end cleanly.
TEST(MainWindowView, AClickOnTheOverviewsMapOrRingOpensItsCategory)
{
    enum class Target { mapCell, ringSector };
    for (const Target target : {Target::mapCell, Target::ringSector}) {
        SCOPED_TRACE(target == Target::mapCell ? "map cell" : "ring sector");
        ViewFixture fixture;
        auto view = fixture.makeView();
        std::vector<CleanupCategorySummary> results{
            makeSummary(K::largeFiles, {makeCandidate(K::largeFiles, 400'000'000, SafetyLevel::caution, false, QStringLiteral("movie"))}),
            makeSummary(K::appCaches, {makeCandidate(K::appCaches, 90'000'000, SafetyLevel::safe, true, QStringLiteral("cache"))})};
        fixture.store->setHasScanned(true);
        // The map's tree is built while the results are still whole; the next line moves them into
        // the store.
        fixture.store->setTreemapRoot(TreemapBuilder::buildRoot(results));
        fixture.store->setCategories(std::move(results));
        view->resize(1180, 760);
        view->show();
        // The map and the ring need their final size before the positions of their cells and
        // sectors can be read.
        DesignTest::settle(*view);
        auto* overview = qobject_cast<OverviewDashboard*>(view->currentScreen());
        ASSERT_TRUE(overview);

        QWidget* clicked = nullptr;
        QPoint at;
        if (target == Target::mapCell) {
            auto* canvas = overview->findChild<TreemapCanvas*>();
            ASSERT_TRUE(canvas && !canvas->rects().empty());
            // 400 MB of 490 MB, about 82 percent, belongs to the large files, so their cell is
            // expected first and is big enough to hit at its centre.
            ASSERT_EQ(canvas->rects().front().category, K::largeFiles);
            clicked = canvas;
            at = canvas->rects().front().rect.center().toPoint();
        } else {
            auto* ring = overview->findChild<DonutRingView*>();
            ASSERT_TRUE(ring);
            clicked = ring;
            // Looks for the sector by trying every second pixel, as a sector has no simple centre
            // to click. A null point, which is (0, 0), means nothing found yet; that corner lies
            // outside a round ring, so it is never a hit. The test point is moved by the ring
            // square's corner because hitTest counts from there.
            for (int y = 0; y < ring->height() && at.isNull(); y += 2)
                for (int x = 0; x < ring->width() && at.isNull(); x += 2)
                    if (DonutSliceLayout::hitTest(QPointF(x, y) - ring->ringSquare().topLeft(), ring->ringSquare().size(),
                                                  ring->slices())
                        == K::largeFiles)
                        at = QPoint(x, y);
            ASSERT_FALSE(at.isNull());
        }
        // The click goes to the native window and not straight to the widget, so Qt finds the
        // target and handles press and release as it does for a real mouse, even when the target's
        // screen is replaced on the way.
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, clicked->mapTo(view.get(), at));
        letEventsRun();
        const auto* screen = qobject_cast<CategoryDetailView*>(view->currentScreen());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->kind(), K::largeFiles);
    }
}

// Goes from a reading that arrives with nothing in it to one with battery health, on one and the
// same card: the card pointer is taken once and used to the end, so the card must change its
// content in place.
TEST(MainWindowView, TheOverviewCarriesTheHardwareHealthCardWithOrWithoutAReading)
{
    ViewFixture fixture;
    fixture.services.hardwareHealth = [](bool) { return HardwareHealthSnapshot{std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc()}; };
    auto view = fixture.makeView();
    auto* overview = qobject_cast<OverviewDashboard*>(view->currentScreen());
    ASSERT_TRUE(overview);
    auto* card = qobject_cast<HardwareHealthCard*>(overview->welcome()->healthCard());
    ASSERT_TRUE(card) << "the card stands in its place, never a blank space";
    view->show(); // the overview asks for a reading when it is shown
    // The reading comes in later than the call to show, so the test waits for the snapshot before
    // looking at the card. A snapshot that is present but holds neither reading is what leads to
    // the "no data" content.
    ASSERT_TRUE(waitUntil([&] { return fixture.store->hardwareHealth().snapshot.has_value(); }));
    drainPostedEvents();
    EXPECT_EQ(card->content(), HardwareHealthCardModel::Content::noData);
    EXPECT_FALSE(card->messageLabel()->isHidden());

    BatteryHealth::Fields health;
    health.maximumCapacityPercent = 88;
    fixture.store->setHardwareHealth({HardwareHealthSnapshot{std::nullopt, BatteryStatus(0.5, false, true, std::nullopt, BatteryHealth(health)),
                                                             QDateTime::currentDateTimeUtc()},
                                      false});
    drainPostedEvents();
    // The gauge has to exist before its text is read: a capacity of 88 percent must appear as
    // "88%".
    ASSERT_TRUE(card->batteryGauge());
    EXPECT_EQ(card->batteryGauge()->content().valueText, QStringLiteral("88%"));
}

// Hiding destroys the sidebar, the header and the screen but keeps the selection, which is all
// that is needed to build the same screen again. Widget pointers taken before the window was
// hidden must not be used afterwards.
TEST(MainWindowView, HiddenWindowDropsItsContentAndComesBackToTheSameScreen)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    view->setSelection(SidebarItem::category(K::largeFiles));
    fixture.visibility.setIsVisible(false);
    EXPECT_FALSE(view->sidebar());
    EXPECT_FALSE(view->header());
    EXPECT_FALSE(view->currentScreen());
    EXPECT_EQ(view->selection(), SidebarItem::category(K::largeFiles));

    fixture.visibility.setIsVisible(true);
    ASSERT_TRUE(view->sidebar());
    const auto* screen = qobject_cast<CategoryDetailView*>(view->currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->kind(), K::largeFiles);
    EXPECT_TRUE(view->sidebar()->row(SidebarItem::category(K::largeFiles))->content().isSelected);
    EXPECT_EQ(view->header()->subtitleText(), QString()) << "no volume snapshot";

    ViewFixture second;
    auto hidden = second.makeView(false);
    EXPECT_FALSE(hidden->sidebar());
    // Nobody sets the visibility object here; showing the widget has to do that by itself for the
    // content to appear.
    hidden->show();
    EXPECT_TRUE(hidden->sidebar()) << "showing the window marks it visible";
}

// Tab from the list goes round the whole window: every stop shows that the keyboard holds it
// (its ring, the list's ringed row, the search field's accent edge), and none is a scroll area or
// a text that shows nothing and does nothing. Return on a sidebar row opens its screen.
TEST(MainWindowView, EveryTabStopOfACategoryScreenShowsTheKeyboardsRing)
{
    DesignTest::useInterfaceFont();
    ViewFixture fixture;
    auto view = fixture.makeView();
    fixture.store->setCategories({makeSummary(K::appCaches, {makeCandidate(K::appCaches, 10, SafetyLevel::safe, true),
                                                             makeCandidate(K::appCaches, 20, SafetyLevel::caution)})});
    view->resize(1180, 760);
    view->setSelection(SidebarItem::category(K::appCaches));
    view->show();
    view->activateWindow();
    // Key focus belongs to the active window only; without this wait the Tab presses below could
    // find no focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), TestPatience::processMilliseconds));
    DesignTest::settle(*view);
    auto* list = view->currentScreen()->findChild<CandidateListView*>();
    ASSERT_NE(list, nullptr);
    // Gives the focus the way a Tab press would, so that the list treats it as coming from the
    // keyboard.
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // An open row's details take part: their actions are stops, their path text is not.
    QTest::keyClick(list, Qt::Key_Right);
    DesignTest::settle(*view);
    ASSERT_NE(list->detailPanel(list->keyboardRow()), nullptr);

    // The field's edge takes the accent's blue, which its grey border at rest never has.
    const auto accentEdge = [](QWidget* field) {
        // Reads one pixel just inside the left edge at half height. A grey has nearly equal
        // channels, so blue minus red stays near 0, and only a clear blue gets above 80.
        const QColor seen = field->grab().toImage().pixelColor(1, field->height() / 2);
        return seen.blue() - seen.red() > 80;
    };
    // Answers for the three ways a stop can show its focus. A ring counts only as a direct child,
    // so a container does not pass because of a ring on some control inside it. A stop that fits
    // none of the three answers false and fails the test.
    const auto showsKeyboard = [&](QWidget* stop) {
        if (const auto* ring = stop->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly))
            return ring->isShown();
        if (stop == list)
            return list->keyboardRow() >= 0;
        // The focus sits on the inner text field, but the edge is drawn by the search field around
        // it, so the parent is the one examined.
        if (qobject_cast<QLineEdit*>(stop) != nullptr && qobject_cast<CategorySearchField*>(stop->parentWidget()) != nullptr)
            return accentEdge(stop->parentWidget());
        return false;
    };
    QStringList stops;
    QWidget* sidebarRow = nullptr;
    // The limit of 60 presses ends the loop when Tab never comes back to the list; the check after
    // the loop then fails and prints the stops that were passed.
    for (int press = 0; press < 60; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        DesignTest::settle(*view);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        if (stop == list)
            break;
        const QString name = QString::fromLatin1(stop->metaObject()->className()) + u'[' + stop->objectName() + u']';
        stops << name;
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << name.toStdString();
        EXPECT_TRUE(showsKeyboard(stop)) << name.toStdString();
        if (stop->objectName() == QLatin1String("sidebar-category-trash"))
            sidebarRow = stop;
    }
    EXPECT_EQ(QApplication::focusWidget(), list) << "Tab comes round to the list: " << stops.join(u' ').toStdString();
    // Guards against a Tab order that returns to the list at once, which would pass the loop with
    // hardly a stop examined.
    EXPECT_GE(stops.size(), 10) << stops.join(u' ').toStdString();

    ASSERT_NE(sidebarRow, nullptr) << stops.join(u' ').toStdString();
    sidebarRow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebarRow, Qt::Key_Return);
    DesignTest::settle(*view);
    EXPECT_EQ(view->selection(), SidebarItem::category(K::trash));
}

// Three openings in turn: a safe item under the safe filter leaves the filter alone, a caution
// item under the same filter switches it to all, and a category without an item neither touches
// the filter nor keeps the old focus.
TEST(MainWindowView, OpeningACandidateWidensTheFilterOnlyWhenItIsHidden)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    CleanerStore& store = *fixture.store;
    const auto safe = makeCandidate(K::appLogs, 10, SafetyLevel::safe);
    const auto caution = makeCandidate(K::appLogs, 20, SafetyLevel::caution);
    store.setCategories({makeSummary(K::appLogs, {safe, caution})});

    store.setFilter(CategoryFilter::safe);
    view->open(K::appLogs, safe.id);
    EXPECT_EQ(store.filter(), CategoryFilter::safe) << "the filter already shows it";
    EXPECT_EQ(view->focusCategory(), K::appLogs);
    EXPECT_EQ(view->focusCandidateID(), safe.id);

    view->open(K::appLogs, caution.id);
    EXPECT_EQ(store.filter(), CategoryFilter::all);
    EXPECT_EQ(view->focusCandidateID(), caution.id) << "same category: the focus stays";

    store.setFilter(CategoryFilter::caution);
    view->open(K::appCaches, std::nullopt);
    EXPECT_EQ(store.filter(), CategoryFilter::caution) << "no candidate: filter untouched";
    EXPECT_FALSE(view->focusCategory());
    EXPECT_FALSE(view->focusCandidateID());
    EXPECT_EQ(view->selection(), SidebarItem::category(K::appCaches));
}

// The focus travels both ways: the window passes the wanted candidate to the screen, and the
// screen tells the window once it no longer applies. A second candidate of the same category is
// handed to the existing screen instead of building a new one.
TEST(MainWindowView, TheCategoryScreenGetsTheFocusAndHandsBackItsClearing)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    const auto first = makeCandidate(K::appLogs, 10, SafetyLevel::safe);
    const auto second = makeCandidate(K::appLogs, 20, SafetyLevel::safe);
    fixture.store->setCategories({makeSummary(K::appLogs, {first, second})});
    view->open(K::appLogs, first.id);
    auto* screen = qobject_cast<CategoryDetailView*>(view->currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->focusCandidateID(), first.id);

    view->open(K::appLogs, second.id);
    EXPECT_EQ(view->currentScreen(), screen) << "same category: the screen stays";
    EXPECT_EQ(screen->focusCandidateID(), second.id);

    screen->toggleAll(true); // a selection change on the screen clears the focus
    EXPECT_FALSE(view->focusCandidateID());
}

TEST(MainWindowView, LeavingTheFocusedCategoryClearsTheFocusForGood)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    const auto item = makeCandidate(K::trash, 10, SafetyLevel::safe);
    fixture.store->setCategories({makeSummary(K::trash, {item})});
    view->open(K::trash, item.id);
    view->setSelection(SidebarItem::settings());
    EXPECT_FALSE(view->focusCategory());
    EXPECT_FALSE(view->focusCandidateID());
    // Coming back by a plain selection must not bring up the old candidate again; only another
    // open call sets a focus.
    view->setSelection(SidebarItem::category(K::trash));
    EXPECT_FALSE(view->focusCandidateID());
}

TEST(MainWindowView, ReviewRequestsOpenTheOneSheet)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    CleanerStore& store = *fixture.store;

    // A scan blocks the review of everything but not that of a single category, so the two calls
    // are made in the same state to show the difference.
    store.setIsScanning(true);
    view->reviewAll();
    EXPECT_FALSE(view->sheetMode()) << "no review of everything during a scan";
    view->reviewCategory(K::appCaches);
    ASSERT_TRUE(view->sheetMode()) << "a category review opens even during a scan";
    EXPECT_EQ(view->sheetMode()->id(), QStringLiteral("cleanup-appCaches"));
    ASSERT_TRUE(view->sheet());
    EXPECT_TRUE(view->sheet()->isVisible());

    EXPECT_TRUE(qobject_cast<CleanupExecutionSheet*>(view->sheet()));
    // The page under the sheet is dimmed by a scrim over the whole window.
    SheetScrim* scrim = view->sheetScrim();
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisibleTo(view.get()));
    EXPECT_EQ(scrim->geometry(), view->rect());
    // The dimming is animated, so the full level is waited for and not read at once.
    EXPECT_TRUE(waitUntil([&] { return scrim->level() >= 1.0; })) << "it fades in to its full dimming";
    EXPECT_EQ(scrim->colour(), SurfacePainter::shadowColor(SheetScrim::opacity));
    view->sheet()->reject(); // the sheet's own cancel
    EXPECT_FALSE(view->sheetMode());
    EXPECT_FALSE(view->sheet());
    // The scrim is hidden and not destroyed with the sheet, which is why the pointer taken above
    // can still be used here.
    EXPECT_FALSE(scrim->isVisibleTo(view.get()));

    store.setIsScanning(false);
    store.setIsCleaning(true);
    view->reviewAll();
    EXPECT_FALSE(view->sheetMode()) << "no review of everything during a cleanup";
    // With the cleanup flag down again the same call opens the sheet, which shows that the flags
    // alone held it back.
    store.setIsCleaning(false);
    view->reviewAll();
    ASSERT_TRUE(view->sheetMode());
    EXPECT_EQ(view->sheetMode()->id(), QStringLiteral("cleanup-all"));
}

TEST(MainWindowView, SheetCannotBeDismissedWhileACleanupRuns)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    view->reviewCategory(K::trash);
    QPointer<QDialog> sheet = view->sheet();
    ASSERT_TRUE(sheet);

    fixture.store->setIsCleaning(true);
    // Cancelling is tried in both ways, by reject and by closing the dialog; close returns false
    // when the dialog refuses. The mode must stay set, as the window's idea of an open sheet has
    // to match the sheet on screen.
    sheet->reject();
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(view->sheetMode());

    fixture.store->setIsCleaning(false);
    sheet->reject();
    EXPECT_FALSE(view->sheetMode()) << "closing the sheet clears the mode";
}

TEST(MainWindowView, FallsBackToTheOverviewWhenAnOpenDeveloperCategoryDisappears)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    CleanerStore& store = *fixture.store;
    store.setShowAllDeveloperModules(true);
    // The turn is finished after every change of the setting, so that the window has dealt with
    // one list of categories before the next step relies on it.
    finishTurn();
    view->setSelection(SidebarItem::category(K::docker));
    store.setShowAllDeveloperModules(false);
    finishTurn();
    EXPECT_EQ(view->selection(), SidebarItem::overview());

    store.setShowAllDeveloperModules(true);
    finishTurn();
    // The second round makes the same change with a category that does not depend on the setting,
    // so the fallback is shown to concern only the screen that vanished.
    view->setSelection(SidebarItem::category(K::trash));
    store.setShowAllDeveloperModules(false);
    finishTurn();
    EXPECT_EQ(view->selection(), SidebarItem::category(K::trash)) << "other screens stay";
}

TEST(MainWindowView, ActivationRefreshesTheTrashOnlyWhenItMatters)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    CleanerStore& store = *fixture.store;
    // Taken after the window is built and compared as a difference, so detections made while
    // building it do not disturb the check.
    const int detections = fixture.calls->detect;
    SignalCounter access(&store, &CleanerStore::fullDiskAccessChanged);

    view->activationRefresh();
    finishTurn();
    EXPECT_EQ(fixture.calls->detect, detections + 1);
    EXPECT_EQ(access.count(), 0) << "an unchanged status changes nothing";
    // Shows that something does not happen, so there is no condition to wait for: the loop runs
    // for 100 milliseconds and the count must still be 0.
    letEventsRun(100);
    EXPECT_EQ(fixture.trashScans, 0) << "no scan made, Trash not selected, no Trash summary";

    view->setSelection(SidebarItem::category(K::trash));
    view->activationRefresh();
    EXPECT_TRUE(waitUntil([&] { return fixture.trashScans == 1; }));
    // The first refresh has to be over before the window is hidden; otherwise the last check could
    // not tell a refusal due to hiding from one due to a refresh still running.
    EXPECT_TRUE(waitUntil([&] { return !store.isRefreshingTrash(); }));

    fixture.visibility.setIsVisible(false);
    view->activationRefresh();
    letEventsRun(100);
    EXPECT_EQ(fixture.trashScans, 1) << "a hidden window refreshes nothing";
}

TEST(MainWindowView, CountsTheEndOfAScanAndTheArrivalOfAReport)
{
    ViewFixture fixture;
    auto view = fixture.makeView();
    CleanerStore& store = *fixture.store;
    store.setIsScanning(true);
    // Lets the window see the scan begin, since the event belongs to the change from scanning to
    // not scanning. Without this turn the flag could go up and down unnoticed.
    finishTurn();
    // Marked as scanned before the scanning flag drops, so the window finds a finished scan when
    // it hears of the end.
    store.setHasScanned(true);
    store.setIsScanning(false);
    finishTurn();
    EXPECT_EQ(fixture.events, QStringList{QStringLiteral("app_scan_completed")});

    const QDateTime now = QDateTime::currentDateTime();
    store.setCleanupReport(CleanupExecutionReport{now, now, 0, 0, {}, {}});
    finishTurn();
    EXPECT_EQ(fixture.events.size(), 2);
    EXPECT_EQ(fixture.events.value(1), QStringLiteral("app_cleanup_completed"));
}

TEST(MainWindowView, HeaderNamesTheVolumeThatHoldsTheHomeFolder)
{
    ViewFixture fixture;
    // Sizes count in powers of ten: 1,000,000,000 free of 2,000,000,000 bytes reads "1 GB free of
    // 2 GB".
    fixture.services.volumeSnapshot = [] { return std::optional(VolumeSpaceSnapshot{2'000'000'000, 1'000'000'000, 0}); };
    auto view = fixture.makeView(true, false);
    // Asks the same probe for the fixture's home folder, so the expected name is right on whatever
    // volume the test happens to run.
    const QString name = VolumeIdentityProbe::probe(fixture.home.url().path()).name;
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(view->header()->subtitleText(), QStringLiteral("1 GB free of 2 GB · ") + name);
}

// The header's free space follows the disk while the window is shown, not only when the program
// becomes active: the volume is read again on a timer, which stops with the hidden window.
TEST(MainWindowView, TheHeadersFreeSpaceFollowsTheDiskWhileShown)
{
    ViewFixture fixture;
    // The service reads this number afresh on every call, so the test can change the disk's free
    // space behind the window's back.
    auto free = std::make_shared<std::int64_t>(58'000'000'000);
    fixture.services.volumeSnapshot = [free] { return std::optional(VolumeSpaceSnapshot{500'000'000'000, *free, 0}); };
    auto view = fixture.makeView();
    EXPECT_EQ(view->header()->subtitleText(), QStringLiteral("58 GB free of 500 GB · Data"));
    ASSERT_TRUE(view->volumeRefreshTimer()->isActive());
    EXPECT_EQ(view->volumeRefreshTimer()->interval(), int(MainWindowView::volumeRefreshInterval.count()));

    *free = 42'000'000'000; // another program filled the disk
    // Shortens the interval so that the test need not sit through the real one, which was checked
    // on the line above.
    view->volumeRefreshTimer()->setInterval(1);
    EXPECT_TRUE(waitUntil([&] { return view->header()->subtitleText() == QStringLiteral("42 GB free of 500 GB · Data"); }))
        << view->header()->subtitleText().toStdString();

    fixture.visibility.setIsVisible(false);
    EXPECT_FALSE(view->volumeRefreshTimer()->isActive()) << "nothing is read for a hidden window";
    *free = 40'000'000'000;
    fixture.visibility.setIsVisible(true);
    // Read with no waiting in between: the volume has to be read during the change to visible
    // itself, not at the timer's next tick.
    EXPECT_EQ(fixture.store->volume()->freeBytes, 40'000'000'000) << "read again as the window comes back";
    EXPECT_TRUE(view->volumeRefreshTimer()->isActive());
}

TEST(MainWindowView, TheThresholdStepperStaysUnderThePointerWhileItsStepsBringTheLowDiskBanner)
{
    ViewFixture fixture;
    // 22 GB free lies between two steps of the threshold: above 20 GB, where it starts, and below
    // 25 GB, one step up. A single click is therefore enough to make the disk count as low.
    fixture.services.volumeSnapshot = [] { return std::optional(VolumeSpaceSnapshot{500'000'000'000, 22'000'000'000, 0}); };
    auto view = fixture.makeView();
    view->resize(1180, 760);
    view->setSelection(SidebarItem::settings());
    view->show();
    DesignTest::settle();
    auto* stepper = view->currentScreen()->findChild<SettingsStepper*>(QStringLiteral("threshold-stepper"));
    ASSERT_NE(stepper, nullptr);
    const auto* banners = view->findChild<BannerStack*>();
    ASSERT_NE(banners, nullptr);
    ASSERT_FALSE(banners->isVisible()) << "22 GB free is above the 20 GB threshold";
    const QPoint before = stepper->mapTo(view.get(), QPoint());

    // The pointer is only simulated: without this event the stepper would not know that it is
    // being pointed at, and the banner would have no reason to wait.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(stepper, &enter);
    stepper->incrementButton()->click(); // 25 GB: now low on disk
    DesignTest::settle();
    EXPECT_DOUBLE_EQ(fixture.store->lowDiskThresholdGB(), 25.0);
    EXPECT_EQ(stepper->mapTo(view.get(), QPoint()), before) << "the next click still lands on the stepper";
    // Down to 20 GB and up to 25 GB again, so the low-disk state ends and returns while the
    // pointer stays. Neither change may move the stepper.
    stepper->decrementButton()->click();
    stepper->incrementButton()->click();
    DesignTest::settle();
    EXPECT_EQ(stepper->mapTo(view.get(), QPoint()), before);

    // Once the pointer has left, the banner that was held back may take its room, even though it
    // moves the page.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stepper, &leave);
    DesignTest::settle();
    EXPECT_TRUE(banners->isVisible()) << "the low-disk banner appears once the pointer has left";
}

// Vietnamese texts are longer: the cards above the language picker grow when it is pressed, and
// without the page following, the next click (back to English) would land beside the picker.
TEST(MainWindowView, TheLanguagePickerStaysUnderThePointerThatChoseALanguage)
{
    DesignTest::useInterfaceFont();
    ViewFixture fixture;
    auto view = fixture.makeView();
    view->resize(1180, 760);
    view->setSelection(SidebarItem::settings());
    view->show();
    DesignTest::settle(*view);
    auto* settings = qobject_cast<SettingsRootsView*>(view->currentScreen());
    ASSERT_TRUE(settings);
    QScrollBar* bar = settings->scrollArea()->verticalScrollBar();
    // Scrolls to the bottom first, so the picker is in view and the page's position has to follow
    // as the cards above it change height.
    bar->setValue(bar->maximum());
    auto* picker = settings->findChild<SettingsLanguagePicker*>();
    ASSERT_TRUE(picker);
    // Starts from English, so the first round makes the page grow and the second makes it shrink
    // again; the picker has to stay put both times.
    for (const AppLanguage language : {AppLanguage::vietnamese, AppLanguage::english}) {
        SCOPED_TRACE(language.rawValue().toStdString());
        QWidget* segment = picker->segment(language);
        // Both positions are measured in window coordinates before the click, since the pointer
        // stays where it is on the window while the page moves beneath it.
        const QPoint at = segment->mapTo(view.get(), segment->rect().center());
        const QPoint pickerBefore = picker->mapTo(view.get(), QPoint());
        QTest::mouseMove(view->windowHandle(), at);
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        DesignTest::settle(*view);
        EXPECT_EQ(fixture.localization->language(), language);
        EXPECT_EQ(picker->mapTo(view.get(), QPoint()), pickerBefore);
        // childAt gives the deepest widget at the point, which may be something inside the
        // segment, so a descendant counts as well as the segment itself.
        QWidget* under = view->childAt(at);
        EXPECT_TRUE(under == segment || segment->isAncestorOf(under));
    }
}

