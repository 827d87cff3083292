// The uninstaller screen over a store fed by fake engines: what each tab shows and what each
// control asks of the store and of the main window.

#include "NimbraAppTests/Views/Category/CategoryScreenSupport.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerSamples.h"

#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/GlassPanel.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppOrphanedLeftoversView.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolListPanelView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolRowView.h"
#include "NimbraApp/Views/Uninstaller/InstalledAppsPanel.h"
#include "NimbraApp/Views/Uninstaller/LazyRowList.h"
#include "NimbraApp/Views/Uninstaller/OrphanedGroupCard.h"
#include "NimbraApp/Views/Uninstaller/UninstallerChip.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"
#include "NimbraApp/Views/Uninstaller/UninstallerTabBarView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace UninstallerTest;

namespace {

// Finds an application by its shown name and returns a reference into the fixture's own engines,
// valid as long as the fixture lives. An unknown name throws, so a misspelt sample fails the test
// at once and no default record is selected in its place.
const InstalledAppRecord& sample(const ScreenFixture& fixture, const QString& name)
{
    for (const auto& app : fixture.engines->apps) {
        if (app.displayName == name)
            return app;
    }
    throw std::logic_error("no such sample");
}

} // namespace

// Loading and polling both depend on the screen being active. The test goes from inactive to
// active, back and forth again, and reads the fixture's counters after each step: appLoads for
// full loads, runningCaptures for snapshots of the running applications.
TEST(AppUninstallerView, LoadsOnceActiveThenPollsTheRunningAppsOutsideCleanups)
{
    ScreenFixture fixture(sampleEngines());
    // The second argument makes the screen inactive before it is shown, so the first load has no
    // chance to start.
    AppUninstallerView* screen = fixture.show({1180, 760}, false);
    EXPECT_EQ(*fixture.appLoads, 0) << "an inactive window loads nothing";
    EXPECT_FALSE(screen->isPolling());

    screen->setAppearsActive(true);
    fixture.settle();
    EXPECT_EQ(*fixture.appLoads, 1) << "an empty list is loaded";
    EXPECT_TRUE(screen->isPolling());
    EXPECT_EQ(screen->installedPanel()->content(), InstalledAppsPanel::Content::list);

    screen->setAppearsActive(false);
    EXPECT_FALSE(screen->isPolling());
    // Taken as a baseline because the first load and polling may already have made captures; the
    // checks below count from here and do not assume a total.
    const int captures = fixture.runningCaptures;
    screen->setAppearsActive(true);
    fixture.settle();
    EXPECT_EQ(*fixture.appLoads, 1) << "a filled list only has its running state refreshed";
    EXPECT_EQ(fixture.runningCaptures, captures + 1);

    // pollOnce() is called by hand, so the test does not have to wait for the timer. The same call
    // is made with the flag set and then cleared: the count stays at captures + 1 and then goes to
    // captures + 2, which shows that the flag alone holds the poll back.
    fixture.store->setIsCleaning(true);
    screen->pollOnce();
    EXPECT_EQ(fixture.runningCaptures, captures + 1) << "no refresh during a cleanup";
    fixture.store->setIsCleaning(false);
    screen->pollOnce();
    EXPECT_EQ(fixture.runningCaptures, captures + 2);
}

// The packages are loaded lazily: toolLoads stays 0 while the installed tab shows, becomes 1 on
// the first visit and is still 1 after a round trip through the other tab.
TEST(AppUninstallerView, TheCommandLineTabLoadsOnItsFirstVisitOnly)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    EXPECT_EQ(*fixture.toolLoads, 0);
    // The accessible name has the form "title, count", so a missing comma means the tab shows no
    // count before its list is loaded.
    EXPECT_FALSE(screen->tabBar()->button(UninstallerTab::commandLine)->accessibleName().contains(QLatin1Char(',')));
    screen->tabBar()->button(UninstallerTab::commandLine)->click();
    fixture.settle();
    EXPECT_EQ(screen->currentPage()->findChild<CLIToolListPanelView*>(), screen->cliListPanel());
    EXPECT_EQ(*fixture.toolLoads, 1);
    // Five is the number of records in sampleEngines(), the locked corepack included.
    EXPECT_EQ(screen->tabBar()->button(UninstallerTab::commandLine)->accessibleName(), QStringLiteral("Command Line, 5"));
    screen->tabBar()->button(UninstallerTab::installed)->click();
    screen->tabBar()->button(UninstallerTab::commandLine)->click();
    fixture.settle();
    EXPECT_EQ(*fixture.toolLoads, 1) << "a loaded list is not loaded again";
    // 1180 is the default width of ScreenFixture::show(), so a new default there has to be
    // repeated here.
    EXPECT_EQ(screen->listCard(UninstallerTab::commandLine)->width(), AppUninstallerView::listColumnWidth(1180 - 44));
}

// 300 extra applications and the five samples make 305 rows in the list's count, while fewer than
// 40 row widgets may exist. The bound is loose on purpose: it tells a list that makes rows on
// demand from one that makes them all, without tying the test to a row height.
TEST(InstalledAppsPanel, ALongListMakesOnlyTheRowsOnScreen)
{
    ScreenFixture fixture(sampleEngines(300));
    AppUninstallerView* screen = fixture.show();
    InstalledAppsPanel* panel = screen->installedPanel();
    EXPECT_EQ(panel->list()->count(), 305);
    EXPECT_LT(panel->findChildren<AppRowView*>().size(), 40);
    // Row 0 is on screen, so its widget has to exist; the null check comes before the first use
    // because a row not yet made has no widget to return.
    auto* first = static_cast<AppRowView*>(panel->list()->rowWidget(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->values().app.displayName, QStringLiteral("Code Editor")) << "largest first";

    // Typed into the real line edit, so the path from the field through the store's search text to
    // the panel's content is covered as well.
    CategoryTestInput::type(panel->searchField()->editor(), QStringLiteral("zzz"));
    fixture.settle();
    EXPECT_EQ(fixture.store->appSearchText(), QStringLiteral("zzz"));
    EXPECT_EQ(panel->content(), InstalledAppsPanel::Content::empty);
    EXPECT_EQ(panel->emptyState()->title(), QStringLiteral("No results for \"zzz\""));
    // The search is cleared before the filter is chosen, since otherwise "zzz" would still hide
    // the player. One settle() afterwards serves both clicks.
    panel->searchField()->clearButton()->click();
    panel->filterChip(3)->click();
    fixture.settle();
    EXPECT_EQ(fixture.store->uninstaller().appFilter, AppListFilter::running);
    EXPECT_TRUE(panel->filterChip(3)->isCurrent());
    // The filter compares with the captured snapshot, and sampleEngines() puts the Media Player
    // alone in it.
    EXPECT_EQ(panel->list()->count(), 1) << "only the running player";
}

// Rows are ordered by size, which fixes the indexes used below: Code Editor 412 MB is row 0, Team
// Chat 230 MB row 1, Media Player 88 MB row 2, Files 9 MB row 3 and Notes 0 bytes row 4.
TEST(InstalledAppsPanel, RowsSelectTickAndHandTheBatchToTheWindow)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    InstalledAppsPanel* panel = screen->installedPanel();
    EXPECT_FALSE(panel->batchDock()->isVisibleTo(panel));
    auto* row = static_cast<AppRowView*>(panel->list()->rowWidget(1)); // Team Chat
    // The row has two separate controls: this button selects the application for the detail, while
    // its check box adds it to the batch. The first leaves the batch dock alone.
    row->selectButton()->click();
    fixture.settle();
    ASSERT_TRUE(fixture.store->uninstaller().selectedApp);
    EXPECT_EQ(fixture.store->uninstaller().selectedApp->displayName, QStringLiteral("Team Chat"));
    // The row is asked of the list again and not taken from the pointer above, so the check holds
    // even if the list made its widgets anew after the selection.
    EXPECT_TRUE(static_cast<AppRowView*>(panel->list()->rowWidget(1))->values().isSelected);

    static_cast<AppRowView*>(panel->list()->rowWidget(1))->checkBox()->click();
    static_cast<AppRowView*>(panel->list()->rowWidget(2))->checkBox()->click(); // the running player
    fixture.settle();
    ASSERT_TRUE(panel->batchDock()->isVisibleTo(panel));
    EXPECT_EQ(panel->batchCountText(), QStringLiteral("2 selected"));
    EXPECT_EQ(panel->batchUninstallButton()->text(), QStringLiteral("Uninstall 2…"));
    // A running application in the batch does not disable the button as long as another one can
    // go; both are still handed over, as the count of 2 in the sheet shows.
    EXPECT_TRUE(panel->batchUninstallButton()->isEnabled()) << "one of them is not running";
    panel->batchUninstallButton()->click();
    ASSERT_EQ(fixture.sheets.size(), 1U);
    // as<>() gives null when the sheet is of another kind, so this check has to pass before the
    // next line reads the applications. The fixture merely records the sheet, and nothing is
    // uninstalled here.
    ASSERT_NE(fixture.sheets[0].as<CleanupSheetMode::BatchUninstall>(), nullptr);
    EXPECT_EQ(fixture.sheets[0].as<CleanupSheetMode::BatchUninstall>()->apps.size(), 2U);
    panel->batchClearButton()->click();
    fixture.settle();
    EXPECT_FALSE(panel->batchDock()->isVisibleTo(panel));

    // Files is the sample with isProtected set, which is what locks its row.
    auto* lockedRow = static_cast<AppRowView*>(panel->list()->rowWidget(3)); // Files
    EXPECT_TRUE(lockedRow->showsLock());
    panel->refreshButton()->click();
    fixture.settle();
    // The first load came from showing the screen and the second from the button, although the
    // list was already filled.
    EXPECT_EQ(*fixture.appLoads, 2) << "refresh forces a new load";
}

// The detail shows only the row the list shows selected. A search that hides it (with no result,
// or with another application alone) leaves the detail empty, without an Uninstall button, and so
// does a removal: the selection never moves on to an application the user did not pick, and the
// keyboard that was on the detail goes to the search field, where Return opens nothing.
TEST(InstalledAppsPanel, TheDetailShowsOnlyTheApplicationSelectedInTheListAsShown)
{
    // The engines need a variable of their own here, because the fixture keeps them as const:
    // uninstallRemoves has to be set before they are moved in. With it set, the fake uninstall
    // reports success for the application it is given.
    UninstallerTest::Engines engines = sampleEngines();
    engines.uninstallRemoves = true;
    ScreenFixture fixture(std::move(engines));
    AppUninstallerView* screen = fixture.show();
    InstalledAppsPanel* panel = screen->installedPanel();
    AppUninstallDetailView* detail = screen->detailPane();
    QLineEdit* search = panel->searchField()->editor();
    // Looks the row up on each call, because the same index means another application once a
    // search has narrowed the list.
    const auto rowAt = [&](int index) { return static_cast<AppRowView*>(panel->list()->rowWidget(index)); };
    const auto selectedName = [&] {
        // A missing selection becomes an empty name, so the checks below can compare names without
        // testing the optional first.
        const auto& selected = fixture.store->uninstaller().selectedApp;
        return selected ? selected->displayName : QString();
    };
    // Replaces the whole search text, as a user would who selects it and types over it. An empty
    // text needs the Backspace branch: keyClicks() with no characters sends no key, and the old
    // search would stay.
    const auto type = [&](const QString& text) {
        search->selectAll();
        if (text.isEmpty())
            QTest::keyClick(search, Qt::Key_Backspace);
        else
            QTest::keyClicks(search, text);
        fixture.settle();
    };
    // Checks three places that have to agree: the store has no selected application, the detail
    // shows its empty state, and the Uninstall button is not visible within the screen. One of
    // them alone could be right while the others still belong to the old selection.
    const auto showsNothing = [&] {
        return selectedName().isEmpty() && detail->showsEmptyState() && !detail->uninstallButton()->isVisibleTo(screen);
    };

    rowAt(1)->selectButton()->click(); // Team Chat
    fixture.settle();
    ASSERT_EQ(selectedName(), QStringLiteral("Team Chat"));
    ASSERT_TRUE(detail->uninstallButton()->isVisibleTo(screen));
    // "chat" is part of "Team Chat", so the selected row stays in the list and the selection has
    // to survive the narrowing.
    type(QStringLiteral("chat"));
    EXPECT_EQ(selectedName(), QStringLiteral("Team Chat")) << "still shown";
    type(QStringLiteral("zzz"));
    EXPECT_TRUE(showsNothing()) << "a search with no result";

    // The search without a result dropped the selection, and clearing the text does not bring it
    // back, so Team Chat is selected again. With the full list back it is row 1 as before.
    type(QString());
    rowAt(1)->selectButton()->click();
    fixture.settle();
    type(QStringLiteral("notes"));
    // One row is left, and it is not the selected one. This is the case in which a list might move
    // its selection to the remaining row.
    ASSERT_EQ(panel->list()->count(), 1);
    EXPECT_EQ(rowAt(0)->values().app.displayName, QStringLiteral("Notes"));
    EXPECT_TRUE(showsNothing()) << "a search with another result alone";

    // A removal during a search of several results.
    type(QStringLiteral("e"));
    // All five sample names contain an "e", so Team Chat has neighbours above and below it that a
    // removal could wrongly select.
    ASSERT_GT(panel->list()->count(), 2);
    rowAt(1)->selectButton()->click();
    fixture.settle();
    ASSERT_EQ(selectedName(), QStringLiteral("Team Chat"));
    // The keyboard is put on the very button that the removal will hide, so that the focus has to
    // move somewhere. The check below expects it in the search field.
    detail->uninstallButton()->setFocus(Qt::TabFocusReason);
    // uninstallSelectedApp() is called on the store directly, past the confirmation sheet, so the
    // store itself has to be ready; stopping here tells a store that was not ready from a removal
    // that went wrong.
    ASSERT_TRUE(fixture.store->isReadyToUninstall());
    fixture.store->uninstallSelectedApp();
    // settle() watches the loading flags and not isCleaning, so the end of the removal is awaited
    // separately before the screen is settled.
    ASSERT_TRUE(waitFor([&] { return !fixture.store->isCleaning(); }));
    fixture.settle();
    // The fake list of applications is not changed by the uninstall, so the test looks at the
    // selection and the detail and leaves the number of rows alone.
    EXPECT_TRUE(showsNothing()) << "after the removal";
    EXPECT_EQ(screen->window()->focusWidget(), search);
    // Return goes to whichever widget holds the keyboard, as a second key press by the user would.
    // It may neither select a row nor ask the window for a sheet, and since the removal went past
    // the sheets, the recorded list has to be empty.
    QTest::keyClick(screen->window()->focusWidget(), Qt::Key_Return);
    fixture.settle();
    EXPECT_TRUE(showsNothing());
    EXPECT_TRUE(fixture.sheets.empty());
}

// Goes through the states in which Uninstall is not offered: nothing selected, a protected
// application and a running one. For the last two the status line gives the reason and the button
// is disabled.
TEST(AppUninstallDetailView, TellsWhyAnUninstallCannotRunYet)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    AppUninstallDetailView* detail = screen->detailPane();
    EXPECT_TRUE(detail->showsEmptyState());
    EXPECT_EQ(detail->emptyState()->title(), QStringLiteral("Select an app"));

    // select() changes the store's selection without a click on a row, so the detail is tested
    // apart from the list.
    fixture.select(sample(fixture, QStringLiteral("Files")));
    EXPECT_EQ(detail->statusText(), QStringLiteral("System apps can't be uninstalled."));
    EXPECT_FALSE(detail->uninstallButton()->isEnabled());
    // The Quit button belongs to running applications; a protected one that is not running must
    // not offer it.
    EXPECT_FALSE(detail->headerQuitButton()->isVisibleTo(detail));

    fixture.select(sample(fixture, QStringLiteral("Media Player")));
    EXPECT_TRUE(detail->showsRunningBadge());
    EXPECT_EQ(detail->statusText(), QStringLiteral("Quit Media Player before uninstalling."));
    // Quit is offered twice, in the header and in the footer beside the reason, and both have to
    // appear for the running application.
    EXPECT_TRUE(detail->headerQuitButton()->isVisibleTo(detail));
    EXPECT_TRUE(detail->footerQuitButton()->isVisibleTo(detail));
    EXPECT_EQ(detail->headerQuitButton()->text(), QStringLiteral("Quit App"));
    EXPECT_FALSE(detail->uninstallButton()->isEnabled());

    fixture.select(sample(fixture, QStringLiteral("Notes")));
    // Notes has neither other launchers nor commands in the samples, so the text has to be empty
    // and not a heading with nothing after it.
    EXPECT_TRUE(detail->alsoInstallsText().isEmpty()) << "installed by hand: nothing else comes with it";

    fixture.store->setIsCleaning(true);
    // One finished turn is enough for the detail to follow the flag, as setting it starts no load
    // that settle() would have to await.
    finishTurn();
    EXPECT_FALSE(detail->headerQuitButton()->isEnabled()) << "no quitting during a cleanup";
    fixture.store->setIsCleaning(false);
    finishTurn();
}

// An application installed by hand lists each of its files under its own name with its own size,
// its launchers last; one another launcher runs (made since the listing) says it stays, and what
// the uninstall frees leaves it out.
TEST(AppUninstallDetailView, EachFileOfAnApplicationInstalledByHandHasItsOwnRowAndSize)
{
    const QString home = QDir::homePath();
    // The total is the sum of the parts listed below: 5 MB for the image, 4096 bytes for each of
    // the two launchers and 0 for the link.
    InstalledAppRecord sketch = app(QStringLiteral("Sketch"), 5 * MB + 8192, home + QStringLiteral("/.local/share/applications"));
    const FileURL image = FileURL::fromPath(home + QStringLiteral("/Downloads/Sketch-2.1.AppImage"));
    const FileURL safeMode = FileURL::fromPath(home + QStringLiteral("/.local/share/applications/sketch-safe.desktop"));
    // The user's link to it in ~/bin, found as a link.
    const FileURL link = FileURL::fromPath(home + QStringLiteral("/bin/sketch"));
    sketch.owner = {AppInstallOwner::Kind::userInstall, {}, false, {image, link}, std::nullopt};
    // The test makes no file at this path, so the record itself has to say that the part is a
    // link. Its row then reads "Your link to it".
    sketch.foundParts = {{link, ItemIdentity{{}, S_IFLNK, {}}}};
    sketch.otherLaunchers = {{QStringLiteral("sketch-safe"), QStringLiteral("Sketch (Safe Mode)"), safeMode, {}, std::nullopt, {}}};
    UninstallerTest::Engines engines;
    engines.apps = {sketch};
    // The last flag is set for the image alone, the one row expected to read as staying. The
    // entries are already in the order the rows have to show: image, link, own launcher, second
    // launcher.
    engines.inspection.ownFiles = {{image.lastComponent(), image, 5 * MB, false, true},
                                   {link.lastComponent(), link, 0, false, false},
                                   {sketch.bundleURL.lastComponent(), sketch.bundleURL, 4096, false, false},
                                   {safeMode.lastComponent(), safeMode, 4096, false, false}};
    // The image is named in the plan and the figure is 8192 bytes, the two launchers together.
    // This is where the "Frees 8 KB" below comes from, while the footprint still gives the
    // application as 5 MB.
    engines.inspection.removalPlan = AppRemovalPlan{{image}, 8192};
    // Each expected row joins name, kind and size with " | ". File names and the shape of the row
    // are the same in both languages; the kind and the sentences change.
    const struct {
        AppLanguage language;
        QStringList rows;
        QString status;
        QString footprint;
    } cases[] = {
        {AppLanguage::english,
         {image.lastComponent() + QStringLiteral(" | Stays: another launcher runs it | 5 MB"),
          QStringLiteral("sketch | Your link to it | 0 KB"),
          sketch.bundleURL.lastComponent() + QStringLiteral(" | Launcher | 4 KB"), QStringLiteral("sketch-safe.desktop | Launcher | 4 KB")},
         QStringLiteral("Frees 8 KB"), QStringLiteral("5 MB app")},
        {AppLanguage::vietnamese,
         {image.lastComponent() + QStringLiteral(" | Được giữ lại: một trình khởi chạy khác vẫn chạy nó | 5 MB"),
          QStringLiteral("sketch | Liên kết của bạn tới ứng dụng | 0 KB"),
          sketch.bundleURL.lastComponent() + QStringLiteral(" | Trình khởi chạy | 4 KB"),
          QStringLiteral("sketch-safe.desktop | Trình khởi chạy | 4 KB")},
         QStringLiteral("Giải phóng 8 KB"), QStringLiteral("ứng dụng 5 MB")},
    };
    for (const auto& c : cases) {
        // The language is fixed when the fixture is made, so each case needs a new one. It takes a
        // copy of the engines, and both cases start from the same answers.
        ScreenFixture fixture(engines, c.language);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(sketch);
        EXPECT_EQ(detail->bundleRowTexts(), c.rows);
        EXPECT_EQ(detail->statusText(), c.status);
        EXPECT_EQ(detail->components()->footprintSubtitleText(), c.footprint);
    }
}

// A launcher whose program Korvane cannot tell says so beside its files, in its footer and where
// the leftovers would be, never giving its own size as the application's; a Windows program's
// folder is named with the Wine prefix it lies in.
TEST(AppUninstallDetailView, ALauncherWhoseProgramCannotBeToldSaysSoAndAWindowsProgramNamesItsPrefix)
{
    const QString home = QDir::homePath();
    // The 4000 bytes are the launcher's own size. The expected texts therefore give it as what is
    // freed, with "Launcher only" beside it, and never as the size of a program.
    InstalledAppRecord tool = app(QStringLiteral("Tool"), 4000, home + QStringLiteral("/.local/share/applications"));
    tool.owner = {AppInstallOwner::Kind::userInstall, {}, false, {}, std::nullopt};
    tool.programUntold = true;
    UninstallerTest::Engines untold;
    untold.apps = {tool};
    untold.inspection.ownFiles = {{tool.bundleURL.lastComponent(), tool.bundleURL, 4000, false, false}};
    // Nothing is kept and the launcher's 4000 bytes go, which the status line rounds to 4 KB.
    untold.inspection.removalPlan = AppRemovalPlan{{}, 4000};
    const struct {
        AppLanguage language;
        QString sentence;
        QString status;
        QString empty;
    } cases[] = {
        {AppLanguage::english, QStringLiteral("Korvane cannot tell which program this launcher starts: only the launcher will be removed."),
         QStringLiteral("Frees 4 KB · Launcher only"),
         QStringLiteral("No external components or leftover files found. Only the launcher will be removed.")},
        {AppLanguage::vietnamese,
         QStringLiteral("Korvane không thể biết trình khởi chạy này chạy chương trình nào: chỉ trình khởi chạy sẽ bị xóa."),
         QStringLiteral("Giải phóng 4 KB · Chỉ trình khởi chạy"),
         QStringLiteral("Không tìm thấy thành phần ngoài hay tệp còn sót. Chỉ xóa trình khởi chạy.")},
    };
    for (const auto& c : cases) {
        ScreenFixture fixture(untold, c.language);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(tool);
        EXPECT_EQ(detail->untoldProgramText(), c.sentence);
        EXPECT_EQ(detail->statusText(), c.status);
        // This fake machine has no leftovers, so the components section shows its empty text, and
        // that text has to repeat that the launcher alone is removed.
        EXPECT_EQ(detail->components()->emptyText(), c.empty);
    }
    // One that hands an editor the user's script names the script, which stays.
    const FileURL script = FileURL::fromPath(home + QStringLiteral("/bin/backup.sh"));
    // Changed after the loop, which is harmless to the cases above: each fixture had its own copy
    // of the engines. programUntold stays set, so the test also shows that a kept program replaces
    // the general sentence with one naming the file.
    untold.apps.front().keptProgram = InstalledAppRecord::KeptProgram{script, InstalledAppRecord::KeptProgram::Reason::document};
    {
        // The block ends this fixture before the next one is made. Its destructor clears the icon
        // loader, which the fixtures share through AppIconCache, and would otherwise take it from
        // a fixture made later.
        ScreenFixture fixture(untold);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        // The record is taken from the engines and not from tool, because the kept script was
        // added to the one in the engines alone.
        fixture.select(untold.apps.front());
        EXPECT_EQ(detail->untoldProgramText(), "This launcher opens " + script.path()
                                                   + " as a document, not as the app's program: the file stays, only the launcher "
                                                     "will be removed.");
        EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 4 KB · Launcher only"));
    }

    const FileURL prefix = FileURL::fromPath(home + QStringLiteral("/.wine"));
    // The folder lies inside the prefix, and the two appear apart on the row: the folder's last
    // component is the name, the prefix path goes into the description.
    const FileURL folder = prefix.appending("drive_c/Program Files/Notepad++");
    InstalledAppRecord notepad = app(QStringLiteral("Notepad++"), 2 * MB, home + QStringLiteral("/.local/share/applications/wine/Programs"));
    notepad.owner = {AppInstallOwner::Kind::userInstall, {}, false, {folder}, std::nullopt};
    notepad.winePrefix = prefix;
    UninstallerTest::Engines wine;
    wine.apps = {notepad};
    // The folder's 2 MB - 4096 and the launcher's 4096 bytes add up to exactly the 2 MB of the
    // record and of the plan, so the three figures on the screen agree.
    wine.inspection.ownFiles = {{folder.lastComponent(), folder, 2 * MB - 4096, false, false},
                                {notepad.bundleURL.lastComponent(), notepad.bundleURL, 4096, false, false}};
    wine.inspection.removalPlan = AppRemovalPlan{{}, 2 * MB};
    ScreenFixture fixture(wine);
    AppUninstallDetailView* detail = fixture.show()->detailPane();
    fixture.select(notepad);
    // value(0) gives an empty string when there are no rows, so a missing row shows up as a failed
    // comparison and not as an access out of range.
    EXPECT_EQ(detail->bundleRowTexts().value(0), QStringLiteral("Notepad++ | Windows program in the Wine prefix ") + prefix.path() + " | 2 MB");
    // The program is known here, so the sentence about an untold program has to be absent
    // altogether.
    EXPECT_EQ(detail->untoldProgramText(), QString());
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 2 MB"));
}

// A package's detail names what the package manager removes with it, as apt's simulation named
// it when the application was inspected, and what all of it frees; or why apt could not tell.
TEST(AppUninstallDetailView, NamesWhatThePackageManagerRemovesWithAPackage)
{
    InstalledAppRecord common = app(QStringLiteral("Common"), 2 * MB, QStringLiteral("/usr/share/applications"));
    common.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-common"), true, {}, std::nullopt};
    UninstallerTest::Engines engines;
    engines.apps = {common};
    // The application's own package and the ones that go with it are counted apart: 2 MB in
    // removedBytes and 3 MB for kv-editor. The heading gives the 3 MB, while the sentence and the
    // status line give the sum of 5 MB.
    AppRemovalPlan plan;
    plan.removedBytes = 2 * MB;
    plan.packages = {{QUuid::createUuid(), QStringLiteral("kv-editor"), 3 * MB, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/kv-editor.list")}};
    engines.inspection.removalPlan = plan;
    {
        ScreenFixture fixture(engines);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(common);
        EXPECT_EQ(detail->removedWithText(),
                  QStringLiteral("Also removed by the package manager (1 · 3 MB)\nkv-editor (3 MB)\nThe package manager removes "
                                 "these packages with Common: they depend on it, install its launchers or hold its program. "
                                 "Together with the app they take 5 MB; they can't be put back from the Trash."));
        EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 5 MB · Admin password required"));
    }
    // The second half of the test: no package is named and a problem takes their place. The
    // engines hold a copy of the plan, so the changed plan has to be assigned to them again before
    // the next fixture is made.
    plan.packages.clear();
    plan.packagesProblem = QStringLiteral("apt-get's answer could not be read.");
    engines.inspection.removalPlan = plan;
    ScreenFixture fixture(engines, AppLanguage::vietnamese);
    AppUninstallDetailView* detail = fixture.show()->detailPane();
    fixture.select(common);
    // The problem is stored in English, yet the Vietnamese detail has to show it translated inside
    // its own sentence.
    EXPECT_EQ(detail->removedWithText(),
              QStringLiteral("Bị gỡ cùng\nTrình quản lý gói không cho biết sẽ gỡ những gì cùng ứng dụng (Không đọc được câu trả lời "
                             "của apt-get.). Gói chỉ bị gỡ nếu không có gì khác bị gỡ theo."));
}

// apt would take packages of the base system along with the player, or packages that may be
// applications of their own that no line of the run could name (the administrator helper refuses
// both): the detail says what it would remove, naming each and why, and that it cannot be
// uninstalled; it promises no figure, offers no Uninstall, and its row is locked, with a note that
// says which, in either language.
TEST(AppUninstallDetailView, AnAppThatWouldTakePartOfTheSystemOrAnotherAppAlongCannotBeUninstalled)
{
    // isProtected is not set on this record. The lock and the refusal have to come from the
    // removal plan alone, once the inspection has brought it.
    InstalledAppRecord player = app(QStringLiteral("Player"), 2 * MB);
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    AppRemovalPlan takingSystem;
    takingSystem.removedBytes = 2 * MB;
    takingSystem.packagesProblem = QStringLiteral("Removing it would also remove packages of the base system, which are never "
                                                  "removed: libplayer-core, libplayer-data.");
    // The names are given as a list besides the sentence above. The expected detail is worded
    // differently from that sentence, in each language, and names the same two packages.
    takingSystem.baseSystemTaken = {QStringLiteral("libplayer-core"), QStringLiteral("libplayer-data")};
    AppRemovalPlan takingApps;
    takingApps.removedBytes = 2 * MB;
    takingApps.packagesProblem = QStringLiteral("Removing it would also remove packages that may be applications of their own, "
                                                "which go only with their launcher named: player-visualizer, player-menu.");
    // Each package carries its own reason, and the detail puts it into words after the name:
    // showsLauncher becomes "it installs a launcher the menu shows", scriptsLauncher becomes "its
    // package scripts may install a launcher".
    takingApps.applicationsTaken = {{QStringLiteral("player-visualizer"), PackageApplicationCheck::Refusal::showsLauncher},
                                    {QStringLiteral("player-menu"), PackageApplicationCheck::Refusal::scriptsLauncher}};
    const struct {
        AppRemovalPlan plan;
        AppLanguage language;
        QString removedWith;
        QString status;
    } cases[] = {
        {takingSystem, AppLanguage::english,
         QStringLiteral("Removed With It\nRemoving it would also remove part of the system: libplayer-core, libplayer-data. "
                        "Packages of the base system are never removed, so Korvane can't uninstall it."),
         QStringLiteral("Can't be uninstalled: it would remove part of the system.")},
        {takingSystem, AppLanguage::vietnamese,
         QStringLiteral("Bị gỡ cùng\nGỡ ứng dụng này sẽ xóa luôn một phần của hệ thống: libplayer-core, libplayer-data. Các gói "
                        "của hệ thống nền không bao giờ bị gỡ, nên Korvane không thể gỡ ứng dụng này."),
         QStringLiteral("Không thể gỡ: việc gỡ sẽ xóa luôn một phần của hệ thống.")},
        {takingApps, AppLanguage::english,
         QStringLiteral("Removed With It\nRemoving it would also remove packages that may be apps of their own: player-visualizer "
                        "(it installs a launcher the menu shows); player-menu (its package scripts may install a launcher). "
                        "Korvane removes another app only when it can name it, so it can't uninstall this one: it stays, with "
                        "all its files."),
         QStringLiteral("Can't be uninstalled: it may take another app along.")},
        {takingApps, AppLanguage::vietnamese,
         QStringLiteral("Bị gỡ cùng\nGỡ ứng dụng này sẽ gỡ luôn các gói có thể là ứng dụng riêng: player-visualizer (gói này cài "
                        "một trình khởi chạy hiện trong menu); player-menu (các tập lệnh của gói có thể cài một trình khởi "
                        "chạy). Korvane chỉ gỡ một ứng dụng khác khi nêu được tên nó, nên không thể gỡ ứng dụng này: ứng "
                        "dụng vẫn được giữ lại cùng mọi tệp của nó."),
         QStringLiteral("Không thể gỡ: việc gỡ có thể kéo theo một ứng dụng khác.")},
    };
    for (const auto& c : cases) {
        UninstallerTest::Engines engines;
        engines.apps = {player};
        engines.inspection.removalPlan = c.plan;
        ScreenFixture fixture(engines, c.language);
        AppUninstallerView* screen = fixture.show();
        AppUninstallDetailView* detail = screen->detailPane();
        fixture.select(player);
        EXPECT_EQ(detail->removedWithText(), c.removedWith);
        EXPECT_EQ(detail->statusText(), c.status);
        EXPECT_FALSE(detail->uninstallButton()->isEnabled());
        // The row is read after the selection, because its lock depends on the plan that the
        // inspection delivers. The player is the only application, so it is row 0.
        auto* row = static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(0));
        EXPECT_TRUE(row->showsLock());
        // Without its check box the row cannot be ticked into a batch, which would be another way
        // to the same uninstall.
        EXPECT_FALSE(row->checkBox()->isVisibleTo(row));
        // The row's note has to be the detail's status line word for word, so the expected status
        // serves for both.
        EXPECT_EQ(row->lockNote(), c.status);
    }
}

// The package holding the program a metapackage's launcher runs is named with what goes and ticked:
// unticking it keeps the program, frees only the rest, and says what stays, in either language. A
// program another package needs stays whatever is ticked, and the detail says why.
TEST(AppUninstallDetailView, OffersThePackageHoldingTheProgramAndSaysWhatStaysWithoutIt)
{
    InstalledAppRecord player = app(QStringLiteral("Player"), 2 * MB);
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    // apt installed the program's package for the metapackage alone: the row counts it as the app's,
    // as the detail does, and both agree on what a default uninstall frees.
    player.programPackages = {{QStringLiteral("player-bin"), FileURL::fromPath("/usr/bin/player")}};
    // player-bin is also named in programPackages and so counts towards the application: 2 + 3 = 5
    // MB. player-skin is not, and remains as the 1 MB in one package only it uses.
    player.exclusivePackages = {{QStringLiteral("player-bin"), 3 * MB, FileURL::fromPath("/var/lib/dpkg/info/player-bin.list")},
                                {QStringLiteral("player-skin"), 1 * MB, FileURL::fromPath("/var/lib/dpkg/info/player-skin.list")}};
    EXPECT_EQ(AppRowView::sizeParts(player, AppLanguage::english), QStringLiteral("The app 5 MB + 1 MB in 1 package only it uses"));
    UninstallerTest::Engines engines;
    engines.apps = {player};
    AppRemovalPlan plan;
    plan.removedBytes = 2 * MB;
    // The same package is listed twice in the plan, here as the one holding the program and below
    // among the packages that go. That is the state with the box ticked, from which the detail
    // starts.
    plan.packagesWithProgram = {{QUuid::createUuid(), QStringLiteral("player-bin"), 3 * MB, std::nullopt,
                                 FileURL::fromPath("/var/lib/dpkg/info/player-bin.list"), FileURL::fromPath("/usr/bin/player")}};
    plan.packages = plan.packagesWithProgram;
    engines.inspection.removalPlan = plan;
    const struct {
        AppLanguage language;
        QString offered;
        QString kept;
        QString keptStatus;
    } cases[] = {
        {AppLanguage::english,
         QStringLiteral("Also removed by the package manager (1 · 3 MB)\nplayer-bin (3 MB) · holds its program /usr/bin/player\n"
                        "The package manager removes these packages with Player: they depend on it, install its launchers or hold "
                        "its program. Together with the app they take 5 MB; they can't be put back from the Trash.\n"
                        "Also remove its program: player-bin (/usr/bin/player · 3 MB)"),
         QStringLiteral("Removed With It\nAlso remove its program: player-bin (/usr/bin/player · 3 MB)\nThe program /usr/bin/player "
                        "stays installed (package player-bin): its folders in your home folder and the packages only it uses are "
                        "not offered."),
         QStringLiteral("Frees 2 MB · Admin password required")},
        {AppLanguage::vietnamese,
         QStringLiteral("Trình quản lý gói gỡ cùng (1 · 3 MB)\nplayer-bin (3 MB) · chứa chương trình /usr/bin/player\n"
                        "Trình quản lý gói gỡ các gói này cùng Player: chúng phụ thuộc vào ứng dụng, cài trình khởi chạy của nó "
                        "hoặc chứa chương trình của nó. Cộng với ứng dụng, chúng chiếm 5 MB; không thể khôi phục chúng từ Thùng rác.\n"
                        "Gỡ luôn chương trình của ứng dụng: player-bin (/usr/bin/player · 3 MB)"),
         QStringLiteral("Bị gỡ cùng\nGỡ luôn chương trình của ứng dụng: player-bin (/usr/bin/player · 3 MB)\nChương trình "
                        "/usr/bin/player vẫn được giữ lại (gói player-bin): các thư mục của nó trong thư mục nhà và các gói chỉ nó "
                        "dùng sẽ không được đề xuất gỡ."),
         QStringLiteral("Giải phóng 2 MB · Cần mật khẩu quản trị")},
    };
    for (const auto& c : cases) {
        ScreenFixture fixture(engines, c.language);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(player);
        EXPECT_EQ(detail->removedWithText(), c.offered);
        // The figures do not depend on the language, so they are checked once. The footprint gives
        // 5 MB + 1 MB, and the status line frees just the 5 MB, because player-skin is not among
        // the leftovers that could be ticked.
        if (c.language == AppLanguage::english) {
            EXPECT_EQ(detail->components()->footprintSubtitleText(), QStringLiteral("5 MB app + 1 MB in 1 package only it uses"));
            EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 5 MB · Admin password required"));
        }
        // The check box exists only when the plan offers a package with the program; the later
        // cases expect null here, so it is tested before its first use.
        ASSERT_TRUE(detail->programCheck());
        EXPECT_TRUE(detail->programCheck()->isChecked());
        detail->programCheck()->click();
        // The status line is awaited, since the change reaches the detail in a later turn. The
        // fake inspection answers the same plan whatever is ticked, so the drop from 5 MB to 2 MB
        // has to come from the tick itself.
        EXPECT_TRUE(waitFor([&] { return detail->statusText() == c.keptStatus; }));
        EXPECT_EQ(detail->removedWithText(), c.kept);
        EXPECT_FALSE(detail->programCheck()->isChecked());
    }

    // From here on the program's package stays whatever the user does: it is taken out of both
    // lists, so the box must not appear, and programStays gives the reason, in this case that the
    // package remote needs it.
    plan.packagesWithProgram.clear();
    plan.packages.clear();
    plan.programStays = {{QStringLiteral("player-bin"), FileURL::fromPath("/usr/bin/player"), {QStringLiteral("remote")}, {}}};
    engines.inspection.removalPlan = plan;
    ScreenFixture fixture(engines);
    AppUninstallDetailView* detail = fixture.show()->detailPane();
    fixture.select(player);
    EXPECT_FALSE(detail->programCheck());
    EXPECT_EQ(detail->removedWithText(),
              QStringLiteral("Removed With It\nThe package player-bin stays installed with the program /usr/bin/player: remote needs "
                             "it. Its folders in your home folder are not offered."));

    // One that may be an application of its own stays too, and the detail says why.
    plan.programStays = {{QStringLiteral("player-bin"), FileURL::fromPath("/usr/bin/player"), {}, {},
                          AppRemovalPlan::UnnamedApplication{QStringLiteral("player-bin"), PackageApplicationCheck::Refusal::listsLauncher}}};
    engines.inspection.removalPlan = plan;
    // Made while the fixture above still lives. Locals are destroyed in reverse order, so this one
    // goes first.
    ScreenFixture another(engines);
    AppUninstallDetailView* itsOwn = another.show()->detailPane();
    another.select(player);
    EXPECT_FALSE(itsOwn->programCheck());
    EXPECT_EQ(itsOwn->removedWithText(),
              QStringLiteral("Removed With It\nThe package player-bin stays installed with the program /usr/bin/player: player-bin "
                             "may be an app of its own (it installs a launcher). Its folders in your home folder are not offered."));
}

// While another package manager holds dpkg's locks, the detail of a package's application says it
// waits for it, as the running step does, until the inspection is in.
TEST(AppUninstallDetailView, SaysItWaitsForAnotherPackageManager)
{
    InstalledAppRecord player = app(QStringLiteral("Player"), 2 * MB);
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    // Each pair holds a language and the full sentence expected in it. The name and process number
    // in both sentences come from the holder set below, 777 and apt-get.
    for (const auto& [language, waiting] :
         {std::pair{AppLanguage::english,
                    QStringLiteral("Waiting for another package manager to finish (apt-get, process 777), then asking it what "
                                   "goes with the app…")},
          std::pair{AppLanguage::vietnamese,
                    QStringLiteral("Đang chờ một trình quản lý gói khác làm xong (apt-get, tiến trình 777), rồi hỏi nó những gì "
                                   "bị gỡ cùng ứng dụng…")}}) {
        // Made anew for each language, so each pass has its own flag for the inspection to wait
        // on.
        UninstallerTest::Engines engines;
        engines.apps = {player};
        engines.packageManagerHolder = DpkgLock::Holder{777, "apt-get"};
        // The fixture gets a copy of the engines, but the flag is behind a shared pointer, so the
        // copy and this variable refer to the same one. That is how the test can release the
        // inspection later, although the fixture's engines are const.
        engines.inspectionGoesOn->store(false);
        ScreenFixture fixture(engines, language);
        // show() can settle even though the inspection is held back, because no application is
        // selected yet and none is being inspected.
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.store->resetSelectedApp(player); // the inspection waits: no settling
        // The expected text is copied into the capture under a name of its own, since capturing a
        // structured binding directly is not possible in every compiler.
        EXPECT_TRUE(waitFor([&, expected = waiting] { return detail->components()->loadingText() == expected; }));
        EXPECT_TRUE(detail->components()->isLoadingShown());
        // Lets the worker leave its waiting loop. The next line then waits for the loading text to
        // go, which happens when the answer has reached the screen.
        engines.inspectionGoesOn->store(true);
        EXPECT_TRUE(waitFor([&] { return !detail->components()->isLoadingShown(); }));
        // The fake service would still name the same holder if asked, so an empty value shows that
        // the store clears it itself when the inspection is in.
        EXPECT_FALSE(fixture.store->uninstaller().packageManagerHolder.has_value());
    }
}

// The folder in /opt of an application installed by hand that also holds a package's files is
// shown as staying, with the package named, and never measured as the application's.
TEST(AppUninstallDetailView, AFolderHoldingAPackagesFilesIsShownAsTheirs)
{
    InstalledAppRecord mixed = app(QStringLiteral("Mixed"), 4000);
    mixed.owner = {AppInstallOwner::Kind::userInstall, {}, true, {}, std::nullopt};
    // The folder is recorded apart from the application's own files; the inspection below lists
    // the launcher alone. The detail has to add the folder as a row of its own, which is why two
    // rows are expected.
    mixed.packagedFolder = InstalledAppRecord::PackagedFolder{FileURL::fromPath("/opt/Mixed"), QStringLiteral("mixed-data")};
    UninstallerTest::Engines engines;
    engines.apps = {mixed};
    engines.inspection.ownFiles = {{mixed.bundleURL.lastComponent(), mixed.bundleURL, 4000, true, false}};
    engines.inspection.removalPlan = AppRemovalPlan{{}, 4000};
    // The expected row ends after the last separator: the size is empty, because the folder is not
    // measured as the application's.
    for (const auto& [language, row] :
         {std::pair{AppLanguage::english, QStringLiteral("Mixed | Stays: it holds files of the package mixed-data | ")},
          std::pair{AppLanguage::vietnamese, QStringLiteral("Mixed | Được giữ lại: chứa tệp của gói mixed-data | ")}}) {
        ScreenFixture fixture(engines, language);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(mixed);
        // Stops the test when a row is missing, since front() needs a list that is not empty.
        ASSERT_EQ(detail->bundleRowTexts().size(), 2);
        EXPECT_EQ(detail->bundleRowTexts().front(), row);
    }
}

// A suite's row owned by its metapackage: its files are named as the packages that hold them, each
// row with the package it sums, and once apt told what its uninstall takes, the detail and its row
// in the list show apt's figure: each package's row too, as the sums count it (dpkg's record of the
// metapackage, not what its files take).
TEST(AppUninstallDetailView, ASuiteRowNamesThePackagesOfItsFilesAndTakesAptsFigure)
{
    // The listing starts from 3 MB and the 4 MB package below. After the inspection the plan
    // replaces the 3 MB, and the figures in this test are chosen so that the old and the new sums
    // differ.
    InstalledAppRecord suite = app(QStringLiteral("Suite Writer"), 3 * MB);
    suite.owner.name = QStringLiteral("suite");
    suite.owner.origin = QStringLiteral("Debian bookworm/main");
    suite.exclusivePackages = {{QStringLiteral("suite-core"), 4 * MB, FileURL::fromPath("/var/lib/dpkg/info/suite-core.list")}};
    UninstallerTest::Engines engines;
    engines.apps = {suite};
    // The files are given deliberately different sizes from the plan: 1000 bytes against 1 MB for
    // suite, and 3 MB against 2 MB for suite-calc. Rows reading 1 MB and 2 MB thus prove that the
    // plan's figures are used.
    engines.inspection.ownFiles = {{QStringLiteral("suite"), std::nullopt, 1000, true, false},
                                   {QStringLiteral("suite-writer"), std::nullopt, 1 * MB, true, false},
                                   {QStringLiteral("suite-calc"), std::nullopt, 3 * MB, true, false}};
    // The plan adds up to 4 MB: 1 MB for the suite package itself, 1 MB for suite-writer and 2 MB
    // for suite-calc. With suite-core's 4 MB this makes the 8 MB expected in the detail and on the
    // row.
    AppRemovalPlan plan;
    plan.removedBytes = 1 * MB;
    plan.packages = {{QUuid::createUuid(), QStringLiteral("suite-writer"), 1 * MB, suite.bundleURL, FileURL::fromPath("/var/lib/dpkg/info/suite-writer.list")},
                     {QUuid::createUuid(), QStringLiteral("suite-calc"), 2 * MB, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/suite-calc.list")}};
    engines.inspection.removalPlan = plan;
    ScreenFixture fixture(engines);
    AppUninstallerView* screen = fixture.show();
    AppUninstallDetailView* detail = screen->detailPane();
    auto* row = static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(0));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->values().plannedBytes) << "dpkg's estimate until apt is asked";
    fixture.select(suite);
    // The list stands in parentheses of its own because the preprocessor would otherwise take the
    // commas between its braces for further arguments of the macro.
    EXPECT_EQ(detail->bundleRowTexts(), (QStringList{QStringLiteral("suite | Debian package · Debian bookworm/main | 1 MB"),
                                                     QStringLiteral("suite-writer | Debian package | 1 MB"),
                                                     QStringLiteral("suite-calc | Debian package | 2 MB")}));
    EXPECT_EQ(detail->components()->footprintTotalText(), QStringLiteral("8 MB"));
    EXPECT_EQ(detail->components()->footprintSubtitleText(), QStringLiteral("4 MB app + 4 MB in 1 package only it uses"));
    // suite-core counts in the footprint but not here: the fake search returns no leftovers, so
    // there is nothing ticked that would add its 4 MB.
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 4 MB"));
    fixture.settle();
    // The row is fetched again after settling, as the new figure may have changed the list and its
    // widgets.
    row = static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(0));
    ASSERT_NE(row, nullptr);
    // 8 MB, the same total as in the detail: 4 MB from the plan and 4 MB for suite-core.
    EXPECT_EQ(row->values().plannedBytes, std::optional<std::int64_t>(8 * MB));
}

// Follows the Code Editor from selection to the confirmation sheet and then through the buttons
// that tick leftovers. The figures all derive from sampleEngines(): seven leftovers, of which one
// is locked, two need caution and four are safe.
TEST(AppUninstallDetailView, ShowsWhatAnUninstallFreesAndAsksTheWindowToConfirmIt)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    AppUninstallDetailView* detail = screen->detailPane();
    // A reference into the fixture's engines, so the comparisons below are made with the very
    // record that the store was given.
    const InstalledAppRecord& editor = sample(fixture, QStringLiteral("Code Editor"));
    fixture.select(editor);
    EXPECT_EQ(detail->nameText(), QStringLiteral("Code Editor"));
    EXPECT_EQ(detail->metaText(), QStringLiteral("Version 1.92.2 · Installed Mar 14, 2024 · /usr/share/applications"));
    EXPECT_EQ(detail->alsoInstallsText(),
              QStringLiteral("Other launchers: Code Editor - URL Handler\nCommands: code-editor, code-editor-tunnel"));
    // Preselected: the safe, unlocked items (two of them need the administrator).
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 613 MB · Admin password required for 2 system items"));
    ASSERT_TRUE(detail->uninstallButton()->isEnabled());
    detail->revealButton()->click();
    ASSERT_EQ(fixture.revealed.size(), 1U);
    EXPECT_EQ(fixture.revealed[0], editor.bundleURL);
    detail->uninstallButton()->click();
    ASSERT_EQ(fixture.sheets.size(), 1U);
    ASSERT_NE(fixture.sheets[0].as<CleanupSheetMode::Uninstall>(), nullptr);
    // The whole record is compared, not just its name, so the window receives the application as
    // it was listed.
    EXPECT_EQ(fixture.sheets[0].as<CleanupSheetMode::Uninstall>()->app, editor);

    AppComponentsSectionView* components = detail->components();
    EXPECT_EQ(components->headerTitleText(), QStringLiteral("Components & Leftovers (7)"));
    EXPECT_EQ(components->footprintTotalText(), QStringLiteral("412 MB")) << "the figure of its row in the list";
    // Six of the seven leftovers are counted, ticked or not: 58 + 131 + 2 + 12 MB, with 4000 and
    // 12000 bytes lost in rounding, make 203 MB. The total above stays at the application's own
    // 412 MB.
    EXPECT_EQ(components->footprintSubtitleText(), QStringLiteral("412 MB app · 6 more components below (203 MB)"))
        << "the locked 300 KB stays on disk and out of both";
    EXPECT_TRUE(components->showsFootprintAdminBadge());
    // One login item and two receipt names in the inspection give these counts; they are not taken
    // from the leftovers.
    EXPECT_EQ(components->chipTitles(), (QStringList{QStringLiteral("Autostart & Services (1)"), QStringLiteral("Package Records (2)")}));
    // Seven leftovers fall into six sections, because the /opt folder and the file in /etc/X11 are
    // both system files. The order is the view's own and differs from the order of the samples.
    EXPECT_EQ(components->sectionTitles(),
              (QStringList{QStringLiteral("Launchers, Autostart & Services"), QStringLiteral("System Files (Administrator)"),
                           QStringLiteral("Data"), QStringLiteral("Caches"), QStringLiteral("Settings"),
                           QStringLiteral("Hidden Folders in Home")}));
    EXPECT_FALSE(components->receiptCard()->isHidden());
    EXPECT_EQ(components->warnings()->warnings().size(), 1);

    // Four items are ticked at this point, and the button still offers to select: the label turns
    // to Deselect All when no unlocked item is left unticked.
    EXPECT_EQ(components->selectAllButton()->text(), QStringLiteral("Select All"));
    components->selectAllButton()->click();
    fixture.settle();
    EXPECT_EQ(fixture.store->uninstaller().selectedLeftoverIDs.size(), 6) << "every unlocked item";
    EXPECT_EQ(components->selectAllButton()->text(), QStringLiteral("Deselect All"));
    components->selectAllButton()->click();
    fixture.settle();
    EXPECT_TRUE(fixture.store->uninstaller().selectedLeftoverIDs.isEmpty());
    // The badge follows the ticked leftovers, so it goes with the last of them. The status line
    // below keeps its note about the password, because the application itself is a package.
    EXPECT_FALSE(components->showsFootprintAdminBadge());
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 412 MB · Admin password required"))
        << "the package manager asks for approval";
    components->selectSafeButton()->click();
    fixture.settle();
    // Two caution items remain unticked, the .code-editor folder and the file in /etc/X11, and the
    // locked one cannot be ticked: 7 - 2 - 1 = 4.
    EXPECT_EQ(fixture.store->uninstaller().selectedLeftoverIDs.size(), 4) << "the caution items stay out";

    // The loop keeps the last caution row it meets. Either of the two would do, as both are
    // unticked after Select Safe.
    AppLeftoverRowView* caution = nullptr;
    for (AppLeftoverRowView* row : components->rows()) {
        if (row->item().safety == SafetyLevel::caution)
            caution = row;
    }
    ASSERT_NE(caution, nullptr);
    EXPECT_FALSE(caution->isSelected());
    // A caution item can still be ticked one by one; it is just left out of the button that takes
    // the safe ones.
    caution->activate();
    fixture.settle();
    EXPECT_TRUE(fixture.store->uninstaller().selectedLeftoverIDs.contains(caution->item().id));
}

// The row counts what uninstalling frees with the packages only the application uses (and the
// list sorts by it); the detail lists them as a group of their own that starts unticked and is
// ticked as a whole, with no file-manager place to reveal.
TEST(AppUninstallDetailView, PackagesOnlyTheAppUsesCountInItsRowAndFormAGroupOfTheirOwn)
{
    auto engines = sampleEngines();
    // apps[4] is the chat by its position in sampleEngines(); the check on its name guards against
    // a change of that order.
    InstalledAppRecord& chat = engines.apps[4];
    ASSERT_EQ(chat.displayName, QStringLiteral("Team Chat"));
    // With these 300 MB the chat grows from 230 to 530 MB and passes the editor's 412 MB, so the
    // order of the list shows whether the packages count in the sort.
    const ExclusivePackage runtime{QStringLiteral("org.example.Platform/x86_64/24"), 300 * MB,
                                   FileURL::fromPath(QDir::homePath() + QStringLiteral("/.local/share/flatpak/runtime/org.example.Platform/x86_64/24"))};
    chat.exclusivePackages = {runtime};
    // The package has to be given in two places: in the record, for the row's figure, and among
    // the leftovers, for the row in the detail that can be ticked.
    engines.leftovers.items.push_back(AppLeftoverItem::exclusivePackage(runtime, AppInstallOwner::Kind::flatpak));
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        ScreenFixture fixture(engines, language);
        AppUninstallerView* screen = fixture.show();
        auto* first = static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->values().app.displayName, QStringLiteral("Team Chat")) << "530 MB sorts before the 412 MB editor";
        EXPECT_EQ(first->sizeText(), QStringLiteral("530 MB"));
        // The batch takes the applications and leaves their packages: its figure says so, and the
        // two add up to the ticked rows as they read (530 MB + 412 MB).
        first->checkBox()->click();
        // Row 1 is the editor in this test, not the chat, since the chat has moved to the top.
        static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(1))->checkBox()->click();
        fixture.settle();
        // 230 + 412 = 642 MB for the applications alone. The 300 MB left out are named beside it,
        // which explains the difference from the 942 MB the two rows add up to.
        EXPECT_EQ(screen->installedPanel()->batchBytesText(),
                  language == AppLanguage::english ? QStringLiteral("642 MB · without the packages only they use (300 MB)")
                                                   : QStringLiteral("642 MB · chưa gồm các gói chỉ chúng dùng (300 MB)"));
        // Empties the batch before the detail is examined, so that the two parts of the test do
        // not affect each other.
        screen->installedPanel()->batchClearButton()->click();
        fixture.settle();
        EXPECT_EQ(AppRowView::sizeParts(chat, language),
                  language == AppLanguage::english ? QStringLiteral("The app 230 MB + 300 MB in 1 package only it uses")
                                                   : QStringLiteral("Ứng dụng 230 MB + 300 MB ở 1 gói chỉ ứng dụng này dùng"));

        fixture.select(chat);
        AppUninstallDetailView* detail = screen->detailPane();
        AppComponentsSectionView* components = detail->components();
        EXPECT_EQ(components->footprintTotalText(), first->sizeText()) << "one figure in the list and the detail";
        // The beginning alone is compared, because the text goes on with the other leftovers: the
        // fake search returns the editor's items for the chat as well.
        EXPECT_TRUE(components->footprintSubtitleText().startsWith(
            language == AppLanguage::english ? QStringLiteral("230 MB app + 300 MB in 1 package only it uses · ")
                                             : QStringLiteral("ứng dụng 230 MB + 300 MB ở 1 gói chỉ ứng dụng này dùng · ")))
            << components->footprintSubtitleText().toStdString();
        const QString group = language == AppLanguage::english ? QStringLiteral("Packages only it uses")
                                                               : QStringLiteral("Gói chỉ ứng dụng này dùng");
        ASSERT_GE(components->sectionTitles().size(), 3);
        // The group comes third, so at least three titles have to be there before the index is
        // used.
        EXPECT_EQ(components->sectionTitles()[2], group);
        AppLeftoverRowView* package = nullptr;
        for (AppLeftoverRowView* row : components->rows()) {
            if (row->item().isExclusivePackage())
                package = row;
        }
        ASSERT_NE(package, nullptr);
        EXPECT_FALSE(package->isSelected());
        EXPECT_EQ(package->pathText(), language == AppLanguage::english ? QStringLiteral("Flatpak runtime · Only this app needs it")
                                                                        : QStringLiteral("Runtime Flatpak · Chỉ ứng dụng này cần"));
        // The package has no place of its own to open in a file manager, so there is no context
        // menu and no button at all, not merely a disabled one.
        EXPECT_TRUE(package->menuTitles().isEmpty());
        EXPECT_EQ(package->revealButton(), nullptr);
        EXPECT_EQ(package->badgeKinds(), QStringList{QStringLiteral("caution")});
        ASSERT_NE(components->packageGroupNote(), nullptr);
        EXPECT_TRUE(components->packageGroupNote()->fullText().contains(
            language == AppLanguage::english ? QStringLiteral("can't be put back from the Trash") : QStringLiteral("Thùng rác")));

        // The status line is compared with its earlier text and not with a figure, which keeps the
        // check the same in both languages.
        const auto before = detail->statusText();
        ASSERT_NE(components->packageGroupButton(), nullptr);
        components->packageGroupButton()->click();
        fixture.settle();
        EXPECT_TRUE(fixture.store->uninstaller().selectedLeftoverIDs.contains(package->item().id));
        // The row pointer found above is still used after settling, so ticking has to update the
        // rows in place. A view that built them anew would leave it pointing at a deleted widget.
        EXPECT_TRUE(package->isSelected());
        EXPECT_EQ(components->packageGroupButton()->text(),
                  language == AppLanguage::english ? QStringLiteral("Deselect All") : QStringLiteral("Bỏ chọn hết"));
        EXPECT_NE(detail->statusText(), before);
        components->packageGroupButton()->click();
        fixture.settle();
        EXPECT_FALSE(fixture.store->uninstaller().selectedLeftoverIDs.contains(package->item().id));
    }
}

// A package that is another application of the list forms a group of its own, named by that
// application and ticked apart from the packages only this one uses; the row's figure leaves it out.
TEST(AppUninstallDetailView, PackagesOfAnotherAppFormAGroupNamedByIt)
{
    auto engines = sampleEngines();
    // References into the vector: adding an application after this point could move the elements
    // and leave both invalid.
    InstalledAppRecord& editor = engines.apps[0];
    const InstalledAppRecord& player = engines.apps[2];
    ASSERT_EQ(player.displayName, QStringLiteral("Media Player"));
    const ExclusivePackage own{QStringLiteral("libeditor"), 20 * MB, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/libeditor.list"))};
    // The last member ties the package to the listed player. Its flag is true here and the row
    // reads "Is Media Player"; the test of GVim passes false, for a package that holds the other
    // application's program.
    const ExclusivePackage theirs{QStringLiteral("media-player"), 88 * MB, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/media-player.list")),
                                  {{player.pathKey, player.displayName, true}}};
    editor.exclusivePackages = {own, theirs};
    engines.leftovers.items.push_back(AppLeftoverItem::exclusivePackage(own, AppInstallOwner::Kind::debianPackage));
    engines.leftovers.items.push_back(AppLeftoverItem::exclusivePackage(theirs, AppInstallOwner::Kind::debianPackage));
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        const bool english = language == AppLanguage::english;
        // The 20 MB of libeditor are added to the row's parts. The 88 MB of the player's package
        // are mentioned in a sentence of their own and left out of the sum.
        EXPECT_EQ(AppRowView::sizeParts(editor, language),
                  english ? QStringLiteral("The app 412 MB + 20 MB in 1 package only it uses. Packages of Media Player (88 MB) can go with it.")
                          : QStringLiteral("Ứng dụng 412 MB + 20 MB ở 1 gói chỉ ứng dụng này dùng. Gói của Media Player (88 MB) có thể bị gỡ theo."));
        ScreenFixture fixture(engines, language);
        AppUninstallerView* screen = fixture.show();
        fixture.select(editor);
        AppComponentsSectionView* components = screen->detailPane()->components();
        EXPECT_TRUE(components->sectionTitles().contains(english ? QStringLiteral("Other apps that would go with it")
                                                                 : QStringLiteral("Ứng dụng khác sẽ bị gỡ theo")));
        AppLeftoverRowView* ownRow = nullptr;
        AppLeftoverRowView* theirRow = nullptr;
        for (AppLeftoverRowView* row : components->rows()) {
            // Rows are found by package name because their positions depend on the sections of the
            // other leftovers.
            if (row->item().displayName == QLatin1String("libeditor"))
                ownRow = row;
            if (row->item().displayName == QLatin1String("media-player"))
                theirRow = row;
        }
        ASSERT_NE(ownRow, nullptr);
        ASSERT_NE(theirRow, nullptr);
        EXPECT_EQ(theirRow->pathText(), english ? QStringLiteral("Debian package · Is Media Player") : QStringLiteral("Gói Debian · Là Media Player"));
        EXPECT_EQ(ownRow->pathText(), english ? QStringLiteral("Debian package · Only this app needs it")
                                              : QStringLiteral("Gói Debian · Chỉ ứng dụng này cần"));
        ASSERT_NE(components->otherAppsGroupNote(), nullptr);
        EXPECT_TRUE(components->otherAppsGroupNote()->fullText().contains(QStringLiteral("Media Player")));

        // The two groups have a button each. The first click may tick libeditor alone, and it
        // takes a second, deliberate click to include the package that is another application.
        components->packageGroupButton()->click();
        fixture.settle();
        EXPECT_TRUE(ownRow->isSelected());
        EXPECT_FALSE(theirRow->isSelected()) << "ticking the packages only it uses takes no other application";
        components->otherAppsGroupButton()->click();
        fixture.settle();
        EXPECT_TRUE(theirRow->isSelected());
    }
}

// Follows the tab from its first state through a scan, a selection and a filter to the sheet. No
// scan starts on opening the tab; it waits for the button.
TEST(AppOrphanedLeftoversView, ScansOnRequestAndHandsTheSelectionOver)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    screen->tabBar()->button(UninstallerTab::orphaned)->click();
    fixture.settle();
    AppOrphanedLeftoversView* tab = screen->orphanedTab();
    EXPECT_EQ(tab->content(), AppOrphanedLeftoversView::Content::neverScanned);
    // Before the first scan there is nothing to sum up or to filter, so the dock and the field
    // stay out of sight.
    EXPECT_FALSE(tab->dock()->isVisibleTo(tab));
    EXPECT_FALSE(tab->filterField()->isVisibleTo(tab));
    EXPECT_EQ(tab->scanButton()->text(), QStringLiteral("Scan Leftovers"));

    tab->callToActionButton()->click();
    fixture.settle();
    ASSERT_EQ(tab->content(), AppOrphanedLeftoversView::Content::list);
    EXPECT_EQ(tab->scanButton()->text(), QStringLiteral("Rescan"));
    // The number on the tab counts groups, not items: two groups with three items between them.
    EXPECT_EQ(screen->tabBar()->button(UninstallerTab::orphaned)->accessibleName(), QStringLiteral("Orphaned Leftovers, 2"));
    EXPECT_EQ(tab->dockSummaryText(), QStringLiteral("2 groups found · Select items to review before removing."));
    EXPECT_FALSE(tab->cleanButton()->isEnabled());
    ASSERT_EQ(tab->cards().size(), 2U);

    OrphanedGroupCard* paint = tab->cards()[0];
    // The group's box ticks its items together: 45 MB and 120000 bytes give "2 selected · 45.1
    // MB".
    paint->checkBox()->click();
    fixture.settle();
    EXPECT_EQ(tab->dockSummaryText(), QStringLiteral("2 selected · 45.1 MB"));
    EXPECT_TRUE(tab->cards()[0]->checkBox()->isChecked());
    // Unticks the second item, the configuration folder. One item of 45 MB stays selected, and the
    // group's box goes off although the group is not empty.
    tab->cards()[0]->rows()[1]->activate();
    fixture.settle();
    EXPECT_FALSE(tab->cards()[0]->checkBox()->isChecked()) << "a partly selected group shows off";

    tab->cards()[0]->expandButton()->click();
    EXPECT_FALSE(tab->cards()[0]->isExpanded());
    EXPECT_EQ(tab->cards()[0]->chevronSymbol(), QStringLiteral("chevron.right"));
    // The selection lives in the store and not in the rows, so hiding the rows must not change it.
    EXPECT_EQ(fixture.store->selectedOrphanedItems().size(), 1U) << "collapsing keeps the selection";

    CategoryTestInput::type(tab->filterField()->editor(), QStringLiteral("zzz"));
    fixture.settle();
    EXPECT_EQ(tab->content(), AppOrphanedLeftoversView::Content::noMatch);
    // The filter hides the ticked item, but it would still be removed, so the dock goes on
    // counting it and the button stays enabled.
    EXPECT_EQ(tab->dockSummaryText(), QStringLiteral("1 selected · 45 MB")) << "hidden items still count";
    ASSERT_TRUE(tab->cleanButton()->isEnabled());
    tab->cleanButton()->click();
    ASSERT_EQ(fixture.sheets.size(), 1U);
    ASSERT_NE(fixture.sheets[0].as<CleanupSheetMode::OrphanedLeftovers>(), nullptr);
    // The sheet receives the one item still ticked, although the filter shows no group at that
    // moment.
    EXPECT_EQ(fixture.sheets[0].as<CleanupSheetMode::OrphanedLeftovers>()->items.size(), 1U);
}

// The group's box and its header button take the keyboard in turn; each shows it holds it.
TEST(AppOrphanedLeftoversView, AGroupsBoxAndHeaderAreRingedWhenTheKeyboardHoldsThem)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    screen->tabBar()->button(UninstallerTab::orphaned)->click();
    fixture.settle();
    screen->orphanedTab()->callToActionButton()->click();
    fixture.settle();
    ASSERT_FALSE(screen->orphanedTab()->cards().empty());
    // Keyboard focus needs an active window: without this, QApplication::focusWidget() could be
    // null and the key presses below would have no target.
    screen->window()->activateWindow();
    QApplication::processEvents();
    // Asks for the card each time, since a tick or a collapse may make the cards anew.
    const auto card = [&] { return screen->orphanedTab()->cards()[0]; };
    // The ring is a child widget of the control. A control without one counts as not ringed, so
    // the helper works before and after the ring is first made.
    const auto ringed = [](QWidget* control) {
        const auto* ring = control->findChild<FocusRing*>();
        return ring != nullptr && ring->isShown();
    };
    // Sends the key to whichever widget has the focus, so a Tab really moves the keyboard and the
    // next key follows it. The checks on hasFocus() between the presses make sure of the target.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        fixture.settle();
    };

    // The reason is what differs: focus given with the mouse reason shows no ring, while the Tab
    // below reaches the neighbour with a keyboard reason and does.
    card()->checkBox()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(card()->checkBox()->hasFocus());
    EXPECT_FALSE(ringed(card()->checkBox())) << "a click needs no ring";
    press(Qt::Key_Tab);
    ASSERT_TRUE(card()->expandButton()->hasFocus());
    EXPECT_TRUE(ringed(card()->expandButton()));
    EXPECT_FALSE(ringed(card()->checkBox()));
    // Space on the header button collapses the group, which shows that the ringed control is also
    // the one that acts.
    press(Qt::Key_Space);
    EXPECT_FALSE(card()->isExpanded());

    card()->expandButton()->setFocus(Qt::MouseFocusReason);
    // Shift+Tab arrives in Qt as Key_Backtab with the Shift modifier, so both are given here.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(card()->checkBox()->hasFocus());
    EXPECT_TRUE(ringed(card()->checkBox()));
    EXPECT_FALSE(ringed(card()->expandButton()));
    press(Qt::Key_Space);
    // Space now ticks the box. The group is still collapsed from the step above, and its items
    // have to be selected all the same.
    EXPECT_EQ(fixture.store->selectedOrphanedItems().size(), card()->rows().size());
}

// A running scan offers Stop; Stop, and leaving the tab, end it and show the tab as it was.
TEST(AppOrphanedLeftoversView, StopAndLeavingTheTabEndARunningScan)
{
    auto engines = sampleEngines();
    // The fake scan now loops until it is asked to stop or reaches its time limit, and then
    // returns an empty result. It gives the test a scan that is still running when Stop is
    // pressed.
    engines.orphanScanWaitsForStop = true;
    ScreenFixture fixture(std::move(engines), AppLanguage::vietnamese);
    AppUninstallerView* screen = fixture.show({960, 620});
    screen->tabBar()->button(UninstallerTab::orphaned)->click();
    fixture.settle();
    AppOrphanedLeftoversView* tab = screen->orphanedTab();

    tab->callToActionButton()->click();
    // The fixture's own settle() would wait until the orphan scan has ended, which is the very
    // thing to be avoided here, so the screen alone is brought up to date.
    DesignTest::settle();
    ASSERT_EQ(tab->content(), AppOrphanedLeftoversView::Content::scanning);
    EXPECT_TRUE(tab->stopButton()->isVisibleTo(tab));
    EXPECT_EQ(tab->stopButton()->text(), QStringLiteral("Dừng"));
    tab->stopButton()->click();
    DesignTest::settle();
    // The stopped scan does return an empty result, but it must not count as a finished one: the
    // tab goes back to "never scanned" and does not claim that nothing was found.
    EXPECT_EQ(tab->content(), AppOrphanedLeftoversView::Content::neverScanned);
    EXPECT_TRUE(tab->scanButton()->isEnabled());

    tab->scanButton()->click();
    DesignTest::settle();
    ASSERT_EQ(tab->content(), AppOrphanedLeftoversView::Content::scanning);
    // Second way out: changing the tab. After that the fixture's settle() can be used again, as
    // the scan has to end by itself.
    screen->tabBar()->button(UninstallerTab::installed)->click();
    fixture.settle();
    EXPECT_FALSE(fixture.store->uninstaller().isLoadingOrphaned);
    // The store has to forget the unfinished scan as well, or the tab would show a result on the
    // next visit.
    EXPECT_FALSE(fixture.store->uninstaller().hasScannedOrphaned);

    screen->tabBar()->button(UninstallerTab::orphaned)->click();
    fixture.settle();
    tab->scanButton()->click();
    DesignTest::settle();
    ASSERT_TRUE(fixture.store->uninstaller().isLoadingOrphaned);
    // Third way out: the whole screen is hidden while its orphaned tab is still the current one.
    screen->hide();
    fixture.settle();
    EXPECT_FALSE(fixture.store->uninstaller().isLoadingOrphaned) << "leaving the screen";
}

// Coming back to the screen with everything loaded brings no change of the store; the screen,
// made before it joined the window, still speaks the window's language.
TEST(AppOrphanedLeftoversView, AScreenMadeAfterTheListsLoadedSpeaksTheWindowsLanguage)
{
    ScreenFixture fixture(sampleEngines(), AppLanguage::vietnamese);
    // The lists are loaded through the store while no screen exists yet. settle() works here
    // because it reads the store's flags and needs no widget.
    fixture.store->loadInstalledApps(true);
    fixture.settle();
    fixture.store->scanOrphanedLeftovers(false);
    fixture.settle();
    ASSERT_TRUE(fixture.store->uninstaller().hasScannedOrphaned);
    // The tab is chosen in the store, and the screen made afterwards has to open on it. Nothing
    // has to be loaded for this, so finishing the turn is enough.
    fixture.store->setUninstallerTab(UninstallerTab::orphaned);
    finishTurn();

    AppUninstallerView* screen = fixture.show({960, 620});
    // The beginning is compared because the number of applications follows the title.
    EXPECT_TRUE(screen->tabBar()->button(UninstallerTab::installed)->text().startsWith(QStringLiteral("Ứng dụng đã cài")));
    // "Quét lại" is the Vietnamese for Rescan, so one check covers both the language and the
    // earlier scan that the new screen has to know about.
    EXPECT_EQ(screen->orphanedTab()->scanButton()->text(), QStringLiteral("Quét lại"));
}

TEST(AppOrphanedLeftoversView, AScanThatFindsNothingSaysSo)
{
    auto engines = sampleEngines();
    // Clears the warnings together with the groups, so the scan comes back empty in every respect.
    engines.orphans = {};
    ScreenFixture fixture(std::move(engines));
    AppUninstallerView* screen = fixture.show();
    fixture.store->setUninstallerTab(UninstallerTab::orphaned);
    fixture.settle();
    screen->orphanedTab()->scanButton()->click();
    fixture.settle();
    AppOrphanedLeftoversView* tab = screen->orphanedTab();
    // An empty result after a scan is a state of its own, distinct from "never scanned" and from a
    // filter without a match. The dock is still filled in and reports 0 groups.
    EXPECT_EQ(tab->content(), AppOrphanedLeftoversView::Content::nothingFound);
    EXPECT_EQ(tab->emptyState()->title(), QStringLiteral("No orphaned leftovers found"));
    EXPECT_EQ(tab->dockSummaryText(), QStringLiteral("0 groups found · Select items to review before removing."));
    EXPECT_FALSE(tab->filterField()->isVisibleTo(tab));
}

// Selects corepack, whose record carries a reason for not being removable. The refusal has to show
// in the detail, with Uninstall disabled, so that no sheet can be asked for.
TEST(CLIToolDetailView, ALockedPackageIsRefusedBeforeAnyConfirmation)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    fixture.store->setUninstallerTab(UninstallerTab::commandLine);
    fixture.settle();
    CLIToolListPanelView* list = screen->cliListPanel();
    CLIToolDetailView* detail = screen->cliDetailPane();
    EXPECT_TRUE(detail->showsPlaceholder());
    EXPECT_TRUE(list->problems()->isVisibleTo(list));
    // The samples hold one warning, so the toggle uses the singular, and the list of problems
    // starts folded.
    EXPECT_EQ(list->problemsToggle()->text(), QStringLiteral("1 package manager had a problem"));
    EXPECT_FALSE(list->problemsExpanded());

    static_cast<CLIToolRowView*>(list->list()->rowWidget(1))->click(); // corepack
    fixture.settle();
    EXPECT_EQ(detail->nameText(), QStringLiteral("corepack"));
    // The banner puts a sentence around the record's reason, while the status line further down
    // repeats the reason alone.
    EXPECT_EQ(detail->lockBannerText(), QStringLiteral("Can't be uninstalled here: Ships with Node.js; remove it with Node."));
    EXPECT_FALSE(detail->linkedNote()->isHidden());
    // The fake search would return two folders for this package as well, so the hidden section is
    // due to the lock and not to a lack of leftovers.
    EXPECT_TRUE(detail->leftoversSection()->isHidden());
    EXPECT_EQ(detail->statusText(), QStringLiteral("Ships with Node.js; remove it with Node."));
    EXPECT_FALSE(detail->uninstallButton()->isEnabled());
}

// Follows ffmpeg from selection to the sheet with one of its two folders ticked. Unlike the safe
// leftovers of an application, these start unticked, so the first figure is that of the package
// alone.
TEST(CLIToolDetailView, TickedFoldersGoWithThePackage)
{
    ScreenFixture fixture(sampleEngines());
    AppUninstallerView* screen = fixture.show();
    fixture.store->setUninstallerTab(UninstallerTab::commandLine);
    fixture.settle();
    CLIToolDetailView* detail = screen->cliDetailPane();
    static_cast<CLIToolRowView*>(screen->cliListPanel()->list()->rowWidget(0))->click(); // ffmpeg
    fixture.settle();
    EXPECT_EQ(detail->leftoversTitleText(), QStringLiteral("Config & Cache Leftovers (2)"));
    EXPECT_EQ(detail->leftoversMessageText(), QStringLiteral("Unticked by default. Only folders you tick are removed."));
    ASSERT_EQ(detail->rows().size(), 2U);
    EXPECT_FALSE(detail->rows()[0]->isSelected());
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 52 MB"));
    EXPECT_EQ(detail->commandsText(), QStringLiteral("ffmpeg"));
    // Ticks the second folder, the 7 MB cache: 52 + 7 = 59 MB. The 20000 bytes of settings stay
    // out.
    detail->rows()[1]->activate();
    fixture.settle();
    EXPECT_EQ(detail->statusText(), QStringLiteral("Frees 59 MB"));
    detail->revealButton()->click();
    ASSERT_EQ(fixture.revealed.size(), 1U);
    // Reveal opens the folder the package is installed in, not one of its leftovers.
    EXPECT_EQ(fixture.revealed[0], fixture.engines->tools.records[0].installRoot);
    ASSERT_TRUE(detail->uninstallButton()->isEnabled());
    detail->uninstallButton()->click();
    ASSERT_EQ(fixture.sheets.size(), 1U);
    const auto* request = fixture.sheets[0].as<CleanupSheetMode::CLIToolUninstall>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->tool.name, QStringLiteral("ffmpeg"));
    // Only the ticked folder goes with the request; its size of 7 MB tells it from the other one.
    ASSERT_EQ(request->leftovers.size(), 1U);
    EXPECT_EQ(request->leftovers[0].allocatedBytes, 7 * MB);

    // The npm filter leaves corepack and typescript. ffmpeg belongs to another manager and is
    // hidden, yet the detail keeps it, unlike the installed tab, where a hidden application loses
    // its selection.
    screen->cliListPanel()->filterChip(2)->click(); // npm
    fixture.settle();
    EXPECT_EQ(screen->cliListPanel()->list()->count(), 2);
    EXPECT_EQ(detail->nameText(), QStringLiteral("ffmpeg")) << "a filter that hides the package keeps it selected";
}

// Another application whose program or own package goes in the run is named beside the package
// and in a caution; a package only the app uses that only starts its program is ticked and says
// why; the launcher left without its program says so on its row and in its detail, in either
// language.
TEST(AppUninstallDetailView, NamesTheAppsTheRunTakesAndTheCommandsThatOnlyStartItsProgram)
{
    InstalledAppRecord vim = app(QStringLiteral("Vim"), 4 * MB);
    vim.owner.name = QStringLiteral("vim");
    InstalledAppRecord gvim = app(QStringLiteral("GVim"), 1 * MB);
    gvim.owner.name = QStringLiteral("vim-gui-common");
    // Set directly in the record, so the launcher already counts as left without its program. The
    // second half of the loop reads this on the row and in the detail.
    gvim.missingPrograms = {QStringLiteral("gvim")};
    const ExclusivePackage ui{QStringLiteral("vim-ui"), 1 * MB, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/vim-ui.list"))};
    vim.exclusivePackages = {ui};
    UninstallerTest::Engines engines;
    engines.apps = {vim, gvim};
    AppLeftoverItem uiItem = AppLeftoverItem::exclusivePackage(ui, AppInstallOwner::Kind::debianPackage);
    // The item starts as a normal package only the application uses. The command, the safety and
    // the default tick are then set by hand, and the test checks that the view shows them: a
    // ticked row with the command as its reason.
    uiItem.commandsStartingProgram = {QStringLiteral("/usr/bin/vim-ui")};
    uiItem.safety = SafetyLevel::safe;
    uiItem.isSelectedByDefault = true;
    engines.leftovers.items = {uiItem};
    AppRemovalPlan plan;
    // The plan counts 3 MB for vim and 4 MB for vim-gtk3, together the 7 MB looked for in the
    // text. The false flag marks GVim as an application whose program is in the package, not one
    // that the package is.
    plan.removedBytes = 3 * MB;
    plan.packages = {{QUuid::createUuid(), QStringLiteral("vim-gtk3"), 4 * MB, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/vim-gtk3.list"),
                      std::nullopt, {{gvim.pathKey, gvim.displayName, false}}}};
    engines.inspection.removalPlan = plan;
    // Its files take 4 MB; dpkg records 3 MB, which the sums count.
    engines.inspection.ownFiles = {{QStringLiteral("vim"), std::nullopt, 4 * MB, true, false}};
    struct Case {
        AppLanguage language;
        QString package;
        QString going;
        QString reason;
        QString rowMeta;
        QString missing;
    };
    const Case cases[] = {
        {AppLanguage::english, QStringLiteral("vim-gtk3 (4 MB) · GVim goes with it"),
         QStringLiteral("GVim goes with it: the package manager removes vim-gtk3, which holds its program; its launcher stays and "
                        "starts nothing."),
         QStringLiteral("Debian package · Starts the app's program: vim-ui"), QStringLiteral("Program gone: gvim"),
         QStringLiteral("Its program gvim is no longer installed: the launcher starts nothing.")},
        {AppLanguage::vietnamese, QStringLiteral("vim-gtk3 (4 MB) · GVim bị gỡ theo"),
         QStringLiteral("GVim bị gỡ theo: trình quản lý gói gỡ vim-gtk3, gói chứa chương trình của nó; trình khởi chạy của nó vẫn "
                        "còn nhưng không chạy được gì."),
         QStringLiteral("Gói Debian · Khởi động chương trình của ứng dụng: vim-ui"), QStringLiteral("Mất chương trình: gvim"),
         QStringLiteral("Chương trình gvim của nó không còn được cài: trình khởi chạy không chạy được gì.")},
    };
    for (const Case& c : cases) {
        ScreenFixture fixture(engines, c.language);
        AppUninstallerView* screen = fixture.show();
        AppUninstallDetailView* detail = screen->detailPane();
        fixture.select(vim);
        const QString removed = detail->removedWithText();
        // Parts of the text are looked for, as the full wording around them is covered by the
        // tests above; the message prints the whole text when a part is missing.
        EXPECT_TRUE(removed.contains(c.package)) << removed.toStdString();
        EXPECT_TRUE(removed.contains(c.going)) << removed.toStdString();
        // Its own package at dpkg's figure, as "Together with the app" counts it (3 + 4 MB).
        EXPECT_TRUE(removed.contains(QStringLiteral("7 MB"))) << removed.toStdString();
        // Splitting the row at " | " leaves the size as the third field. It has to be the plan's 3
        // MB and not the 4 MB the files take.
        EXPECT_EQ(detail->bundleRowTexts().value(0).section(QStringLiteral(" | "), 2), QStringLiteral("3 MB"));
        AppLeftoverRowView* package = nullptr;
        for (AppLeftoverRowView* row : detail->components()->rows()) {
            if (row->item().isExclusivePackage())
                package = row;
        }
        ASSERT_NE(package, nullptr);
        EXPECT_TRUE(package->isSelected());
        EXPECT_EQ(package->pathText(), c.reason);

        // The same fixture goes on to the other application. The fake inspection still answers
        // with vim's plan, so just the text that comes from GVim's own record is checked.
        fixture.select(gvim);
        EXPECT_EQ(detail->untoldProgramText(), c.missing);
        // The loop looks for GVim in both rows and does not rely on its place in the order.
        // Without this flag the test would pass unnoticed if neither row were GVim's.
        bool found = false;
        for (int i = 0; i < 2; ++i) {
            const auto* row = static_cast<AppRowView*>(screen->installedPanel()->list()->rowWidget(i));
            if (row != nullptr && row->values().app.displayName == QStringLiteral("GVim")) {
                found = true;
                EXPECT_TRUE(AppRowView::metaLine(row->values(), c.language).startsWith(c.rowMeta))
                    << AppRowView::metaLine(row->values(), c.language).toStdString();
            }
        }
        EXPECT_TRUE(found);
    }
}
