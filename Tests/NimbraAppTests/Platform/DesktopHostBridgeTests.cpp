#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Platform/X11SessionWindows.h"

#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestPatience.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using DesktopEnvironment = DesktopHostBridge::Environment;

// An X11 session that shows no window.
class NoWindows : public SessionWindows {
public:
    std::optional<std::vector<Window>> windows() override { return std::vector<Window>{}; }
    bool askToClose(const Window&) override { return false; }
};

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
// Every running application shows one window (its id ten times its process number) unless it is
// windowless; processes inside the bundle show none.
struct FakeBridgeDesktop {
    std::vector<RunningApplication> apps;
    std::vector<pid_t> processesInside;
    std::set<pid_t> windowless;
    std::vector<SessionWindows::Window> moreWindows; // a question a process opens, another program's
    bool x11 = true;
    std::vector<pid_t> asked;
    std::vector<std::uint32_t> closeRequests;
    std::map<pid_t, int> signalledAtSleep;
    int sleeps = 0;
    std::function<void(FakeBridgeDesktop&)> script;
    std::vector<FileURL> revealed;
    std::vector<QUrl> opened;

    std::vector<SessionWindows::Window> shownWindows() const
    {
        std::vector<SessionWindows::Window> windows;
        for (const RunningApplication& app : apps) {
            if (!app.isTerminated && !windowless.contains(app.pid))
                windows.push_back({std::uint32_t(app.pid) * 10, app.pid, true});
        }
        windows.insert(windows.end(), moreWindows.begin(), moreWindows.end());
        return windows;
    }

    class Session : public SessionWindows {
    public:
        explicit Session(FakeBridgeDesktop& desktop) : desktop_(desktop) {}
        std::optional<std::vector<Window>> windows() override { return desktop_.shownWindows(); }
        bool askToClose(const Window& window) override
        {
            desktop_.closeRequests.push_back(window.id);
            if (window.pid && std::find(desktop_.asked.begin(), desktop_.asked.end(), *window.pid) == desktop_.asked.end())
                desktop_.asked.push_back(*window.pid);
            return true;
        }

    private:
        FakeBridgeDesktop& desktop_;
    };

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
        env.openSessionWindows = [this]() -> std::unique_ptr<SessionWindows> {
            return x11 ? std::make_unique<Session>(*this) : nullptr;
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

    AppQuitResult quit(const QString& id, const char* bundle, const std::vector<FileURL>& otherEntries = {})
    {
        return DesktopHostBridge::quitApp(id, FileURL::fromPath(bundle), environment(), otherEntries);
    }
};

TEST(DesktopHostBridgeQuitTests, ApplicationThatQuitsAtOnceNeedsOnePass)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::quit);
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{100});
    EXPECT_EQ(desktop.closeRequests, std::vector<std::uint32_t>{1000});
    EXPECT_EQ(desktop.sleeps, 1);
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
}

TEST(DesktopHostBridgeQuitTests, ProcessLeftInsideTheBundleIsSignalledOnceAfterElevenPasses)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.processesInside = {300};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::notQuit);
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
    EXPECT_EQ(obeying.quit("", "/Apps/Editor.app"), AppQuitResult::quit);
    EXPECT_EQ(obeying.sleeps, 13);
}

TEST(DesktopHostBridgeQuitTests, WithoutAnyApplicationLeftoversAreSignalledFromTheFirstPass)
{
    FakeBridgeDesktop desktop;
    desktop.processesInside = {300, 301};
    desktop.script = [](FakeBridgeDesktop& d) { d.processesInside = {301}; };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::notQuit);
    EXPECT_TRUE(desktop.asked.empty());
    EXPECT_EQ(desktop.signalledAtSleep, (std::map<pid_t, int>{{300, 0}, {301, 0}}));

    FakeBridgeDesktop idle;
    EXPECT_EQ(idle.quit("com.example.editor", "/Apps/Editor.app"), AppQuitResult::quit);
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
    EXPECT_EQ(desktop.quit("scribe", "/usr/share/applications/scribe.desktop"), AppQuitResult::quit);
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
    EXPECT_EQ(desktop.quit("scribe", "/usr/share/applications/scribe.desktop",
                           {FileURL::fromPath("/usr/share/applications/scribe-notes.desktop"),
                            FileURL::fromPath("/usr/share/applications/unreadable.desktop")}),
              AppQuitResult::quit);
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{130, 131}));

    FakeBridgeDesktop mainOnly;
    mainOnly.apps = {notes};
    EXPECT_EQ(mainOnly.quit("scribe", "/usr/share/applications/scribe.desktop"), AppQuitResult::quit);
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
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::stillOpen);
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{100, 101}));
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
    EXPECT_EQ(desktop.sleeps, 35);
}

// An editor with unsaved work answers the close request with a question of its own: the question
// is left to the user (never asked to close, which would answer it), and neither the editor nor
// its windowless helper of the same program is signalled while it shows a window.
TEST(DesktopHostBridgeQuitTests, AnApplicationAskingToSaveIsLeftToAskAndNeverSignalled)
{
    FakeBridgeDesktop desktop;
    RunningApplication helper = runningApp(101, "/Apps/Editor.app");
    desktop.apps = {runningApp(100, "/Apps/Editor.app"), helper};
    desktop.windowless = {101};
    desktop.script = [](FakeBridgeDesktop& d) {
        if (d.sleeps == 1)
            d.moreWindows = {{1001, 100, true}};
    };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::stillOpen);
    EXPECT_EQ(desktop.closeRequests, std::vector<std::uint32_t>{1000});
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
    EXPECT_EQ(desktop.sleeps, 35);
}

// A signal goes only to a process known to show no window: on an X11 session where every window
// can be told to its process, and none is its. Where nothing can be asked, the quit ends at once
// and leaves the application to the user.
TEST(DesktopHostBridgeQuitTests, SignalsGoOnlyWhereEveryWindowCanBeToldToItsProcess)
{
    struct Case {
        const char* name;
        bool x11;
        std::vector<SessionWindows::Window> otherWindows;
        bool windowless;
        bool takesCloseRequest;
        bool obeysSignal;
        AppQuitResult expected;
        std::map<pid_t, int> signalled;
        int sleeps;
    };
    const std::vector<Case> cases = {
        {"windowless, every window told", true, {{70, 7, true}}, true, true, true, AppQuitResult::quit, {{100, 0}}, 1},
        {"windowless, ignores the signal", true, {}, true, true, false, AppQuitResult::notQuit, {{100, 0}}, 35},
        {"a window of no known process", true, {{70, std::nullopt, true}}, true, true, true, AppQuitResult::quitByHand, {}, 0},
        {"no X11 session", false, {}, true, true, true, AppQuitResult::quitByHand, {}, 0},
        {"no X11 session, with a window", false, {}, false, true, true, AppQuitResult::quitByHand, {}, 0},
        {"a window that takes no request", true, {}, false, false, true, AppQuitResult::quitByHand, {}, 0},
    };
    for (const Case& c : cases) {
        FakeBridgeDesktop desktop;
        desktop.x11 = c.x11;
        desktop.apps = {runningApp(100, "/Apps/Tray.app")};
        if (c.windowless || !c.takesCloseRequest)
            desktop.windowless = {100};
        if (!c.windowless && !c.takesCloseRequest)
            desktop.moreWindows = {{1000, 100, false}};
        desktop.moreWindows.insert(desktop.moreWindows.end(), c.otherWindows.begin(), c.otherWindows.end());
        const bool obeys = c.obeysSignal;
        desktop.script = [obeys](FakeBridgeDesktop& d) {
            if (obeys && d.signalledAtSleep.contains(100))
                d.apps.clear();
        };
        EXPECT_EQ(desktop.quit("", "/Apps/Tray.app"), c.expected) << c.name;
        EXPECT_EQ(desktop.signalledAtSleep, c.signalled) << c.name;
        EXPECT_TRUE(desktop.closeRequests.empty()) << c.name;
        EXPECT_EQ(desktop.sleeps, c.sleeps) << c.name;
    }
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
        EXPECT_EQ(desktop.quit("", bundle), AppQuitResult::notQuit) << bundle;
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
    sleeper.start(executable.path(), {"600"});
    ASSERT_TRUE(sleeper.waitForStarted(TestPatience::processMilliseconds));
    ASSERT_TRUE(waitUntil([&] { return RunningApplicationList::isExecutableRunning(executable); }, TestPatience::processMilliseconds));

    // An X11 session showing no window: the sleeper is known to show none.
    DesktopEnvironment live = DesktopEnvironment::live();
    live.openSessionWindows = []() -> std::unique_ptr<SessionWindows> { return std::make_unique<NoWindows>(); };
    const HostActions actions = DesktopHostBridge::actions(std::move(live));
    const RunningAppsSnapshot snapshot = actions.captureRunningApps();
    const bool listed = std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [&](const RunningAppProcessInfo& info) {
        return info.bundleURL == home.url("Sleeper.app") && info.sanitizedName == "Sleeper";
    });
    EXPECT_TRUE(listed);
    EXPECT_TRUE(snapshot.executablePaths.contains(executable.path()));

    EXPECT_EQ(actions.quitApp("", home.url("Sleeper.app"), {}), AppQuitResult::quit);
    EXPECT_TRUE(sleeper.waitForFinished(TestPatience::processMilliseconds));
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
}

// An editor's window with unsaved work, under the X server the tests run on (skipped without one),
// quit through the live desktop as the Applications list finds it (its launcher): the window is
// asked to close once, the editor asks to save, and nothing is lost: it still runs, never
// signalled, and the detail will say it may be asking about unsaved work.
TEST(DesktopHostBridgeLiveTests, AWindowWithUnsavedWorkIsAskedToCloseAndKeepsItsWork)
{
    std::unique_ptr<X11SessionWindows> session = X11SessionWindows::open();
    if (!session)
        GTEST_SKIP() << "no X11 session to show a window on";
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-test-unsaved-window");
    FixtureHome home;
    const FileURL launcher = home.fileWithContents(
        QStringLiteral(".local/share/applications/unsaved-work.desktop"),
        "[Desktop Entry]\nType=Application\nName=Unsaved Work\nExec=" + program.toStdString() + "\n");

    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    editor.setProcessEnvironment(environment);
    editor.start(program, {});
    ASSERT_TRUE(editor.waitForStarted(TestPatience::processMilliseconds));
    const auto shown = [&] {
        const auto windows = session->windows();
        return windows && std::any_of(windows->begin(), windows->end(), [&](const SessionWindows::Window& window) {
                   return window.pid == pid_t(editor.processId()) && window.takesCloseRequest;
               });
    };
    ASSERT_TRUE(waitUntil([&] { return shown() || editor.state() == QProcess::NotRunning; }, TestPatience::processMilliseconds)
                && shown())
        << "the window is listed with its process";

    EXPECT_EQ(DesktopHostBridge::actions().quitApp(QStringLiteral("unsaved-work"), launcher, {}), AppQuitResult::stillOpen);
    EXPECT_EQ(editor.state(), QProcess::Running) << "no signal, no loss";
    QString said;
    EXPECT_TRUE(waitUntil([&] {
        editor.waitForReadyRead(10);
        said += QString::fromUtf8(editor.readAllStandardOutput());
        return said.contains(QStringLiteral("asking to save"));
    }, TestPatience::processMilliseconds));
    editor.kill();
    editor.waitForFinished(TestPatience::processMilliseconds);
    EXPECT_EQ(said.count(QStringLiteral("asked to close")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("asking to save"))) << said.toStdString();
}

} // namespace
