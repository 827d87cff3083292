/*
 * Drives the bridge's quit, snapshot, link opening and reveal against a desktop held in plain
 * fields, and one quit against a real process. FakeBridgeDesktop::environment() turns the fields
 * into the functions the bridge calls, and the acts it performs through them are recorded. Time is
 * a counter: a wait raises sleeps and runs the test's script, which changes processes or windows
 * before the bridge looks again. A test sets the fields, calls quit, then compares the result with
 * the records. The fake must outlive the environments it makes, since their functions hold its
 * address.
 */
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
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <unistd.h>

namespace {

using DesktopEnvironment = DesktopHostBridge::Environment;

// An X11 session that shows no window.
class NoWindows : public SessionWindows {
public:
    // The empty list is an answer, that no window is shown, which is what allows a process to be
    // signalled; nullopt would be no answer at all.
    std::optional<std::vector<Window>> windows() override { return std::vector<Window>{}; }
    bool askToClose(const Window&) override { return false; }
    bool bringForward(const Window&) override { return false; }
};

// Makes a process that looks like the main program of a bundle: its executable lies under the
// bundle's path, so it can be matched by place. A null bundle leaves both places unset, and
// without an id it can be matched by path alone.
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
    // Handed out for whatever folder is asked about, so a test that expects no signal also shows
    // that the bridge did not act on this list.
    std::vector<pid_t> processesInside;
    std::set<pid_t> windowless;
    std::set<pid_t> onAnotherDisplay;
    // The processes that run in a terminal, each with the process of the terminal's window, which
    // counts only while it shows one.
    std::map<pid_t, std::optional<pid_t>> inTerminal;
    std::vector<SessionWindows::Window> moreWindows; // a question a process opens, another program's
    // When false, no session can be opened at all, which differs from a session that shows no
    // windows.
    bool x11 = true;
    // The processes asked to close, each listed once in the order first asked; closeRequests keeps
    // one entry for each request, so a repeated request shows there.
    std::vector<pid_t> asked;
    std::vector<std::uint32_t> closeRequests;
    std::vector<std::uint32_t> broughtForward;
    // For each signalled process, the number of waits already done at its first signal: 0 means
    // before the first wait.
    std::map<pid_t, int> signalledAtSleep;
    int sleeps = 0;
    std::function<void(FakeBridgeDesktop&)> script;
    std::vector<FileURL> revealed;
    std::vector<QUrl> opened;

    // Derives the windows from the processes at the moment of the call, so a process the script
    // removed loses its window too. Process 100 shows window 1000. The windows in moreWindows are
    // added whatever windowless says, which lets a test mark a process windowless and then give it
    // exactly the windows it wants.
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

    // Holds nothing but a reference to the desktop, so requests made through different sessions
    // end up in the same records, and a change by the script is seen at the next call.
    class Session : public SessionWindows {
    public:
        explicit Session(FakeBridgeDesktop& desktop) : desktop_(desktop) {}
        std::optional<std::vector<Window>> windows() override { return desktop_.shownWindows(); }
        bool askToClose(const Window& window) override
        {
            desktop_.closeRequests.push_back(window.id);
            // A window with no known process is recorded by its id alone, and a process with
            // several windows is listed once.
            if (window.pid && std::find(desktop_.asked.begin(), desktop_.asked.end(), *window.pid) == desktop_.asked.end())
                desktop_.asked.push_back(*window.pid);
            return true;
        }
        bool bringForward(const Window& window) override
        {
            desktop_.broughtForward.push_back(window.id);
            return true;
        }

    private:
        FakeBridgeDesktop& desktop_;
    };

    // Starts from the live environment and replaces what the tests steer or observe; a function
    // not replaced here stays live. The functions capture this desktop by address, so later
    // changes to its fields are seen without making a new environment.
    DesktopEnvironment environment()
    {
        DesktopEnvironment env = DesktopEnvironment::live();
        env.runningApplications = [this] { return apps; };
        env.sanitizeDisplayName = [](const QString& name) { return QString(name).remove(u'!'); };
        // Adds one fixed path to a copy of the snapshot, so that its presence in the result shows
        // the process table was merged in.
        env.mergedWithProcesses = [](const RunningAppsSnapshot& s) {
            RunningAppsSnapshot merged = s;
            merged.executablePaths.insert("/usr/bin/bash");
            return merged;
        };
        env.runningPIDsInside = [this](const FileURL&) { return processesInside; };
        env.openSessionWindows = [this]() -> std::unique_ptr<SessionWindows> {
            return x11 ? std::make_unique<Session>(*this) : nullptr;
        };
        // emplace leaves an existing entry alone, so the count kept is that of the first signal to
        // the process.
        env.sendTerminationSignal = [this](pid_t pid) { signalledAtSleep.emplace(pid, sleeps); };
        env.showsOnAnotherDisplay = [this](pid_t pid) { return onAnotherDisplay.contains(pid); };
        // The bridge passes in its own view of which processes show windows. A terminal whose
        // process shows none is still reported, but without a process, so the caller learns that
        // the program is in a terminal without learning which one.
        env.terminalOf = [this](pid_t pid, const std::function<bool(pid_t)>& showsWindows) -> std::optional<ProcessTerminal::Terminal> {
            const auto terminal = inTerminal.find(pid);
            if (terminal == inTerminal.end())
                return std::nullopt;
            const bool shown = terminal->second && showsWindows(*terminal->second);
            return ProcessTerminal::Terminal{shown ? terminal->second : std::nullopt};
        };
        // Returns at once, whatever the time asked for. The count is raised before the script
        // runs, so a script that tests for sleeps == 1 acts during the first wait.
        env.sleep = [this](std::chrono::milliseconds) {
            ++sleeps;
            if (script)
                script(*this);
        };
        // What the bridge takes for its own program and process; the tests on refusing and on
        // matching use the same path and number.
        env.ownBundleURL = FileURL::fromPath("/opt/korvane/bin");
        env.ownPID = 4242;
        env.revealItem = [this](const FileURL& url) { revealed.push_back(url); };
        env.openExternalURL = [this](const QUrl& url) { opened.push_back(url); };
        return env;
    }

    // The bundle path also serves as the launcher's path when a test quits an application of a
    // desktop entry; runningPlaces then names the program files or folders that count as its
    // processes.
    AppQuitOutcome quitOutcome(const QString& id, const char* bundle, const std::vector<FileURL>& runningPlaces = {})
    {
        InstalledAppRecord app(id, QStringLiteral("App"), QStringLiteral("App"), FileURL::fromPath(bundle), {}, 0,
                               std::nullopt, std::nullopt, {}, false);
        app.runningPlaces = runningPlaces;
        return DesktopHostBridge::quitApp(app, environment());
    }
    AppQuitResult quit(const QString& id, const char* bundle, const std::vector<FileURL>& runningPlaces = {})
    {
        return quitOutcome(id, bundle, runningPlaces).result;
    }
};

TEST(DesktopHostBridgeQuitTests, ApplicationThatQuitsAtOnceNeedsOnePass)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    // The process ends during the first wait, so the second look finds nothing left and the quit
    // succeeds after one wait.
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::quit);
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{100});
    EXPECT_EQ(desktop.closeRequests, std::vector<std::uint32_t>{1000});
    EXPECT_EQ(desktop.sleeps, 1);
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
}

// Processes inside the bundle that belong to no listed application get time to end by themselves
// once the application was asked, and a signal comes only after that.
TEST(DesktopHostBridgeQuitTests, ProcessLeftInsideTheBundleIsSignalledOnceAfterElevenPasses)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    desktop.processesInside = {300};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::notQuit);
    // The application is gone after the first wait, but 300 stays: it is signalled with 12 waits
    // done, and the quit gives up after 35.
    EXPECT_EQ(desktop.signalledAtSleep, (std::map<pid_t, int>{{300, 12}}));
    EXPECT_EQ(desktop.sleeps, 35);

    FakeBridgeDesktop obeying;
    obeying.apps = {runningApp(100, "/Apps/Editor.app")};
    obeying.processesInside = {300};
    // This leftover ends in the wait after its signal: signalled with 12 waits done, gone in the
    // 13th, so the quit succeeds without using up the rest of its waits.
    obeying.script = [](FakeBridgeDesktop& d) {
        d.apps.clear();
        if (d.signalledAtSleep.count(300))
            d.processesInside.clear();
    };
    EXPECT_EQ(obeying.quit("", "/Apps/Editor.app"), AppQuitResult::quit);
    EXPECT_EQ(obeying.sleeps, 13);
}

// With no application to ask there is nothing to give time to, so the signals go out before the
// first wait.
TEST(DesktopHostBridgeQuitTests, WithoutAnyApplicationLeftoversAreSignalledFromTheFirstPass)
{
    FakeBridgeDesktop desktop;
    desktop.processesInside = {300, 301};
    // 300 obeys and 301 does not, and one process left is enough for the quit to fail.
    desktop.script = [](FakeBridgeDesktop& d) { d.processesInside = {301}; };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::notQuit);
    EXPECT_TRUE(desktop.asked.empty());
    EXPECT_EQ(desktop.signalledAtSleep, (std::map<pid_t, int>{{300, 0}, {301, 0}}));

    // Nothing runs at all: an application that is already closed counts as quit, with no wait.
    FakeBridgeDesktop idle;
    EXPECT_EQ(idle.quit("com.example.editor", "/Apps/Editor.app"), AppQuitResult::quit);
    EXPECT_EQ(idle.sleeps, 0);
    EXPECT_TRUE(idle.asked.empty());
}

// A desktop application is known by the program files its launchers run, never by a name: a
// program of that name elsewhere is another application's, and an interpreter is the application
// only while it runs the application's script.
TEST(DesktopHostBridgeQuitTests, AnApplicationOfADesktopEntryIsAskedThroughTheProgramFilesItRuns)
{
    // A process without a bundle, as a desktop entry's program has none; the script is what an
    // interpreter is running, and stays unset for other programs.
    const auto process = [](pid_t pid, const char* executable, const char* script = nullptr) {
        RunningApplication app;
        app.pid = pid;
        app.executableURL = FileURL::fromPath(executable);
        if (script)
            app.scriptURL = FileURL::fromPath(script);
        return app;
    };
    FakeBridgeDesktop desktop;
    // 120 and 122 run from the folder /usr/lib/scribe and 123 runs the named script. 121 and 125
    // share the program's name but lie elsewhere, and 124 is the same interpreter with another
    // script of the same file name, so these three must be left alone.
    desktop.apps = {process(120, "/usr/lib/scribe/scribe"), process(121, "/opt/scribe/scribe"),
                    process(122, "/usr/lib/scribe/scribe-helper"), process(123, "/usr/bin/python3.11", "/usr/share/scribe/notes.py"),
                    process(124, "/usr/bin/python3.11", "/usr/share/other/notes.py"), process(125, "/usr/bin/scribe")};
    desktop.script = [](FakeBridgeDesktop& d) { d.apps.clear(); };
    EXPECT_EQ(desktop.quit("scribe", "/usr/share/applications/scribe.desktop",
                           {FileURL::fromPath("/usr/lib/scribe"), FileURL::fromPath("/usr/share/scribe/notes.py")}),
              AppQuitResult::quit);
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{120, 122, 123}));
}

TEST(DesktopHostBridgeQuitTests, ApplicationThatNeverQuitsIsAskedOnceAndLateInstancesToo)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app")};
    // A second instance from a bundle nested in the first appears during the fifth wait. It must
    // be asked as well, which shows that the processes are read again while the quit goes on.
    desktop.script = [](FakeBridgeDesktop& d) {
        if (d.sleeps == 5)
            d.apps.push_back(runningApp(101, "/Apps/Editor.app/Contents/Helpers/Worker.app"));
    };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::stillOpen);
    EXPECT_EQ(desktop.asked, (std::vector<pid_t>{100, 101}));
    // Both processes show windows, so running out of the 35 waits ends in stillOpen and not in a
    // signal.
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
    EXPECT_EQ(desktop.sleeps, 35);
}

// An editor with unsaved work answers the close request with a question of its own: the question
// is left to the user (never asked to close, which would answer it) and brought to the front, the
// quit ends at once saying the editor asks, and neither the editor nor its windowless helper of the
// same program is signalled.
TEST(DesktopHostBridgeQuitTests, AnApplicationAskingToSaveIsLeftToAskAndNeverSignalled)
{
    FakeBridgeDesktop desktop;
    RunningApplication helper = runningApp(101, "/Apps/Editor.app");
    desktop.apps = {runningApp(100, "/Apps/Editor.app"), helper};
    desktop.windowless = {101};
    // The first look asks window 1000. The dialog 1001 opens during the first wait, the second
    // look finds it, brings it forward and ends the quit, hence one wait and one close request.
    desktop.script = [](FakeBridgeDesktop& d) {
        if (d.sleeps == 1)
            d.moreWindows = {{1001, 100, true, SessionWindows::State::shown, SessionWindows::Kind::dialog}};
    };
    EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), AppQuitResult::asking);
    EXPECT_EQ(desktop.closeRequests, std::vector<std::uint32_t>{1000});
    EXPECT_EQ(desktop.broughtForward, std::vector<std::uint32_t>{1001});
    EXPECT_TRUE(desktop.signalledAtSleep.empty());
    EXPECT_EQ(desktop.sleeps, 1);
}

// Which windows of an application a quit asks, by their kind and state: its main windows whatever
// their state, never a dialog (a question shown asks nothing at all), and a process whose only
// windows take no request (the toolkit's hidden ones, a menu) is neither asked nor signalled.
TEST(DesktopHostBridgeQuitTests, OnlyMainWindowsAreAskedAndAnyWindowHoldsTheSignal)
{
    using State = SessionWindows::State;
    using Kind = SessionWindows::Kind;
    // Windows are written as id, process, whether a close request is taken, state and kind. The
    // last two fields are the ids expected to be asked and to be brought to the front.
    struct Case {
        const char* name;
        std::vector<SessionWindows::Window> windows;
        AppQuitResult expected;
        std::vector<std::uint32_t> asked;
        std::vector<std::uint32_t> broughtForward;
    };
    // A dialog that is shown or minimised counts as a question and holds back the request to the
    // main window beside it. A hidden dialog does not, so window 1 is asked as usual. With no
    // window that takes a request there is nothing to wait for, and the user is told to quit by
    // hand.
    const std::vector<Case> cases = {
        {"minimised", {{1, 100, true, State::iconic, Kind::main}}, AppQuitResult::stillOpen, {1}, {}},
        {"withdrawn", {{1, 100, true, State::hidden, Kind::main}}, AppQuitResult::stillOpen, {1}, {}},
        {"a dialog shown", {{1, 100, true, State::shown, Kind::main}, {2, 100, true, State::shown, Kind::dialog}},
         AppQuitResult::asking, {}, {2}},
        {"a minimised dialog", {{1, 100, true, State::iconic, Kind::main}, {2, 100, true, State::iconic, Kind::dialog}},
         AppQuitResult::asking, {}, {2}},
        {"a hidden dialog kept for later", {{1, 100, true, State::shown, Kind::main}, {2, 100, true, State::hidden, Kind::dialog}},
         AppQuitResult::stillOpen, {1}, {}},
        {"the toolkit's hidden windows only", {{1, 100, false, State::hidden, Kind::main}}, AppQuitResult::quitByHand, {}, {}},
        {"a menu only", {{1, 100, false, State::shown, Kind::other}}, AppQuitResult::quitByHand, {}, {}},
        {"a toolbox beside the main window", {{1, 100, true, State::shown, Kind::main}, {2, 100, true, State::shown, Kind::other}},
         AppQuitResult::stillOpen, {1}, {}},
    };
    for (const Case& c : cases) {
        FakeBridgeDesktop desktop;
        desktop.apps = {runningApp(100, "/Apps/Editor.app")};
        // Takes away the window the fake would give process 100, so that the row's windows are all
        // it has.
        desktop.windowless = {100};
        desktop.moreWindows = c.windows;
        EXPECT_EQ(desktop.quit("", "/Apps/Editor.app"), c.expected) << c.name;
        EXPECT_EQ(desktop.closeRequests, c.asked) << c.name;
        EXPECT_EQ(desktop.broughtForward, c.broughtForward) << c.name;
        EXPECT_TRUE(desktop.signalledAtSleep.empty()) << c.name;
    }
}

// A signal goes only to a process known to show no window: on an X11 session where every window
// can be told to its process, none is its, and its environment names no other display. Where
// nothing can be asked, the quit ends at once and leaves the application to the user.
TEST(DesktopHostBridgeQuitTests, SignalsGoOnlyWhereEveryWindowCanBeToldToItsProcess)
{
    // windowless and takesCloseRequest together decide what process 100 shows: nothing, a window
    // that refuses requests, or the fake's usual window. signalled maps a process to the waits
    // done before its signal.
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
    // One window of unknown process could belong to the application, so it rules out a signal just
    // as a missing session does. Window 70 of process 7 is known to be another program's and does
    // not. An obeyed signal needs one wait to be seen; an ignored one uses all 35.
    const std::vector<Case> cases = {
        {"windowless, every window told", true, {{70, 7, true}}, true, true, true, AppQuitResult::quit, {{100, 0}}, 1},
        {"windowless, ignores the signal", true, {}, true, true, false, AppQuitResult::notQuit, {{100, 0}}, 35},
        {"a window of no known process", true, {{70, std::nullopt, true}}, true, true, true, AppQuitResult::quitByHand, {}, 0},
        {"no X11 session", false, {}, true, true, true, AppQuitResult::quitByHand, {}, 0},
        {"windowless here, on another display", true, {}, true, true, true, AppQuitResult::quitByHand, {}, 0},
        {"no X11 session, with a window", false, {}, false, true, true, AppQuitResult::quitByHand, {}, 0},
        {"a window that takes no request", true, {}, false, false, true, AppQuitResult::quitByHand, {}, 0},
    };
    for (const Case& c : cases) {
        FakeBridgeDesktop desktop;
        desktop.x11 = c.x11;
        desktop.apps = {runningApp(100, "/Apps/Tray.app")};
        // This row differs from the plain windowless one by its name alone, so renaming it would
        // change what is tested.
        if (std::string_view(c.name).ends_with("another display"))
            desktop.onAnotherDisplay = {100};
        // A window that refuses requests has to be added by hand, because the fake's own windows
        // accept them; the process is therefore marked windowless first and given window 1000
        // below.
        if (c.windowless || !c.takesCloseRequest)
            desktop.windowless = {100};
        if (!c.windowless && !c.takesCloseRequest)
            desktop.moreWindows = {{1000, 100, false}};
        desktop.moreWindows.insert(desktop.moreWindows.end(), c.otherWindows.begin(), c.otherWindows.end());
        const bool obeys = c.obeysSignal;
        // The process ends in the wait after its signal, and stays if the row says it ignores
        // signals or if no signal came.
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

// A program with no window that runs in a terminal (an editor in a terminal emulator, in tmux) is
// never signalled, nor is any other windowless process of its application: a signal would take
// its unsaved work, or leave the application half running. The quit ends at once, naming the
// terminal where its window can be told. A windowless program in no terminal is signalled as
// before.
TEST(DesktopHostBridgeQuitTests, AProgramInATerminalIsLeftToItsTerminal)
{
    // inTerminal maps a program to the process of its terminal's window, or to nullopt where the
    // terminal shows none. terminal is the program file the outcome should name.
    struct Case {
        const char* name;
        std::map<pid_t, std::optional<pid_t>> inTerminal;
        std::vector<pid_t> applicationProcesses;
        AppQuitResult expected;
        std::optional<FileURL> terminal;
        std::map<pid_t, int> signalled;
    };
    const FileURL xterm = FileURL::fromPath("/Apps/XTerm.app/Contents/MacOS/main");
    // In the third row 101 is in no terminal, yet it is spared because 100 of the same application
    // is in one. The last row has no process in a terminal, so 100 is signalled before the first
    // wait and the quit succeeds.
    const std::vector<Case> cases = {
        {"in a terminal emulator's window", {{100, 900}}, {100}, AppQuitResult::inTerminal, xterm, {}},
        {"in tmux, whose terminal shows no window", {{100, std::nullopt}}, {100}, AppQuitResult::inTerminal, std::nullopt, {}},
        {"its helper in no terminal", {{100, 900}}, {100, 101}, AppQuitResult::inTerminal, xterm, {}},
        {"a daemon in no terminal", {}, {100}, AppQuitResult::quit, std::nullopt, {{100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBridgeDesktop desktop;
        for (const pid_t pid : c.applicationProcesses)
            desktop.apps.push_back(runningApp(pid, "/Apps/Vim.app"));
        // The application's processes show no window, while the terminal 900 added next does; that
        // window is what lets the terminal be named.
        desktop.windowless = {c.applicationProcesses.begin(), c.applicationProcesses.end()};
        desktop.apps.push_back(runningApp(900, "/Apps/XTerm.app"));
        desktop.inTerminal = c.inTerminal;
        // Once a signal was sent the application's processes end and the terminal stays; without
        // one nothing changes, so the quit has to end by itself.
        desktop.script = [](FakeBridgeDesktop& d) {
            if (!d.signalledAtSleep.empty())
                std::erase_if(d.apps, [](const RunningApplication& app) { return app.pid < 900; });
        };
        const AppQuitOutcome outcome = desktop.quitOutcome("", "/Apps/Vim.app");
        EXPECT_EQ(outcome.result, c.expected);
        // A missing terminal and a terminal that cannot be named both compare as nullopt here; the
        // result checked above tells them apart.
        EXPECT_EQ(outcome.terminal ? outcome.terminal->executableURL : std::nullopt, c.terminal);
        EXPECT_EQ(desktop.signalledAtSleep, c.signalled);
        EXPECT_TRUE(desktop.closeRequests.empty());
    }
}

// An AppImage's program runs from the image's mount, told by the image it runs from: its window is
// asked, and the image's runtime (which serves the mount, showing no window) is never signalled
// while a program of the image runs, which would pull its files from under it.
TEST(DesktopHostBridgeQuitTests, AnAppImagesProgramIsAskedAndItsRuntimeLeftUntilItEnds)
{
    const FileURL image = FileURL::fromPath("/home/u/Applications/Tool.AppImage");
    // The runtime is recognised by its own executable being the image, the program by the image it
    // was started from, since its executable lies in the mount.
    const auto process = [&](pid_t pid, const char* executable, bool fromImage) {
        RunningApplication app;
        app.pid = pid;
        app.executableURL = FileURL::fromPath(executable);
        if (fromImage)
            app.appImageURL = image;
        return app;
    };
    struct Case {
        const char* name;
        bool programShowsWindow;
        bool programInTerminal;
        AppQuitResult expected;
        std::vector<pid_t> asked;
        std::map<pid_t, int> signalled;
    };
    // In the last row neither process has a window or a terminal: the program 201 is signalled at
    // once and ends in the first wait, and the runtime 200 gets its signal after that wait.
    // Signalling both together would give 200 the count 0 and fail.
    const std::vector<Case> cases = {
        {"a program with a window", true, false, AppQuitResult::stillOpen, {201}, {}},
        {"a program in a terminal", false, true, AppQuitResult::inTerminal, {}, {}},
        {"a program with no window", false, false, AppQuitResult::quit, {}, {{201, 0}, {200, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBridgeDesktop desktop;
        desktop.apps = {process(200, "/home/u/Applications/Tool.AppImage", false),
                        process(201, "/tmp/.mount_ToolAb12/usr/bin/tool", true)};
        desktop.windowless = {200};
        if (!c.programShowsWindow)
            desktop.windowless.insert(201);
        if (c.programInTerminal)
            desktop.inTerminal = {{201, std::nullopt}};
        // Each process ends in the wait after its own signal, which makes the order of the two
        // signals visible in the counts.
        desktop.script = [](FakeBridgeDesktop& d) {
            std::erase_if(d.apps, [&](const RunningApplication& app) { return d.signalledAtSleep.contains(app.pid); });
        };
        EXPECT_EQ(desktop.quit("tool", "/home/u/.local/share/applications/tool.desktop", {image}), c.expected);
        EXPECT_EQ(desktop.asked, c.asked);
        EXPECT_EQ(desktop.signalledAtSleep, c.signalled);
    }
}

// Each row has one running process, and whether it was asked tells whether it matched the
// application to quit.
TEST(DesktopHostBridgeQuitTests, MatchesByPathKeyOrByIdentifierIgnoringCase)
{
    struct Case {
        const char* name;
        RunningApplication running;
        QString requestedID;
        bool expectAsked;
    };
    // Paths match regardless of letter case and of how an accented letter is composed, but by
    // whole path parts: Editor.app2 is not inside Editor.app. An identifier can match an
    // application in another place, while an empty one matches nothing. A process that has ended,
    // or that has the bridge's own number 4242, is left out even at the right path.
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
        // The running path spells the letter as e with a combining accent, the requested one as a
        // single character; the other rows all ask for Editor.app.
        const bool composedTarget = QString(c.name) == "composition differs";
        desktop.quit(c.requestedID, composedTarget ? "/Apps/Caf\u00e9.app" : "/Apps/Editor.app");
        EXPECT_EQ(!desktop.asked.empty(), c.expectAsked) << c.name;
    }
}

TEST(DesktopHostBridgeQuitTests, RefusesThisProgramAndWhatHoldsIt)
{
    // The first two are the bridge's own folder, once in other letters and with a closing slash;
    // /opt and / contain it; the last two are not absolute paths.
    for (const char* bundle : {"/opt/korvane/bin", "/OPT/korvane/bin/", "/opt", "/", "relative/Editor.app", ""}) {
        FakeBridgeDesktop desktop;
        // There is something to hit in these folders: two applications under /opt and a process
        // reported inside whatever folder is asked about. A refusal that came too late would show
        // in the records.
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
    // The exclamation mark in the name is what the fake's sanitizeDisplayName removes, so "Editor"
    // below shows that names are cleaned before they enter the snapshot.
    RunningApplication editor = runningApp(100, "/Apps/Editor.app", "com.example.editor");
    editor.localizedName = "Editor!";
    RunningApplication gone = runningApp(101, "/Apps/Gone.app");
    gone.isTerminated = true;
    // A process with neither bundle nor name is kept, with an empty name; only the ended one is
    // dropped, which leaves two.
    RunningApplication unnamed = runningApp(102, nullptr);
    desktop.apps = {editor, gone, unnamed};

    const RunningAppsSnapshot snapshot = DesktopHostBridge::captureRunningApps(desktop.environment());
    ASSERT_EQ(snapshot.apps.size(), 2u);
    EXPECT_EQ(snapshot.apps[0].sanitizedName, "Editor");
    EXPECT_EQ(snapshot.apps[0].bundleID, QString("com.example.editor"));
    EXPECT_EQ(snapshot.apps[0].bundleURL, FileURL::fromPath("/Apps/Editor.app"));
    EXPECT_EQ(snapshot.apps[1].sanitizedName, "");
    // The editor's own executable is not in the set: the paths come from the merge with the
    // process table, which adds bash in the fake.
    EXPECT_EQ(snapshot.executablePaths, QSet<QString>{"/usr/bin/bash"});
}

// The applications and the process table are two passes over /proc: one is read while the other is.
TEST(DesktopHostBridgeTests, SnapshotReadsTheProcessTableWhileItReadsTheApplications)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app", "com.example.editor")};
    DesktopHostBridge::Environment environment = desktop.environment();
    std::mutex mutex;
    std::condition_variable changed;
    bool tableBegun = false;
    bool readTogether = false;
    // The original function is copied out before it is replaced, as the new one calls it and would
    // otherwise call itself.
    const auto readApplications = environment.runningApplications;
    // Holds up the reading of the applications until the table's reading has begun. If the bridge
    // read them first and the table afterwards, that would not happen: the wait would run out,
    // readTogether would stay false, and the test would fail instead of hanging.
    environment.runningApplications = [&] {
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so the other thread can set tableBegun; the predicate also
        // covers a table that began before this point, whose notification is already past.
        readTogether = changed.wait_for(lock, std::chrono::milliseconds(TestPatience::processMilliseconds),
                                        [&] { return tableBegun; });
        return readApplications();
    };
    const auto readTable = environment.mergedWithProcesses;
    environment.mergedWithProcesses = [&](const RunningAppsSnapshot& snapshot) {
        {
            // The lock ends with this block, before the notification, so the thread that is woken
            // can take the mutex at once.
            const std::lock_guard lock(mutex);
            tableBegun = true;
        }
        changed.notify_all();
        return readTable(snapshot);
    };
    const RunningAppsSnapshot snapshot = DesktopHostBridge::captureRunningApps(environment);
    EXPECT_TRUE(readTogether);
    // The application and the table's path must both be there: reading the two at the same time
    // must not lose either half.
    ASSERT_EQ(snapshot.apps.size(), 1u);
    EXPECT_EQ(snapshot.apps[0].bundleID, QString("com.example.editor"));
    EXPECT_EQ(snapshot.executablePaths, QSet<QString>{"/usr/bin/bash"});
}

TEST(DesktopHostBridgeTests, DockerQuitAsksOnlyTheContainerApplication)
{
    FakeBridgeDesktop desktop;
    desktop.apps = {runningApp(100, "/Apps/Editor.app", "com.example.editor")};
    // With no Docker running the call returns false and the editor is not asked, as the list of
    // asked processes below holds 101 alone.
    EXPECT_FALSE(DesktopHostBridge::quitDockerApp(desktop.environment()));
    desktop.apps.push_back(runningApp(101, "/Apps/Docker.app", "com.docker.docker"));
    EXPECT_TRUE(DesktopHostBridge::quitDockerApp(desktop.environment()));
    EXPECT_EQ(desktop.asked, std::vector<pid_t>{101});
    // It sends the request and returns without waiting for the application to end.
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
    // The link itself exists although its target does not, so a check that follows links would
    // wrongly leave it out.
    const FileURL dangling = home.symlink("link", "/nonexistent/target");
    FakeBridgeDesktop desktop;
    const HostActions actions = DesktopHostBridge::actions(desktop.environment());
    actions.revealInFinder(file);
    actions.revealInFinder(dangling);
    // This path was not created in the fixture, so it is missing from the revealed items, which
    // also keep the order of the calls.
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
    // The worker is joined before events are processed here, so openURL must hand the work over
    // and return. If it waited for the GUI thread, which is blocked in join, neither thread could
    // go on.
    std::thread worker([&actions] { actions.openURL(QUrl("https://example.com")); });
    worker.join();
    // Waiting processes the events, which is when the handed-over call runs and sets openedOn.
    ASSERT_TRUE(waitUntil([&] { return openedOn != nullptr; }));
    EXPECT_EQ(openedOn, QCoreApplication::instance()->thread());
}

// A real process inside a bundle-shaped folder, quit through the live desktop.
TEST(DesktopHostBridgeLiveTests, QuitsARealProcessRunningFromABundle)
{
    FixtureHome home;
    // The Contents/MacOS layout is what makes the process belong to Sleeper.app, from which the
    // snapshot also takes its name.
    const FileURL executable = home.url("Sleeper.app/Contents/MacOS/sleeper");
    home.folder("Sleeper.app/Contents/MacOS");
    if (!QFile::copy("/bin/sleep", executable.path()))
        GTEST_SKIP() << "cannot copy /bin/sleep";
    QFile::setPermissions(executable.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QProcess sleeper;
    // A session of its own, as the desktop starts programs: the tests may run from a terminal,
    // whose programs are left to the user.
    sleeper.setChildProcessModifier([] { ::setsid(); });
    // Sleeps for ten minutes, far longer than the test takes, so its end below is the quit's
    // doing.
    sleeper.start(executable.path(), {"600"});
    ASSERT_TRUE(sleeper.waitForStarted(TestPatience::processMilliseconds));
    // The quit works from the list of running processes, so the sleeper has to appear there before
    // it is asked to quit.
    ASSERT_TRUE(waitUntil([&] { return RunningApplicationList::isExecutableRunning(executable); }, TestPatience::processMilliseconds));

    // An X11 session showing no window: the sleeper is known to show none.
    DesktopEnvironment live = DesktopEnvironment::live();
    // Replaces the real session, whose other windows could belong to no known process and so rule
    // out the signal; the rest of the environment stays live.
    live.openSessionWindows = []() -> std::unique_ptr<SessionWindows> { return std::make_unique<NoWindows>(); };
    const HostActions actions = DesktopHostBridge::actions(std::move(live));
    const RunningAppsSnapshot snapshot = actions.captureRunningApps();
    const bool listed = std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [&](const RunningAppProcessInfo& info) {
        return info.bundleURL == home.url("Sleeper.app") && info.sanitizedName == "Sleeper";
    });
    EXPECT_TRUE(listed);
    EXPECT_TRUE(snapshot.executablePaths.contains(executable.path()));

    // The identifier is empty, so the process can be found by its bundle path alone.
    EXPECT_EQ(actions.quitApp(InstalledAppRecord(QString(), QStringLiteral("Sleeper"), QStringLiteral("Sleeper"),
                                                 home.url("Sleeper.app"), {}, 0, std::nullopt, std::nullopt, {}, false))
                  .result,
              AppQuitResult::quit);
    EXPECT_TRUE(sleeper.waitForFinished(TestPatience::processMilliseconds));
    // QProcess reports CrashExit for a process ended by a signal, so this tells the quit's signal
    // from a sleep that finished normally.
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
}

} // namespace
