#include "NimbraApp/Platform/DesktopHostBridge.h"

#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using DesktopEnvironment = DesktopHostBridge::Environment;

RunningApplication runningApp(pid_t pid, const char* bundle, std::optional<QString> id = std::nullopt)
{
    RunningApplication a;
    a.pid = pid;
    a.bundleID = std::move(id);
    if (bundle) {
        a.bundleURL = FileURL::fromPath(bundle);
        a.executableURL = a.bundleURL->appending("Contents/MacOS/main");
    }
    return a;
}

// A desktop whose processes change as time passes: `script` runs before each 0.1 s wait ends.
struct FakeBridgeDesktop {
    std::vector<RunningApplication> apps;
    std::vector<pid_t> processesInside;
    std::vector<pid_t> asked;
    std::map<pid_t, int> signalledAtSleep;
    int sleeps = 0;
    std::function<void(FakeBridgeDesktop&)> script;
    std::vector<FileURL> revealed;
    std::vector<QUrl> opened;

    DesktopEnvironment environment()
    {
        DesktopEnvironment env = DesktopEnvironment::live();
        env.runningApplications = [this] { return apps; };
        env.sanitizeDisplayName = [](const QString& name) { return QString(name).remove(u'!'); };
        env.mergedWithProcesses = [](const RunningAppsSnapshot& s) {
            RunningAppsSnapshot merged = s;
            merged.executablePaths.insert("/usr/bin/bash");
            return merged;
        };
        env.runningPIDsInside = [this](const FileURL&) { return processesInside; };
        env.requestQuit = [this](pid_t pid) {
            asked.push_back(pid);
            return true;
        };
        env.sendTerminationSignal = [this](pid_t pid) { signalledAtSleep.emplace(pid, sleeps); };
        env.sleep = [this](std::chrono::milliseconds) {
            ++sleeps;
            if (script)
                script(*this);
        };
        env.entryProgram = [](const FileURL& entry) -> std::optional<QString> {
            if (entry.lastComponent() == QLatin1String("scribe.desktop"))
                return QStringLiteral("scribe");
            if (entry.lastComponent() == QLatin1String("scribe-notes.desktop"))
                return QStringLiteral("scribe-notes");
            return std::nullopt;
        };
        env.ownBundleURL = FileURL::fromPath("/opt/korvane/bin");
        env.ownPID = 4242;
        env.revealItem = [this](const FileURL& url) { revealed.push_back(url); };
        env.openExternalURL = [this](const QUrl& url) { opened.push_back(url); };
        return env;
    }

    bool quit(const QString& id, const char* bundle, const std::vector<FileURL>& otherEntries = {})
    {
        return DesktopHostBridge::quitApp(id, FileURL::fromPath(bundle), environment(), otherEntries);
    }
};

TEST(DesktopHostBridgeQuitTests, ApplicationThatQuitsAtOnceNeedsOnePass)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_TRUE(desktop.quit("", "/Apps/Editor.app"));
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{100});
    EXPECT_EQ(desktop.sleeps, 1);
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
}

TEST(DesktopHostBridgeQuitTests, ProcessLeftInsideTheBundleIsSignalledOnceAfterElevenPasses)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.processesInside = {300};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_FALSE(desktop.quit("", "/Apps/Editor.app"));
    EXPECT_EQ(desktop.signalledAtSleep, (std::map<pid_t, int>{{300, 12}}));
    EXPECT_EQ(desktop.sleeps, 35);

    FakeBridgeDesktop obeying;
    obeying.apps = {runningApp(100, "/Apps/Editor.app")};
    obeying.processesInside = {300};
    obeying.script = [](FakeBridgeDesktop& d) {
        d.apps.clear();
        if (d.signalledAtSleep.count(300))
            d.processesInside.clear();
    };
    EXPECT_TRUE(obeying.quit("", "/Apps/Editor.app"));
    EXPECT_EQ(obeying.sleeps, 13);
}

TEST(DesktopHostBridgeQuitTests, WithoutAnyApplicationLeftoversAreSignalledFromTheFirstPass)
{
    FakeBridgeDesktop desktop;
    desktop.processesInside = {300, 301};
    desktop.script = [](FakeBridgeDesktop& d) { d.processesInside = {301}; };
    EXPECT_FALSE(desktop.quit("", "/Apps/Editor.app"));
    EXPECT_TRUE(desktop.asked.empty());
    EXPECT_EQ(desktop.signalledAtSleep, (std::map<pid_t, int>{{300, 0}, {301, 0}}));

    FakeBridgeDesktop idle;
    EXPECT_TRUE(idle.quit("com.example.editor", "/Apps/Editor.app"));
    EXPECT_EQ(idle.sleeps, 0);
    EXPECT_TRUE(idle.asked.empty());
}

// A desktop application is known by the program its entry starts.
TEST(DesktopHostBridgeQuitTests, AnApplicationOfADesktopEntryIsAskedThroughTheProgramItStarts)
{
    FakeBridgeDesktop desktop;
    RunningApplication scribe;
    scribe.pid = 120;
    scribe.executableURL = FileURL::fromPath("/usr/lib/scribe/scribe");
    RunningApplication other = scribe;
    other.pid = 121;
    other.executableURL = FileURL::fromPath("/usr/bin/scribe-helper");
    desktop.apps = {scribe, other};
    desktop.script = [](FakeBridgeDesktop& d) { std::erase_if(d.apps, [](const RunningApplication& a) { return a.pid == 120; }); };
    EXPECT_TRUE(desktop.quit("scribe", "/usr/share/applications/scribe.desktop"));
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{120});
}

// One package's launchers are one application: quitting it asks what each of them started.
TEST(DesktopHostBridgeQuitTests, TheProgramsOfTheApplicationsOtherLaunchersAreAskedToo)
{
    FakeBridgeDesktop desktop;
    RunningApplication notes;
    notes.pid = 130;
    notes.executableURL = FileURL::fromPath("/usr/bin/scribe-notes");
    RunningApplication scribe = notes;
    scribe.pid = 131;
    scribe.executableURL = FileURL::fromPath("/usr/lib/scribe/scribe");
    desktop.apps = {notes, scribe};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_TRUE(desktop.quit("scribe", "/usr/share/applications/scribe.desktop",
                             {FileURL::fromPath("/usr/share/applications/scribe-notes.desktop"),
                              FileURL::fromPath("/usr/share/applications/unreadable.desktop")}));
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{130, 131}));

    FakeBridgeDesktop mainOnly;
    mainOnly.apps = {notes};
    EXPECT_TRUE(mainOnly.quit("scribe", "/usr/share/applications/scribe.desktop"));
    EXPECT_TRUE(mainOnly.asked.empty());
}

TEST(DesktopHostBridgeQuitTests, ApplicationThatNeverQuitsIsAskedOnceAndLateInstancesToo)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.script = [](FakeBridgeDesktop& d) {
        if (d.sleeps == 5)
            d.apps.push_back(runningApp(101, "/Apps/Editor.app/Contents/Helpers/Worker.app"));
    };
    EXPECT_FALSE(desktop.quit("", "/Apps/Editor.app"));
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{100, 101}));
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
    EXPECT_EQ(desktop.sleeps, 35);
}

TEST(DesktopHostBridgeQuitTests, MatchesByPathKeyOrByIdentifierIgnoringCase)
{
    struct Case {
        const char* name;
        RunningApplication running;
        QString requestedID;
        bool expectAsked;
    };
    const Case cases[] = {
        {"same path", runningApp(100, "/Apps/Editor.app"), "", true},
        {"letter case differs", runningApp(100, "/APPS/editor.APP"), "", true},
        {"composition differs", runningApp(100, "/Apps/Cafe\u0301.app"), "", true},
        {"identifier ignoring case", runningApp(100, "/Elsewhere/Other.app", "com.Example.EDITOR"), "com.example.editor", true},
        {"empty identifier matches by path only", runningApp(100, "/Elsewhere/Other.app", "com.example.editor"), "", false},
        {"sibling with a longer name", runningApp(100, "/Apps/Editor.app2"), "", false},
        {"terminated", [] { auto a = runningApp(100, "/Apps/Editor.app"); a.isTerminated = true; return a; }(), "", false},
        {"this program", [] { auto a = runningApp(4242, "/Apps/Editor.app"); return a; }(), "", false},
    };
    for (const Case& c : cases) {
        FakeBridgeDesktop desktop;
        desktop.apps = {c.running};
        desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
        const bool composedTarget = QString(c.name) == "composition differs";
        desktop.quit(c.requestedID, composedTarget ? "/Apps/Caf\u00e9.app" : "/Apps/Editor.app");
        EXPECT_EQ(!desktop.asked.empty(), c.expectAsked) << c.name;
    }
}

TEST(DesktopHostBridgeQuitTests, RefusesThisProgramAndWhatHoldsIt)
{
    for (const char* bundle : {"/opt/korvane/bin", "/OPT/korvane/bin/", "/opt", "/", "relative/Editor.app", ""}) {
        FakeBridgeDesktop desktop;
        desktop.apps = {runningApp(100, "/opt/korvane/bin"), runningApp(101, "/opt/other.app")};
        desktop.processesInside = {300};
        EXPECT_FALSE(desktop.quit("", bundle)) << bundle;
        EXPECT_TRUE(desktop.asked.empty()) << bundle;
        EXPECT_TRUE(desktop.signalledAtSleep.empty()) << bundle;
        EXPECT_EQ(desktop.sleeps, 0) << bundle;
    }
}

TEST(DesktopHostBridgeTests, SnapshotSkipsExitedProcessesAndAddsAllExecutables)
{
    FakeBridgeDesktop desktop;
    RunningApplication editor = runningApp(100, "/Apps/Editor.app", "com.example.editor");
    editor.localizedName = "Editor!";
    RunningApplication gone = runningApp(101, "/Apps/Gone.app");
    gone.isTerminated = true;
    RunningApplication unnamed = runningApp(102, nullptr);
    desktop.apps = {editor, gone, unnamed};

    const RunningAppsSnapshot snapshot = DesktopHostBridge::captureRunningApps(desktop.environment());
    ASSERT_EQ(snapshot.apps.size(), 2u);
    EXPECT_EQ(snapshot.apps[0].sanitizedName, "Editor");
    EXPECT_EQ(snapshot.apps[0].bundleID, QString("com.example.editor"));
    EXPECT_EQ(snapshot.apps[0].bundleURL, FileURL::fromPath("/Apps/Editor.app"));
    EXPECT_EQ(snapshot.apps[1].sanitizedName, "");
    EXPECT_EQ(snapshot.executablePaths, QSet<QString>{"/usr/bin/bash"});
}

TEST(DesktopHostBridgeTests, DockerQuitAsksOnlyTheContainerApplication)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app", "com.example.editor")};
    EXPECT_FALSE(DesktopHostBridge::quitDockerApp(desktop.environment()));
    desktop.apps.push_back(runningApp(101, "/Apps/Docker.app", "com.docker.docker"));
    EXPECT_TRUE(DesktopHostBridge::quitDockerApp(desktop.environment()));
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{101});
    EXPECT_EQ(desktop.sleeps, 0);
}

TEST(DesktopHostBridgeTests, OpensOnlyHttpsURLsWithAHost)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/help", true},
        {"HTTPS://Example.com", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"example.com", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [text, expected] : cases) {
        FakeBridgeDesktop desktop;
        DesktopHostBridge::actions(desktop.environment()).openURL(QUrl(text));
        EXPECT_EQ(desktop.opened.size(), expected ? 1u : 0u) << text;
    }
}

TEST(DesktopHostBridgeTests, RevealsExistingItemsAndDanglingLinksOnly)
{
    FixtureHome home;
    const FileURL file = home.file("report.txt", 3);
    const FileURL dangling = home.symlink("link", "/nonexistent/target");
    FakeBridgeDesktop desktop;
    const HostActions actions = DesktopHostBridge::actions(desktop.environment());
    actions.revealInFinder(file);
    actions.revealInFinder(dangling);
    actions.revealInFinder(home.url("deleted.txt"));
    EXPECT_EQ(desktop.revealed, (std::vector<FileURL>{file, dangling}));
}

TEST(DesktopHostBridgeTests, GuiWorkFromAWorkerRunsOnTheGuiThread)
{
    FakeBridgeDesktop desktop;
    QThread* openedOn = nullptr;
    DesktopEnvironment env = desktop.environment();
    env.openExternalURL = [&openedOn](const QUrl&) { openedOn = QThread::currentThread(); };
    const HostActions actions = DesktopHostBridge::actions(env);
    std::thread worker([&actions] { actions.openURL(QUrl("https://example.com")); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return openedOn != nullptr; }));
    EXPECT_EQ(openedOn, QCoreApplication::instance()->thread());
}

// A real process inside a bundle-shaped folder, quit through the live desktop.
TEST(DesktopHostBridgeLiveTests, QuitsARealProcessRunningFromABundle)
{
    FixtureHome home;
    const FileURL executable = home.url("Sleeper.app/Contents/MacOS/sleeper");
    home.folder("Sleeper.app/Contents/MacOS");
    if (!QFile::copy("/bin/sleep", executable.path()))
        GTEST_SKIP() << "cannot copy /bin/sleep";
    QFile::setPermissions(executable.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QProcess sleeper;
    sleeper.start(executable.path(), {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return RunningApplicationList::isExecutableRunning(executable); }));

    const HostActions actions = DesktopHostBridge::actions();
    const RunningAppsSnapshot snapshot = actions.captureRunningApps();
    const bool listed = std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [&](const RunningAppProcessInfo& info) {
        return info.bundleURL == home.url("Sleeper.app") && info.sanitizedName == "Sleeper";
    });
    EXPECT_TRUE(listed);
    EXPECT_TRUE(snapshot.executablePaths.contains(executable.path()));

    EXPECT_TRUE(actions.quitApp("", home.url("Sleeper.app"), {}));
    EXPECT_TRUE(sleeper.waitForFinished(3000));
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
}

} // namespace
