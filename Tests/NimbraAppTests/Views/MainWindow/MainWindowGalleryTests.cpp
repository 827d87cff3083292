// Renders the whole main window (sidebar, header, banners and screen) for every screen at the
// smallest window size and at a large one, in English and Vietnamese, to PNG pictures for a visual
// check; the cleanup sheet is drawn over its window. The pictures go to $KORVANE_GALLERY_DIR when
// it is set, else to a temporary folder that is removed afterwards.

#include "ScreenWindow.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Scanners/Caches/AppCacheCleaner.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/ThreadGate.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// Each test hands eachWindow a callback that puts one window into a state and a list of screens;
// eachWindow builds the windows and save turns every screen into one picture file. The pictures
// themselves are compared with nothing: a test here fails only when a window never comes to rest,
// a file cannot be written or one of the explicit checks in the later tests does not hold.
class MainWindowGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignTest::useInterfaceFont();
        folder_ = DesignTest::galleryFolder(scratch_.path());
    }

    // Every screen of one window state, at both sizes and in both languages.
    void eachWindow(const std::function<void(ScreenWindow&)>& prepare, const QString& name,
                    const std::vector<std::pair<std::optional<SidebarItem>, QString>>& screens,
                    std::optional<VolumeSpaceSnapshot> volume = VolumeSpaceSnapshot{500 * GB, 180 * GB, 0})
    {
        // Two languages times two sizes make four windows, each with its own store, so no state
        // carries over from one combination to the next. The callback therefore runs four times
        // and must not use up what it captures. Four screens give at least 16 pictures, plus one
        // "-end" picture for each screen that scrolls.
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
            for (const QSize size : {QSize(960, 620), QSize(1600, 1000)}) {
                ScreenWindow window(language, volume);
                window.view->resize(size);
                window.view->show();
                // The state is put in while the Overview is already on screen, so the Overview has
                // to take it up in place. The other screens are built by the later setSelection
                // and start out with it.
                prepare(window);
                for (const auto& [item, screen] : screens) {
                    window.view->setSelection(item);
                    save(*window.view, name + screen, language, size);
                    // A maximum above 0 means the content is taller than its viewport. The second
                    // picture is then taken at the very bottom; what lies between the two
                    // positions on a very long screen is not pictured.
                    if (QScrollBar* bar = screenScrollBar(*window.view); bar != nullptr && bar->maximum() > 0) {
                        bar->setValue(bar->maximum());
                        save(*window.view, name + screen + QStringLiteral("-end"), language, size);
                    }
                }
            }
        }
    }

    // The vertical scroll bar of the screen's outermost scrolling area (the sidebar's left out), so
    // that what lies below the fold is looked at too.
    static QScrollBar* screenScrollBar(MainWindowView& view)
    {
        // Walks up the parents to tell an outermost scroll area from one nested in another, whose
        // bar would move only a part of the screen.
        const auto insideAnother = [](const QWidget* area) {
            for (const QWidget* above = area->parentWidget(); above != nullptr; above = above->parentWidget())
                if (qobject_cast<const QScrollArea*>(above) != nullptr)
                    return true;
            return false;
        };
        // findChildren searches the whole tree below the window, so hidden areas and the sidebar's
        // own have to be filtered out. The first one left wins. Only QScrollArea is looked for: a
        // screen that scrolls just through some other kind of view gives null and gets no "-end"
        // picture.
        for (QScrollArea* area : view.findChildren<QScrollArea*>())
            if (area->isVisible() && !insideAnother(area) && !view.sidebar()->isAncestorOf(area))
                return area->verticalScrollBar();
        return nullptr;
    }

    // Returns nothing because the ASSERT macros leave the function with a plain return. They leave
    // only save: the calling test is marked as failed but carries on with its next screen, so
    // callers must not rely on a failed save to stop them.
    void save(MainWindowView& view, const QString& name, AppLanguage language, QSize size)
    {
        DesignTest::spin(50);
        // A picture taken in the middle of an animation would differ from run to run, so the
        // window has to be at rest before it is rendered.
        ASSERT_TRUE(DesignTest::settle(view)) << "appearing cards and growing bars never came to rest";
        QImage picture = DesignTest::render(view);
        // The sheet is a dialog with a surface of its own, so rendering the window leaves it out
        // and it is painted on top afterwards.
        if (QDialog* sheet = view.sheet()) {
            QPainter painter(&picture);
            // Goes through screen coordinates to find the sheet's corner inside the window: a
            // sheet at (300, 200) on the screen over a window at (100, 50) is drawn at (200, 150).
            const QPoint at = view.mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0)));
            painter.drawImage(at, DesignTest::render(*sheet));
        }
        // The first call fills %1 and %2 together, and the next two fill the lowest marker left,
        // so width comes before height: "fresh-overview" at the small size ends in "-960x620.png".
        // All tests may write to the same folder, so prefix and screen name together must be
        // unique or one picture overwrites another.
        const QString file = QStringLiteral("window-%1-%2-%3x%4.png")
                                 .arg(name, language.rawValue())
                                 .arg(size.width())
                                 .arg(size.height());
        ASSERT_TRUE(picture.save(QDir(folder_).filePath(file)));
    }

    // Deletes its folder when the fixture is destroyed, after the test body. It has to be a
    // member, because folder_ may point into it for as long as pictures are written.
    QTemporaryDir scratch_;
    QString folder_;
};

} // namespace

// Nothing is put into the store, so the screens show what a window looks like before it has any
// results.
TEST_F(MainWindowGallery, EveryScreenBeforeAScan)
{
    eachWindow([](ScreenWindow&) {}, QStringLiteral("fresh-"),
               {{SidebarItem::overview(), QStringLiteral("overview")},
                {SidebarItem::category(K::appCaches), QStringLiteral("caches")},
                {SidebarItem::category(K::appUninstaller), QStringLiteral("applications")},
                {SidebarItem::settings(), QStringLiteral("settings")}});
}

// The 9 GB free replaces the usual 180 GB of 500 GB, which puts the volume below the low-disk
// threshold, so that one picture holds both a running scan and a nearly full disk.
TEST_F(MainWindowGallery, ScanningAndLowDisk)
{
    eachWindow(
        [](ScreenWindow& window) {
            window.store->setIsScanning(true);
            // The time is worked out anew for each window, so every picture is taken with progress
            // dated 20 seconds back, however long the earlier windows took.
            window.store->setScanProgress(OverviewStoreFixture::sampleProgress(QDateTime::currentDateTimeUtc().addSecs(-20)));
            // Lets the store's changes reach the widgets before the first picture.
            finishTurn();
        },
        QStringLiteral("scanning-"), {{SidebarItem::overview(), QStringLiteral("overview")}},
        VolumeSpaceSnapshot{500 * GB, 9 * GB, 0});
}

TEST_F(MainWindowGallery, EveryScreenWithResults)
{
    eachWindow([](ScreenWindow& window) { window.showResults(OverviewStoreFixture::sampleResults()); },
               QStringLiteral("results-"),
               {{SidebarItem::overview(), QStringLiteral("overview")},
                {SidebarItem::category(K::projectArtifacts), QStringLiteral("projects")},
                {SidebarItem::category(K::appCaches), QStringLiteral("caches")},
                {SidebarItem::category(K::largeFiles), QStringLiteral("large")},
                {SidebarItem::category(K::oldInstallers), QStringLiteral("installers")},
                {SidebarItem::category(K::trash), QStringLiteral("trash")},
                {SidebarItem::settings(), QStringLiteral("settings")}});
}

// The category screens the test above leaves out: categories with a result of one or two items, with
// nothing found, and the cleaners and the uninstaller this build does not have yet.
TEST_F(MainWindowGallery, TheOtherCategoryScreensWithResults)
{
    // Shares the "results-" prefix with the test above, which works only as long as no screen name
    // appears in both lists.
    eachWindow([](ScreenWindow& window) { window.showResults(OverviewStoreFixture::sampleResults()); },
               QStringLiteral("results-"),
               {{SidebarItem::category(K::packageManagers), QStringLiteral("packages")},
                {SidebarItem::category(K::appLogs), QStringLiteral("logs")},
                {SidebarItem::category(K::duplicateFiles), QStringLiteral("duplicates")},
                {SidebarItem::category(K::temporaryFiles), QStringLiteral("temporary")},
                {SidebarItem::category(K::aiModels), QStringLiteral("models")},
                {SidebarItem::category(K::aiAgentData), QStringLiteral("agents")},
                {SidebarItem::category(K::xcodeAndSimulators), QStringLiteral("developer-tools")},
                {SidebarItem::category(K::docker), QStringLiteral("containers")},
                {SidebarItem::category(K::appUninstaller), QStringLiteral("applications")}});
}

TEST_F(MainWindowGallery, CleanupSheetOverTheWindow)
{
    eachWindow(
        [](ScreenWindow& window) {
            // The results come first, as there are no candidates to tick without them. The caution
            // items are then added to whatever is already selected, so the sheet has items of that
            // level to list.
            window.showResults(OverviewStoreFixture::sampleResults());
            for (const auto& summary : window.store->categories())
                for (const auto& candidate : summary.candidates)
                    if (candidate.safety == SafetyLevel::caution)
                        window.store->setSelected(candidate, true);
            // Opens the sheet before eachWindow selects the Overview. The Overview is already the
            // current screen, so that selection leaves the sheet open, and save finds it through
            // the window.
            window.view->reviewAll();
        },
        QStringLiteral("sheet-"), {{SidebarItem::overview(), QStringLiteral("confirm")}});
}

TEST_F(MainWindowGallery, ScanThatFoundNothing)
{
    // Every cleaner reports its category, each with nothing in it.
    std::vector<CleanupCategorySummary> nothing;
    // A summary without candidates is not the same as no summary: the "fresh-" pictures show
    // categories that never reported, these show categories that reported and came up empty.
    for (const K kind : {K::appCaches, K::appLogs, K::temporaryFiles, K::oldInstallers, K::largeFiles, K::duplicateFiles, K::trash})
        nothing.push_back(makeSummary(kind, {}));
    eachWindow([&nothing](ScreenWindow& window) { window.showResults(nothing); }, QStringLiteral("empty-"),
               {{SidebarItem::overview(), QStringLiteral("overview")}, {SidebarItem::category(K::largeFiles), QStringLiteral("large")}});
}

// Once the uninstaller has listed the applications, the sidebar counts them and the quick-access
// card sums them up.
TEST_F(MainWindowGallery, OverviewWithInstalledApplications)
{
    eachWindow(
        [](ScreenWindow& window) {
            UninstallerState state;
            // 57 applications of 310,000,000 bytes each come to 17,670,000,000 bytes, which is
            // 17.67 GB for the card to sum up.
            for (int i = 0; i < 57; ++i)
                state.installedApps.push_back(makeApp(QStringLiteral("App %1").arg(i), 310 * 1000 * 1000));
            window.store->setUninstaller(state);
            finishTurn();
        },
        QStringLiteral("apps-"), {{SidebarItem::overview(), QStringLiteral("overview")}});
}

namespace {

// A home with items trashed by the file manager's rules and package caches where the tools keep
// them, scanned by the real engines: what a user of this home sees on the Trash and package screens.
std::vector<CleanupCategorySummary> trashAndPackageCaches(FixtureHome& home)
{
    // Thirteen files of 900 KiB, that is 921,600 bytes each. Three of them are moved to the trash
    // below, the log files together with their folders; the other ten lie in package caches.
    for (const char* file : {".config/example-editor/logs/main.log", ".cache/example-tool/logs/run.log",
                             ".cache/yarn/v6/npm-left-pad-1.3.0/index.js", "Documents/Quarterly report 2024.pdf",
                             ".cache/yarn/v6/npm-react-18.2.0/index.js", ".cache/pip/http-v2/a/b/c", ".cache/pip/wheels/w/x.whl",
                             ".npm/_cacache/index-v5/a/b", ".cargo/registry/index/github.com/config.json",
                             ".cargo/registry/cache/github.com/serde.crate", ".local/share/pnpm/store/v3/files/x",
                             ".cache/Homebrew/downloads/wget.bottle.tar.gz", ".gradle/caches/modules-2/files-2.1/x.jar"})
        home.file(QString::fromLatin1(file), 900 * 1024);
    // The clock takes 2 off the number before using it, so its first three calls answer 7, 5 and 3
    // days ago. The number sits behind a shared pointer so that copies of the clock count on
    // together.
    auto daysAgo = std::make_shared<int>(9);
    FreedesktopTrash::Locations locations{home.url(".local/share/Trash"), [](const FileURL&) { return std::nullopt; },
                                          {}, ::getuid(), [daysAgo] { return QDateTime::currentDateTime().addDays(-(*daysAgo -= 2)); }};
    const FreedesktopTrash trash(locations);
    // Two folders and one file make exactly three trashed items, which the test using this home
    // asserts. Changing this list means changing that count.
    for (const char* item : {".config/example-editor/logs", ".cache/example-tool/logs", "Documents/Quarterly report 2024.pdf"})
        trash(home.url(QString::fromLatin1(item)));

    // Both lookups answer with no path, so the scan has only the planted home to go by.
    const auto none = [] { return std::optional<FileURL>(); };
    PackageManagerCacheCleaner packages(home.url(), {}, none, none, {}, [] { return QSet<QString>(); });
    CleanupCategorySummary packageSummary = packages.scan();
    // The warning is made up: no such folder is planted. It goes in front of anything the scan
    // itself reported, so the package screen has an unreadable folder to name.
    packageSummary.warnings.prepend(QStringLiteral("Cannot read %1: Permission denied").arg(home.url(".gradle/caches/locked").path()));
    return {packageSummary, AppCacheCleaner(home.url(), {}).scanTrash()};
}

// Swaps freshly made summaries into a set of sample ones. With caches and trash in the base and a
// new trash summary, the result is the old caches and the new trash; a kind the base lacks is
// simply added.
std::vector<CleanupCategorySummary> withSummaries(std::vector<CleanupCategorySummary> base, std::vector<CleanupCategorySummary> replacing)
{
    for (auto& summary : replacing) {
        // The old summary of the kind goes before the new one is added, so each replaced kind
        // appears once. The kind is read here, ahead of the move on the next line.
        std::erase_if(base, [&](const auto& s) { return s.kind == summary.kind; });
        base.push_back(std::move(summary));
    }
    // The replacements were appended at the end; sorting puts the categories back into their
    // display order.
    std::sort(base.begin(), base.end(), [](const auto& a, const auto& b) { return sortIndex(a.kind) < sortIndex(b.kind); });
    return base;
}

} // namespace

// The Trash names its items as they were before they were trashed; the package caches name their
// entries and keep notes apart from folders that could not be read; after a clean, what went is
// gone from the category and the overview. Smallest window, both languages.
TEST_F(MainWindowGallery, TrashPackageCachesAndACategoryAfterAClean)
{
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        const QSize size(MainWindowView::minimumWidth, MainWindowView::minimumHeight);
        {
            // Beside the test program: the safety rules offer nothing from the system's temporary folder.
            FixtureHome planted(FixtureHome::Placement::besideExecutable);
            // The planted home is declared before the window, so it is destroyed after it and its
            // files exist for as long as the window may look at them.
            const auto found = trashAndPackageCaches(planted);
            // The store's home has to be the planted one, since the summaries put in below carry
            // paths inside it.
            ScreenWindow window(language, VolumeSpaceSnapshot{500 * ScreenWindow::GB, 180 * ScreenWindow::GB, 0},
                                [&planted](CleanerServices& services) { services.home = planted.url(); });
            window.view->resize(size);
            window.view->show();
            window.showResults(withSummaries(OverviewStoreFixture::sampleResults(), found));
            window.view->setSelection(SidebarItem::category(K::trash));
            auto* trash = qobject_cast<CategoryDetailView*>(window.view->currentScreen());
            ASSERT_NE(trash, nullptr);
            const auto trashed = window.store->visibleCandidates(K::trash);
            ASSERT_EQ(trashed.size(), 3u);
            save(*window.view, QStringLiteral("truth-trash"), language, size);
            trash->toggleExpanded(trashed.front().id);
            save(*window.view, QStringLiteral("truth-trash-expanded"), language, size);
            window.view->setSelection(SidebarItem::category(K::packageManagers));
            // Opens the notes before the scrolling below, because they take room from the list and
            // change how far it can scroll.
            for (auto* disclosure : window.view->currentScreen()->findChildren<WarningsDisclosure*>())
                disclosure->setExpanded(true);
            // Lets the layout settle, so that the maximum read next belongs to the list's new
            // height.
            DesignTest::spin(100);
            for (auto* list : window.view->currentScreen()->findChildren<CandidateListView*>())
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            save(*window.view, QStringLiteral("truth-packages"), language, size);
        }
        // Stands in for the real cleaner with three endings: one item was removed by hand and is
        // skipped, one is in use and is skipped, the rest succeed. Only the path ending in
        // "Chromium cache" is reported as still there, so the item removed by hand leaves the list
        // as well, although its outcome is "skipped".
        const auto adjust = [](CleanerServices& services) {
            services.cleanItem = [](const CleanupCandidate& c, const CleanupOptions&) {
                const bool byHand = c.displayName == QLatin1String("Spotify data");
                const bool inUse = c.displayName == QLatin1String("Chromium cache");
                return CleanerServices::Outcomes{CleanupItemOutcome::make(
                    c.id, c.displayName, c.url, c.allocatedBytes, byHand || inUse ? OutcomeStatus::skipped : OutcomeStatus::succeeded,
                    byHand ? std::optional(QStringLiteral("Already removed.")) : inUse ? std::optional(QStringLiteral("in use")) : std::nullopt)};
            };
            services.isGone = [](const FileURL& url) { return !url.path().endsWith(QLatin1String("Chromium cache")); };
        };
        ScreenWindow window(language, VolumeSpaceSnapshot{500 * ScreenWindow::GB, 180 * ScreenWindow::GB, 0}, adjust);
        window.view->resize(size);
        window.view->show();
        window.showResults(OverviewStoreFixture::sampleResults());
        window.view->setSelection(SidebarItem::category(K::appCaches));
        window.store->executeCleanup(K::appCaches);
        // The cleanup finishes while the event loop runs; pictures taken earlier would show it
        // under way.
        ASSERT_TRUE(waitUntil([&] { return !window.store->isCleaning(); }));
        window.view->setSelection(SidebarItem::overview());
        save(*window.view, QStringLiteral("truth-overview-after-clean"), language, size);
        window.view->setSelection(SidebarItem::category(K::appCaches));
        save(*window.view, QStringLiteral("truth-caches-after-clean"), language, size);
        EXPECT_EQ(window.store->visibleCandidates(K::appCaches).size(), 1u) << "the item in use stays, the rest went";
    }
}

namespace {

// Caches as the real cleaner finds them when the user cannot read one folder inside one of them,
// and two of them share a file with two names; none when privileges cannot be dropped here.
std::optional<CleanupCategorySummary> cachesWithALockedFolderAndASharedFile(FixtureHome& home)
{
    // The browser cache has 3.3 MB that can be read and 3 MB behind the locked folder. The two
    // tool caches share one file of 1 MB, so together they take 1.5 MB on disk, not the 2.5 MB
    // their single sizes add up to.
    home.file(".cache/example-browser/Default/Cache/data_1", 3 * 1000 * 1000);
    home.file(".cache/example-browser/Default/Code Cache/js/index", 300 * 1000);
    home.file(".cache/example-browser/locked/blob", 3 * 1000 * 1000);
    home.file(".cache/thumbnails/large/a.png", 2 * 1000 * 1000);
    home.file(".cache/alpha-tool/shared.pack", 1000 * 1000);
    home.hardLink(".cache/beta-tool/shared.pack", ".cache/alpha-tool/shared.pack");
    home.file(".cache/beta-tool/own", 500 * 1000);
    // Mode 0 comes last, since a file could no longer be put into the folder by an ordinary user
    // afterwards.
    home.setMode(".cache/example-browser/locked", 0);
    std::optional<CleanupCategorySummary> caches;
    {
        // Root reads folders whatever their mode, so the scan must run without those rights to
        // meet a locked folder at all. When they cannot be dropped no scan is made and the caller
        // gets nothing.
        const UnprivilegedScope unprivileged(home);
        if (unprivileged.active())
            caches = AppCacheCleaner(home.url(), {}).scan({}).appCaches;
    }
    // Done on both paths and after the scope has ended: a folder left at mode 0 could not be
    // emptied by an ordinary user when the home is removed.
    home.setMode(".cache/example-browser/locked", 0755);
    return caches;
}

} // namespace

// A cache folder holding a folder the user cannot read says its size is unknown and names the
// folder; a file two caches share counts once in the totals; a cache folder a clean took leaves the
// orphaned leftovers too; a rescan's progress card starts from nothing. Both languages.
TEST_F(MainWindowGallery, SizesOrphansAndARescanTellTheTruth)
{
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        const QSize size(1280, 800);
        FixtureHome planted(FixtureHome::Placement::besideExecutable);
        const auto caches = cachesWithALockedFolderAndASharedFile(planted);
        if (!caches)
            GTEST_SKIP() << "cannot drop root privileges here";
        // Links the two fakes below: cleaning an item records its path, and only recorded paths
        // count as gone. Items that were never cleaned therefore stay, unlike in the test above.
        const auto gone = std::make_shared<QSet<QString>>();
        // Holds the rescan inside its only step until the test opens it, so the picture of the
        // scan's start does not depend on timing.
        const auto gate = std::make_shared<ThreadGate>();
        ScreenWindow window(language, VolumeSpaceSnapshot{500 * ScreenWindow::GB, 180 * ScreenWindow::GB, 0},
                            [&](CleanerServices& services) {
                                services.home = planted.url();
                                services.cleanItem = [gone](const CleanupCandidate& c, const CleanupOptions&) {
                                    gone->insert(c.url.path());
                                    return CleanerServices::Outcomes{CleanupItemOutcome::make(
                                        c.id, c.displayName, c.url, c.allocatedBytes, OutcomeStatus::succeeded)};
                                };
                                services.isGone = [gone](const FileURL& url) { return gone->contains(url.path()); };
                                services.scanSteps = {fakeStep("caches", [gate](const ScanProgressHandler&, std::stop_token) {
                                    gate->wait();
                                    return ScanStepOutput{};
                                })};
                            });
        window.view->resize(size);
        window.view->show();
        window.showResults(withSummaries(OverviewStoreFixture::sampleResults(), {*caches}));
        ScanProgress finished = window.store->scanProgress();
        // Leaves a found amount behind as a finished scan would, so that the rescan further down
        // has an old figure to clear.
        finished.liveFoundBytes = window.store->totalReclaimableBytes();
        window.store->setScanProgress(finished);
        save(*window.view, QStringLiteral("truth2-overview"), language, size);

        window.view->setSelection(SidebarItem::category(K::appCaches));
        auto* screen = qobject_cast<CategoryDetailView*>(window.view->currentScreen());
        ASSERT_NE(screen, nullptr);
        for (const auto& candidate : window.store->visibleCandidates(K::appCaches))
            if (candidate.warningNote)
                screen->toggleExpanded(candidate.id);
        for (auto* disclosure : screen->findChildren<WarningsDisclosure*>())
            disclosure->setExpanded(true);
        save(*window.view, QStringLiteral("truth2-caches"), language, size);

        // The browser cache is also an orphaned leftover; App Caches cleans it.
        std::optional<CleanupCandidate> browser;
        // Keeps a copy, because the cleanup below takes the item out of the store while its id,
        // size and path are still needed.
        for (const auto& candidate : window.store->visibleCandidates(K::appCaches))
            if (candidate.displayName == QLatin1String("example-browser"))
                browser = candidate;
        ASSERT_TRUE(browser);
        AppLeftoverItem leftover = makeLeftover(QStringLiteral("example-browser"), browser->allocatedBytes);
        // The shared path is what makes the leftover and the cache the same folder; their names
        // and ids are not relied on.
        leftover.url = browser->url;
        UninstallerState state = window.store->uninstaller();
        state.installedApps = {makeApp(QStringLiteral("Installed"), 1)};
        state.orphanedGroups = {{QStringLiteral("example-browser"), QStringLiteral("Example Browser"),
                                 {leftover, makeLeftover(QStringLiteral("example-browser-config"), 40 * 1000)}},
                                {QStringLiteral("org.other.app"), QStringLiteral("Other App"),
                                 {makeLeftover(QStringLiteral("other-app"), 120 * 1000)}}};
        state.hasScannedOrphaned = true;
        state.activeTab = UninstallerTab::orphaned;
        window.store->setUninstaller(state);
        // Narrows the selection to the browser cache, so the cleanup leaves the other caches
        // alone.
        window.store->setSelectedCandidateIDs({browser->id});
        window.store->executeCleanup(K::appCaches);
        ASSERT_TRUE(waitUntil([&] { return !window.store->isCleaning(); }));
        window.view->setSelection(SidebarItem::category(K::appUninstaller));
        save(*window.view, QStringLiteral("truth2-orphaned-after-clean"), language, size);
        // The first group held two leftovers and one of them had the cleaned path, so 2 - 1 = 1
        // remains.
        EXPECT_EQ(window.store->uninstaller().orphanedGroups.front().items.size(), 1u);

        window.view->setSelection(SidebarItem::overview());
        window.store->startScan();
        save(*window.view, QStringLiteral("truth2-rescan-start"), language, size);
        // An EXPECT rather than an ASSERT, since returning here would skip opening the gate and
        // leave the scan step waiting on it.
        EXPECT_EQ(window.store->scanProgress().completedSteps, 0);
        gate->open();
        // The scan has to end before the window, the gate and the planted home go away at the end
        // of this round.
        ASSERT_TRUE(waitUntil([&] { return !window.store->isScanning(); }));
    }
}
