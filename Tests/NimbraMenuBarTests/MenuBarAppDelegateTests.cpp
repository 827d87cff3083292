/*
 * Runs the menu bar helper's delegate against a desktop kept in memory, so launch, opening the
 * main program, quitting and session end can be tested without a real bus or process. FakeDesktop
 * builds the platform hooks the delegate calls; they answer from its fields, and those with an
 * outside effect append a line to a shared event list. Tests set the fields, call the delegate and
 * compare the whole list, so an extra, missing or reordered call fails. The hooks point back into
 * the desktop, which therefore has to be declared before its delegate and outlive it.
 */
#include "NimbraMenuBar/MenuBarAppDelegate.h"

#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "TestSupport/PreferencesFile.h"
#include "TestSupport/QtPrinters.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <set>

namespace {

// Counts through a pointer to a counter owned elsewhere, so the number can still be read after the
// delegate has dropped the bar.
class MemoryStatusBar : public StatusBar {
public:
    explicit MemoryStatusBar(int* created) : created_(created) {}
    std::unique_ptr<StatusItem> createItem() override
    {
        ++*created_;
        return std::make_unique<StatusItem>();
    }

private:
    int* created_;
};

// The session in memory: which names its bus has, and what the helper asked of it.
struct FakeDesktop {
    PreferencesFile preferences;
    // One set serves both the claim and the running check, so inserting an ID makes that program
    // count as running and its name as taken.
    std::set<QString> runningIDs;
    std::optional<FileURL> mainApp = FileURL::fromPath(QStringLiteral("/opt/korvane/bin/Korvane"));
    // What the activate hook returns; false makes openMainApp go on to start the program although
    // its name is present.
    bool answersReopen = true;
    // Another helper, started at the same moment, takes the name first.
    bool claimedElsewhereMeanwhile = false;
    int itemsCreated = 0;
    QStringList events;
    // Empty until the delegate calls watchSessionEnd; a test invokes it to play the end of the
    // session.
    std::function<void()> endSession;

    explicit FakeDesktop(const QByteArray& ini = {}) : preferences(ini) {}

    MenuBarAppDelegate::Platform platform()
    {
        MenuBarAppDelegate::Platform p;
        p.ownBundleID = QStringLiteral("com.korvane.app.menubar");
        p.claimInstance = [this](const QString& id) {
            // The rival's insert comes first, so the insert below finds the name present and
            // returns false, although an earlier isApplicationRunning had answered no.
            if (claimedElsewhereMeanwhile)
                runningIDs.insert(id);
            return runningIDs.insert(id).second;
        };
        p.isApplicationRunning = [this](const QString& id) { return runningIDs.contains(id); };
        p.sharedDefaults = [this](const QString& mainID) {
            // Recorded so that a test can tell whether the helper gave up before or after it
            // opened the settings.
            events << "defaults:" + mainID;
            return preferences.open();
        };
        p.makeMonitor = [](std::shared_ptr<QSettings> defaults) {
            // An hour between samples is far longer than a test runs, and the sensor reader
            // returns an empty value instead of touching hardware.
            return std::make_unique<SystemMonitor>(
                defaults, SystemMonitor::Configuration::withInterval(std::chrono::hours(1), false, AppLanguage::english,
                                                                     [] { return HardwareSensors{}; }));
        };
        p.makeStatusBar = [this] { return std::make_unique<MemoryStatusBar>(&itemsCreated); };
        p.link = [](std::shared_ptr<QSettings>) { return StatusBarController::Link{}; };
        // Only records the request. The process goes on, so a test can inspect what the delegate
        // still holds afterwards.
        p.terminate = [this] { events << "terminate"; };
        p.locateMainApp = [this](const QString&) { return mainApp; };
        p.watchSessionEnd = [this](std::function<void()> onEnd) {
            endSession = std::move(onEnd);
            return std::make_unique<QObject>();
        };
        p.activate = [this](const QString& id, MenuBarAppDelegate::MainScreen screen) {
            events << "activate:" + id + (screen == MenuBarAppDelegate::MainScreen::overview ? " overview" : "");
            return answersReopen;
        };
        p.startDetached = [this](const FileURL& exe, const QStringList& arguments) {
            // Joining puts a space only between parts, so a start without arguments is recorded as
            // the bare path with no trailing space.
            events << (QStringList{"start:" + exe.path()} + arguments).join(' ');
        };
        p.post = [this](const QString& name) { events << "post:" + name; };
        return p;
    }
};

TEST(MenuBarAppDelegateTests, ASecondHelperEndsAtOnce)
{
    FakeDesktop desktop;
    desktop.runningIDs.insert("com.korvane.app.menubar");
    MenuBarAppDelegate delegate(desktop.platform());
    delegate.applicationDidFinishLaunching();
    // No "defaults:" entry: a name that is already taken ends the helper before it opens the
    // settings.
    EXPECT_EQ(desktop.events, QStringList({"terminate"}));
    EXPECT_FALSE(delegate.monitor());
    EXPECT_EQ(desktop.itemsCreated, 0);

    FakeDesktop race;
    race.claimedElsewhereMeanwhile = true;
    MenuBarAppDelegate loser(race.platform());
    loser.applicationDidFinishLaunching();
    // Here the first check passed and the settings were opened; only the later claim failed, hence
    // both entries in this order.
    EXPECT_EQ(race.events, QStringList({"defaults:com.korvane.app", "terminate"}));
    EXPECT_FALSE(loser.controller()) << "its items are taken away again";
    EXPECT_FALSE(loser.monitor());

    FakeDesktop alone;
    MenuBarAppDelegate first(alone.platform());
    first.applicationDidFinishLaunching();
    EXPECT_TRUE(first.controller());
    EXPECT_TRUE(alone.runningIDs.contains("com.korvane.app.menubar")) << "the name is taken once the helper is up";
}

TEST(MenuBarAppDelegateTests, SettingsWithoutAnItemEndTheHelperBeforeAnyItemIsMade)
{
    // Switched off and an empty item list are separate cases with the same end. An empty list is
    // not a missing key, which gives the three default metrics checked below.
    for (const char* ini : {"[General]\nnimbra.menuBar.enabled=false\n", "[General]\nnimbra.menuBar.items=\n"}) {
        FakeDesktop desktop{QByteArray(ini)};
        MenuBarAppDelegate delegate(desktop.platform());
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(desktop.events, QStringList({"defaults:com.korvane.app", "terminate"})) << ini;
        EXPECT_FALSE(delegate.monitor());
        EXPECT_EQ(desktop.itemsCreated, 0);
    }

    FakeDesktop defaults;
    MenuBarAppDelegate delegate(defaults.platform());
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.controller());
    EXPECT_EQ(delegate.controller()->shownMetrics(),
              (StatusMetricSet{StatusMetric::cpu, StatusMetric::memory, StatusMetric::disk}));
    delegate.applicationWillTerminate();
    EXPECT_FALSE(delegate.controller());
    EXPECT_FALSE(delegate.monitor());
}

TEST(MenuBarAppDelegateTests, OpeningTheMainProgramRaisesARunningOneOrStartsIt)
{
    FakeDesktop desktop;
    MenuBarAppDelegate delegate(desktop.platform());

    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"start:/opt/korvane/bin/Korvane"}));

    desktop.events.clear();
    desktop.runningIDs.insert("com.korvane.app");
    delegate.openMainApp();
    delegate.openMainApp(MenuBarAppDelegate::MainScreen::overview);
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app", "activate:com.korvane.app overview"}));

    desktop.events.clear();
    desktop.answersReopen = false; // one started at login that does not answer
    delegate.openMainApp(MenuBarAppDelegate::MainScreen::overview);
    // The unanswered activation is tried first, then the program is started, and the wish for the
    // overview travels as an argument so that it is not lost.
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app overview",
                                           "start:/opt/korvane/bin/Korvane " + MenuBarSync::showOverviewArgument}));

    desktop.events.clear();
    desktop.runningIDs.clear();
    // A path ending in .app is a bundle folder, so the executable inside it has to be started, not
    // the folder itself.
    desktop.mainApp = FileURL::fromPath(QStringLiteral("/Applications/Korvane.app"));
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"start:/Applications/Korvane.app/Contents/MacOS/Korvane"}));

    desktop.events.clear();
    desktop.mainApp.reset();
    delegate.openMainApp();
    EXPECT_TRUE(desktop.events.isEmpty()) << "nothing found and nothing running: nothing to do";
    desktop.runningIDs.insert("com.korvane.app");
    desktop.answersReopen = true;
    // Raising a running program needs no located path: mainApp is still empty here.
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app"}));
}

TEST(MenuBarAppDelegateTests, QuittingAllAsksTheMainProgramOfThisSessionElseEndsTheHelper)
{
    FakeDesktop desktop;
    MenuBarAppDelegate delegate(desktop.platform());
    delegate.quitAll();
    EXPECT_EQ(desktop.events, QStringList({"terminate"})) << "a main program of another session does not answer here";

    desktop.events.clear();
    desktop.runningIDs.insert("com.korvane.app");
    delegate.quitAll();
    // Only the notification is posted; with a main program running, quitAll does not itself
    // terminate the helper.
    EXPECT_EQ(desktop.events, QStringList({"post:" + MenuBarSync::quitMainAppNotification}));
}

TEST(MenuBarAppDelegateTests, TheHelperEndsWithItsSessionAndFreeUpOpensTheOverview)
{
    FakeDesktop desktop;
    desktop.runningIDs.insert("com.korvane.app");
    MenuBarAppDelegate delegate(desktop.platform());
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.controller());
    ASSERT_TRUE(desktop.endSession);

    delegate.controller()->openPopover(StatusMetric::disk);
    auto* popover = qobject_cast<MetricPopoverViewController*>(delegate.controller()->activePopover()->contentViewController());
    ASSERT_TRUE(popover && popover->freeUpButton());
    // Drops the entry that launching left for the settings, so the next comparison sees the click
    // alone.
    desktop.events.clear();
    popover->freeUpButton()->click();
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app overview"}));
    EXPECT_FALSE(delegate.controller()->hasOpenPopover());

    desktop.events.clear();
    desktop.endSession();
    // Because terminate merely records, the empty controller and monitor below show that the
    // delegate released them itself, not that the process ended.
    EXPECT_EQ(desktop.events, QStringList({"terminate"}));
    EXPECT_FALSE(delegate.controller()) << "items removed and sampling stopped before the program ends";
    EXPECT_FALSE(delegate.monitor());
}

} // namespace
