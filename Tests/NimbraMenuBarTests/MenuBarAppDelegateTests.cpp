#include "NimbraMenuBar/MenuBarAppDelegate.h"

#include "NimbraStatusKit/MenuBarSync.h"
#include "TestSupport/PreferencesFile.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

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

// The desktop in memory: which programs and executables run, and what the helper asked of it.
struct FakeDesktop {
    PreferencesFile preferences;
    std::set<QString> runningIDs;
    std::set<QString> runningExecutables;
    std::optional<FileURL> mainApp = FileURL::fromPath(QStringLiteral("/opt/korvane/bin/Korvane"));
    bool answersReopen = true;
    int itemsCreated = 0;
    QStringList events;

    explicit FakeDesktop(const QByteArray& ini = {}) : preferences(ini) {}

    MenuBarAppDelegate::Platform platform()
    {
        MenuBarAppDelegate::Platform p;
        p.ownBundleID = QStringLiteral("com.korvane.app.menubar");
        p.claimInstance = [this](const QString& id) { return !runningIDs.contains(id); };
        p.isApplicationRunning = [this](const QString& id) { return runningIDs.contains(id); };
        p.sharedDefaults = [this](const QString& mainID) {
            events << "defaults:" + mainID;
            return preferences.open();
        };
        p.makeMonitor = [](std::shared_ptr<QSettings> defaults) {
            return std::make_unique<SystemMonitor>(
                defaults, SystemMonitor::Configuration::withInterval(std::chrono::hours(1), false, AppLanguage::english,
                                                                     [] { return HardwareSensors{}; }));
        };
        p.makeStatusBar = [this] { return std::make_unique<MemoryStatusBar>(&itemsCreated); };
        p.link = [](std::shared_ptr<QSettings>) { return StatusBarController::Link{}; };
        p.terminate = [this] { events << "terminate"; };
        p.locateMainApp = [this](const QString&) { return mainApp; };
        p.isExecutableRunning = [this](const FileURL& exe) { return runningExecutables.contains(exe.path()); };
        p.activate = [this](const QString& id) {
            events << "activate:" + id;
            return answersReopen;
        };
        p.startDetached = [this](const FileURL& exe) { events << "start:" + exe.path(); };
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
    EXPECT_EQ(desktop.events, QStringList({"terminate"}));
    EXPECT_FALSE(delegate.monitor());
    EXPECT_EQ(desktop.itemsCreated, 0);
}

TEST(MenuBarAppDelegateTests, SettingsWithoutAnItemEndTheHelperBeforeAnyItemIsMade)
{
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
    desktop.runningExecutables.insert("/opt/korvane/bin/Korvane");
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app"}));

    desktop.events.clear();
    desktop.answersReopen = false; // one started at login that does not answer
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app", "start:/opt/korvane/bin/Korvane"}));

    desktop.events.clear();
    desktop.runningExecutables.clear();
    desktop.mainApp = FileURL::fromPath(QStringLiteral("/Applications/Korvane.app"));
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"start:/Applications/Korvane.app/Contents/MacOS/Korvane"}));

    desktop.events.clear();
    desktop.mainApp.reset();
    delegate.openMainApp();
    EXPECT_TRUE(desktop.events.isEmpty()) << "nothing found and nothing running: nothing to do";
    desktop.runningIDs.insert("com.korvane.app");
    desktop.answersReopen = true;
    delegate.openMainApp();
    EXPECT_EQ(desktop.events, QStringList({"activate:com.korvane.app"}));
}

TEST(MenuBarAppDelegateTests, QuittingAllAsksARunningMainProgramElseEndsTheHelper)
{
    FakeDesktop desktop;
    MenuBarAppDelegate delegate(desktop.platform());
    delegate.quitAll();
    EXPECT_EQ(desktop.events, QStringList({"terminate"}));

    desktop.events.clear();
    desktop.runningIDs.insert("com.korvane.app"); // found by identifier though its path differs
    delegate.quitAll();
    EXPECT_EQ(desktop.events, QStringList({"post:" + MenuBarSync::quitMainAppNotification}));
}

} // namespace
