#include "NimbraApp/Platform/DesktopHostBridge.h"
#include "NimbraApp/Platform/X11SessionWindows.h"

#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "PrivateDesktop.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestPatience.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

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
        : Editor(home, editorProgram(home), std::nullopt)
    {
        start(environment, program_, options);
    }

    // The stand-in as an AppImage's program, run from the folder its runtime extracted the image to,
    // with the runtime's environment; the runtime (a shell whose file begins as an AppImage does)
    // waits for it, showing no window.
    static std::unique_ptr<Editor> fromAppImage(FixtureHome& home, QProcessEnvironment environment)
    {
        const FileURL image = home.url(QStringLiteral("Applications/Tool.AppImage"));
        const QString folder = home.url(QStringLiteral("tmp/appimage_extracted_0f3a")).path();
        home.folder(QStringLiteral("Applications"));
        home.folder(QStringLiteral("tmp/appimage_extracted_0f3a/usr/bin"));
        const QString program = folder + QStringLiteral("/usr/bin/tool");
        QFile::copy(editorProgram(home), program);
        QFile::copy(QStringLiteral("/bin/dash"), image.path());
        QFile file(image.path());
        if (!file.open(QIODevice::ReadWrite) || !file.seek(8) || file.write("AI\x02", 3) != 3)
            ADD_FAILURE() << "cannot make " << image.native();
        file.close();
        for (const QString& made : {program, image.path()})
            QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        std::unique_ptr<Editor> editor(new Editor(home, program, image));
        environment.insert(QStringLiteral("APPIMAGE"), image.path());
        environment.insert(QStringLiteral("APPDIR"), folder);
        editor->start(environment, image.path(), {QStringLiteral("-c"), QStringLiteral("\"$0\"; true"), program});
        return editor;
    }

    ~Editor()
    {
        process_.kill();
        process_.waitForFinished(TestPatience::processMilliseconds);
    }

    // The process QProcess started: the editor, or its image's runtime.
    [[nodiscard]] pid_t pid() const { return pid_t(process_.processId()); }
    // The editor's own process, once it runs.
    [[nodiscard]] std::optional<pid_t> programPID() const
    {
        for (const RunningApplication& process : RunningApplicationList::read()) {
            if (process.executableURL == FileURL::fromPath(QFileInfo(program_).canonicalFilePath()))
                return process.pid;
        }
        return std::nullopt;
    }
    [[nodiscard]] bool runs() const { return process_.state() == QProcess::Running; }
    [[nodiscard]] InstalledAppRecord app() const
    {
        InstalledAppRecord app(QStringLiteral("unsaved-work"), QStringLiteral("Unsaved Work"), QStringLiteral("Unsaved Work"),
                               launcher_, {}, 0, std::nullopt, std::nullopt, {}, false);
        if (image_)
            app.owner = {AppInstallOwner::Kind::userInstall, {}, false, {*image_}, std::nullopt};
        else
            app.runningPlaces = {FileURL::fromPath(program_)};
        return app;
    }
    [[nodiscard]] AppQuitResult quit() const { return DesktopHostBridge::actions().quitApp(app()).result; }
    [[nodiscard]] bool isAsking() const { return DesktopHostBridge::actions().isAsking(app()); }
    // Closes the question it shows, as the user's Cancel does.
    void cancel() { process_.write("cancel\n"); }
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
    Editor(FixtureHome& home, QString program, std::optional<FileURL> image)
        : program_(std::move(program)), image_(std::move(image)),
          launcher_(home.fileWithContents(QStringLiteral(".local/share/applications/unsaved-work.desktop"),
                                          "[Desktop Entry]\nType=Application\nName=Unsaved Work\nExec="
                                              + (image_ ? image_->native() : program_.toStdString()) + "\n"))
    {
    }

    void start(const QProcessEnvironment& environment, const QString& command, const QStringList& arguments)
    {
        process_.setProcessEnvironment(environment);
        // A session of its own, as the desktop starts applications: the tests may run from a
        // terminal, whose programs are left to the user.
        process_.setChildProcessModifier([] { ::setsid(); });
        process_.start(command, arguments);
    }

    QString program_;
    std::optional<FileURL> image_;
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

    // Read again, it asks while its dialog shows, and no more once the user closed it.
    EXPECT_TRUE(editor.isAsking());
    editor.cancel();
    ASSERT_TRUE(editor.waitFor(QStringLiteral("question closed")));
    EXPECT_TRUE(waitUntil([&] { return !editor.isAsking(); })) << "the dialog is gone";
    EXPECT_TRUE(editor.runs());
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

// An AppImage's program runs from the folder its runtime made for the image, never from the image:
// a quit asks its window (it asks to save), and the runtime, which shows no window and serves the
// program's files, is never signalled.
TEST(DesktopHostBridgeLiveTests, AnAppImagesProgramIsAskedAndItsRuntimeNeverSignalled)
{
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    const std::unique_ptr<X11SessionWindows> session = X11SessionWindows::open();
    ASSERT_TRUE(session);
    FixtureHome home;
    const auto editor = Editor::fromAppImage(home, desktop->environment());
    ASSERT_TRUE(editor->waitFor(QStringLiteral("ready")));
    const auto program = editor->programPID();
    ASSERT_TRUE(program);
    ASSERT_TRUE(waitForWindow(*session, *program, Kind::main, State::shown));

    const AppQuitResult result = editor->quit();
    EXPECT_TRUE(result == AppQuitResult::asking || result == AppQuitResult::stillOpen) << int(result);
    EXPECT_TRUE(editor->waitFor(QStringLiteral("asking to save"))) << editor->said().toStdString();
    EXPECT_EQ(editor->count(QStringLiteral("asked to close")), 1) << editor->said().toStdString();
    EXPECT_TRUE(editor->runs()) << "the runtime was not signalled";
    EXPECT_EQ(editor->programPID(), program);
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

// The lines a test's shell script wrote to its log.
QStringList logLines(const FileURL& log)
{
    QFile file(log.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A program that shows no window, run in a real terminal emulator (as a launcher with
// Terminal=true runs an editor), is never signalled: a quit says it runs in a terminal, naming the
// terminal's program, and the user quits it there. The program writes each signal it gets to its
// log; a later signal of a higher number (SIGWINCH) is taken after a termination signal sent
// before it, so its line shows that none came.
TEST(DesktopHostBridgeLiveTests, AProgramInATerminalIsLeftToTheUserThere)
{
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    ASSERT_FALSE(xterm.isEmpty()) << "xterm is missing (package xterm)";
    // A terminal needs a pseudo-terminal; a container or chroot without /dev/pts has none, and
    // xterm then ends at once.
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty < 0)
        GTEST_SKIP() << "this system offers no pseudo-terminal (is /dev/pts mounted?)";
    ::close(pty);
    const auto desktop = startDesktop();
    ASSERT_TRUE(desktop);
    FixtureHome home;
    const FileURL program = home.fileWithContents(QStringLiteral("editor-in-terminal"),
                                                  "#!/bin/sh\n"
                                                  "trap 'echo term >> \"$0.log\"; exit 0' TERM\n"
                                                  "trap 'echo ping >> \"$0.log\"' WINCH\n"
                                                  "echo \"ready $$\" >> \"$0.log\"\n"
                                                  "while :; do sleep 1 & wait $!; done\n");
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    const FileURL log = FileURL::fromPath(program.path() + QStringLiteral(".log"));
    QProcess terminal;
    terminal.setProcessEnvironment(desktop->environment());
    terminal.setChildProcessModifier([] { ::setsid(); });
    terminal.start(xterm, {QStringLiteral("-e"), program.path()});
    ASSERT_TRUE(waitUntil([&] { return !logLines(log).isEmpty(); })) << "the program started in the terminal";
    const pid_t pid = logLines(log).constFirst().section(u' ', 1).toInt();
    ASSERT_GT(pid, 0);

    InstalledAppRecord app(QStringLiteral("editor"), QStringLiteral("Editor"), QStringLiteral("Editor"),
                           home.fileWithContents(QStringLiteral(".local/share/applications/editor.desktop"),
                                                 "[Desktop Entry]\nType=Application\nName=Editor\nTerminal=true\nExec="
                                                     + program.native() + "\n"),
                           {}, 0, std::nullopt, std::nullopt, {}, false);
    app.runningPlaces = {program};
    const AppQuitOutcome outcome = DesktopHostBridge::actions().quitApp(app);
    EXPECT_EQ(outcome.result, AppQuitResult::inTerminal);
    ASSERT_TRUE(outcome.terminal && outcome.terminal->executableURL);
    EXPECT_EQ(outcome.terminal->executableURL->native(), QFileInfo(xterm).canonicalFilePath().toStdString());

    const auto pings = [&] { return logLines(log).count(QStringLiteral("ping")); };
    const qsizetype before = pings();
    ASSERT_EQ(::kill(pid, SIGWINCH), 0);
    EXPECT_TRUE(waitUntil([&] { return pings() > before; })) << logLines(log).join(u' ').toStdString();
    EXPECT_FALSE(logLines(log).contains(QStringLiteral("term"))) << "no signal, no loss";
    // The terminal's end hangs its program up.
    terminal.kill();
    terminal.waitForFinished();
}

} // namespace
