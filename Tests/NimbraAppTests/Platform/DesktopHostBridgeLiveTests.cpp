#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Platform/X11SessionWindows.h"

#include "PrivateDesktop.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestPatience.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Window = SessionWindows::Window;
using State = SessionWindows::State;
using Kind = SessionWindows::Kind;

// The test's own copy of the editor stand-in (korvane-test-unsaved-window), in its home: a quit asks
// every process of the program file, and tests running at once must not quit each other's.
QString editorProgram(FixtureHome& home)
{
    const QString copy = home.url(QStringLiteral("korvane-test-unsaved-window")).path();
    if (!QFile::exists(copy)) {
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-test-unsaved-window"), copy);
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return copy;
}

// The editor stand-in on a private desktop, with its launcher in the test's home as the
// Applications list finds it; its lines are read as they come.
class Editor {
public:
    Editor(FixtureHome& home, const QProcessEnvironment& environment, const QStringList& options)
        : program_(editorProgram(home)),
          launcher_(home.fileWithContents(QStringLiteral(".local/share/applications/unsaved-work.desktop"),
                                          "[Desktop Entry]\nType=Application\nName=Unsaved Work\nExec="
                                              + program_.toStdString() + "\n"))
    {
        process_.setProcessEnvironment(environment);
        process_.start(program_, options);
    }
    ~Editor()
    {
        process_.kill();
        process_.waitForFinished(TestPatience::processMilliseconds);
    }

    [[nodiscard]] pid_t pid() const { return pid_t(process_.processId()); }
    [[nodiscard]] bool runs() const { return process_.state() == QProcess::Running; }
    [[nodiscard]] AppQuitResult quit() const
    {
        InstalledAppRecord app(QStringLiteral("unsaved-work"), QStringLiteral("Unsaved Work"), QStringLiteral("Unsaved Work"),
                               launcher_, {}, 0, std::nullopt, std::nullopt, {}, false);
        app.runningPlaces = {FileURL::fromPath(program_)};
        return DesktopHostBridge::actions().quitApp(app);
    }
    // Waits until the editor said the line (again, as often as `times` says in all), or ended.
    bool waitFor(const QString& line, int times = 1)
    {
        waitUntil([&] {
            process_.waitForReadyRead(10);
            said_ += QString::fromUtf8(process_.readAllStandardOutput());
            return count(line) >= times || process_.state() == QProcess::NotRunning;
        });
        said_ += QString::fromUtf8(process_.readAllStandardOutput());
        return count(line) >= times;
    }
    [[nodiscard]] int count(const QString& line) const { return int(said_.count(line + u'\n')); }
    [[nodiscard]] int closeRequests() const { return int(said_.count(QStringLiteral("close request "))); }
    [[nodiscard]] const QString& said() const { return said_; }

private:
    QString program_;
    FileURL launcher_;
    QProcess process_;
    QString said_;
};

// The first window of the process that the session shows as asked, taking close requests, once it
// does (the toolkit's own hidden windows take none).
std::optional<Window> waitForWindow(SessionWindows& session, pid_t pid, Kind kind, State state)
{
    std::optional<Window> found;
    waitUntil([&] {
        const auto windows = session.windows();
        if (!windows)
            return false;
        const auto window = std::find_if(windows->begin(), windows->end(), [&](const Window& w) {
            return w.pid == pid && w.kind == kind && w.state == state && w.takesCloseRequest;
        });
        found = window != windows->end() ? std::optional(*window) : std::nullopt;
        return found.has_value();
    });
    if (!found) {
        std::string seen;
        for (const Window& w : session.windows().value_or(std::vector<Window>{})) {
            if (w.pid == pid)
                seen += " " + std::to_string(w.id) + ":" + std::to_string(int(w.kind)) + "/" + std::to_string(int(w.state))
                    + (w.takesCloseRequest ? "c" : "");
        }
        ADD_FAILURE() << "windows of the process:" << seen;
    }
    return found;
}

std::unique_ptr<PrivateDesktop> startDesktop()
{
    QString problem;
    auto desktop = PrivateDesktop::start(problem);
    if (!desktop)
        ADD_FAILURE() << problem.toStdString();
    return desktop;
}

// An editor with unsaved text is asked, never signalled, whatever state its window is in (its
// application may have withdrawn it, as a tray icon's "hide" does, and then no window manager
// lists it): its one window gets one close request and it asks to save. A second quit while it asks
// asks nothing (a request would answer the question for the user): the question is brought to the
// front, above the window the user worked in, and the quit says the editor is asking.
TEST(DesktopHostBridgeLiveTests, AnEditorWithUnsavedWorkIsAskedWhateverStateItsWindowIsIn)
{
    struct Case {
        const char* name;
        QStringList options;
        State state;
    };
    const Case cases[] = {
        {"shown", {}, State::shown},
        {"minimised", {QStringLiteral("--minimized")}, State::iconic},
        {"withdrawn", {QStringLiteral("--hidden")}, State::hidden},
    };
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    const std::unique_ptr<X11SessionWindows> session = X11SessionWindows::open();
    ASSERT_TRUE(session);
    FixtureHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(home, desktop->environment(), c.options);
        ASSERT_TRUE(editor.waitFor(QStringLiteral("ready")));
        const auto window = waitForWindow(*session, editor.pid(), Kind::main, c.state);
        ASSERT_TRUE(window) << "the window is listed in its state with its process";
        ASSERT_TRUE(desktop->showActiveWindow());

        // How far the editor got before the quit stopped waiting depends on the machine's load.
        const AppQuitResult first = editor.quit();
        EXPECT_TRUE(first == AppQuitResult::asking || first == AppQuitResult::stillOpen) << int(first);
        ASSERT_TRUE(editor.waitFor(QStringLiteral("asking to save"))) << editor.said().toStdString();
        const auto question = waitForWindow(*session, editor.pid(), Kind::dialog, State::shown);
        ASSERT_TRUE(question) << "the question is listed as a dialog";

        EXPECT_EQ(editor.quit(), AppQuitResult::asking);
        EXPECT_TRUE(waitUntil([&] { return desktop->activeWindow() == question->id; })) << "the question is in front";
        desktop->ping(window->id);
        ASSERT_TRUE(editor.waitFor(QStringLiteral("ping")));
        EXPECT_TRUE(editor.runs()) << "no signal, no loss";
        EXPECT_EQ(editor.count(QStringLiteral("asked to close")), 1) << editor.said().toStdString();
        EXPECT_EQ(editor.closeRequests(), 1) << editor.said().toStdString();
        EXPECT_EQ(editor.count(QStringLiteral("question closed")), 0) << editor.said().toStdString();
    }
}

// A dialog the application shows (an Open dialog) is its question: a quit asks nothing, brings
// the dialog to the front and says the application is asking, at once.
TEST(DesktopHostBridgeLiveTests, AnOpenDialogIsBroughtForwardAndNeverAsked)
{
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    const std::unique_ptr<X11SessionWindows> session = X11SessionWindows::open();
    ASSERT_TRUE(session);
    FixtureHome home;
    Editor editor(home, desktop->environment(), {QStringLiteral("--dialog")});
    ASSERT_TRUE(editor.waitFor(QStringLiteral("ready")));
    const auto dialog = waitForWindow(*session, editor.pid(), Kind::dialog, State::shown);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(desktop->showActiveWindow());

    EXPECT_EQ(editor.quit(), AppQuitResult::asking);
    EXPECT_TRUE(waitUntil([&] { return desktop->activeWindow() == dialog->id; })) << "the dialog is in front";
    desktop->ping(dialog->id);
    ASSERT_TRUE(editor.waitFor(QStringLiteral("ping")));
    EXPECT_TRUE(editor.runs());
    EXPECT_EQ(editor.closeRequests(), 0) << editor.said().toStdString();
    EXPECT_EQ(editor.count(QStringLiteral("question closed")), 0) << editor.said().toStdString();
}

// A tray application that hides its window when asked stays open, is never signalled, and the quit
// says it is still open rather than asking.
TEST(DesktopHostBridgeLiveTests, ATrayApplicationWithAHiddenWindowIsAskedNeverSignalled)
{
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    const std::unique_ptr<X11SessionWindows> session = X11SessionWindows::open();
    ASSERT_TRUE(session);
    FixtureHome home;
    Editor tray(home, desktop->environment(), {QStringLiteral("--hidden"), QStringLiteral("--hides-on-close")});
    ASSERT_TRUE(tray.waitFor(QStringLiteral("ready")));
    ASSERT_TRUE(waitForWindow(*session, tray.pid(), Kind::main, State::hidden));

    EXPECT_EQ(tray.quit(), AppQuitResult::stillOpen);
    EXPECT_TRUE(tray.waitFor(QStringLiteral("asked to close")));
    EXPECT_TRUE(tray.runs());
}

// A program with no window of any state (not even connected to the display) is signalled.
TEST(DesktopHostBridgeLiveTests, AProgramWithoutAnyWindowIsSignalled)
{
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    FixtureHome home;
    QProcessEnvironment offscreen = desktop->environment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Editor editor(home, offscreen, {});
    ASSERT_TRUE(editor.waitFor(QStringLiteral("ready")));

    EXPECT_EQ(editor.quit(), AppQuitResult::quit);
    EXPECT_TRUE(waitUntil([&] { return !editor.runs(); }));
}

} // namespace
