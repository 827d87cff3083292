#include "NimbraApp/Platform/DesktopHostBridge.h"

#include "NimbraApp/Platform/FileManagerReveal.h"
#include "NimbraApp/Platform/X11SessionWindows.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Until the installed-application inventory exists, a display name is only trimmed.
QString plainDisplayName(const QString& name)
{
    return name.trimmed();
}

void onGuiThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// An X display as its name says it ("unix:0.1" and ":0" name the same): the host ("" for this
// one's own socket) and the display number, without the screen.
QByteArray displayOf(QByteArray name)
{
    const qsizetype colon = name.lastIndexOf(':');
    if (colon < 0)
        return name;
    QByteArray host = name.left(colon);
    if (host == "unix")
        host.clear();
    QByteArray number = name.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    return host + ':' + number;
}

// A process whose environment names another X display than this session's shows its windows
// there; one naming none, or no display at all, shows none elsewhere.
bool processShowsOnAnotherDisplay(pid_t pid)
{
    const char* ours = std::getenv("DISPLAY");
    const auto theirs = RunningApplicationList::environmentValue(pid, "DISPLAY");
    return theirs && !theirs->isEmpty() && ours != nullptr && displayOf(*theirs) != displayOf(QByteArray(ours));
}

bool itemOrLinkExists(const FileURL& url)
{
    struct stat st {};
    return ::stat(url.c_str(), &st) == 0 || ::lstat(url.c_str(), &st) == 0;
}

QString prefixOf(const QString& key)
{
    return key.endsWith(u'/') ? key : key + u'/';
}

using SessionWindow = SessionWindows::Window;

RunningAppProcessInfo processInfo(const RunningApplication& process, const DesktopHostBridge::Environment& environment)
{
    return RunningAppProcessInfo{process.bundleID, environment.sanitizeDisplayName(process.localizedName.value_or(QString())),
                                 process.bundleURL, process.executableURL, process.scriptURL, process.appImageURL,
                                 process.inUntoldAppImage};
}

// The application's processes among those running: those the running check gives it and those
// running from inside its folder, each once, this program's own left out.
std::vector<pid_t> applicationPIDsAmong(const std::vector<RunningApplication>& running, const InstalledAppRecord& app,
                                        const DesktopHostBridge::Environment& environment)
{
    std::vector<pid_t> pids;
    for (const RunningApplication& process : running) {
        if (!process.isTerminated && process.pid != environment.ownPID
            && AppUninstallExecutor::isApplicationProcess(app, processInfo(process, environment)))
            pids.push_back(process.pid);
    }
    for (const pid_t pid : environment.runningPIDsInside(app.bundleURL)) {
        if (pid != environment.ownPID && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    return pids;
}

// Asks processes to quit as a user would: the main windows a process has, shown or not, get a
// close request, once for the process; never its questions (dialogs), and nothing at all while one
// of them shows a question, which is brought forward instead for the user to answer. A process
// with no window of any state may get a termination signal, once, but only where every window of
// the session can be told to its process, so that none of them can be its. Anything less certain
// (no X11 session, a window of unknown process) holds the signal back.
class PoliteAsker {
public:
    // What the session shows of some processes now.
    struct Look {
        std::vector<pid_t> pids;
        std::optional<std::vector<SessionWindow>> windows;
        std::set<pid_t> withWindows;          // those of pids that have a window, in any state
        std::vector<SessionWindow> questions; // their questions the user can see
        std::set<pid_t> windowOwners;         // every process of the session that has a window
        bool everyWindowTold = false;
    };

    explicit PoliteAsker(const DesktopHostBridge::Environment& environment)
        : env_(environment), session_(environment.openSessionWindows ? environment.openSessionWindows() : nullptr)
    {
    }

    [[nodiscard]] Look look(std::vector<pid_t> pids) const
    {
        Look now;
        now.pids = std::move(pids);
        if (session_)
            now.windows = session_->windows();
        if (!now.windows)
            return now;
        now.everyWindowTold = std::all_of(now.windows->begin(), now.windows->end(),
                                          [](const SessionWindow& window) { return window.pid.has_value(); });
        for (const SessionWindow& window : *now.windows) {
            if (window.pid)
                now.windowOwners.insert(*window.pid);
            if (!window.pid || std::find(now.pids.begin(), now.pids.end(), *window.pid) == now.pids.end())
                continue;
            now.withWindows.insert(*window.pid);
            if (window.isShownQuestion())
                now.questions.push_back(window);
        }
        return now;
    }

    // Asks the main windows of each process not asked before; true when a request went. Nothing
    // while a question shows: a request would close it, answering it for the user.
    bool askWindows(const Look& now)
    {
        if (!now.questions.empty())
            return false;
        bool sent = false;
        for (const pid_t pid : now.withWindows)
            sent = askProcess(pid, *now.windows) || sent;
        return sent;
    }

    // Brings each question not brought forward before to the front, above this program's window.
    void bringQuestionsForward(const Look& now)
    {
        for (const SessionWindow& question : now.questions) {
            if (raised_.insert(question.id).second)
                session_->bringForward(question);
        }
    }

    // Signals each process not signalled before, where that is certain to reach no window (none
    // of the session's windows is its, and it shows none on another display) and to take no
    // work typed in a terminal (it runs in none). The application goes whole or not at all: where
    // one of its processes is left to the user, none is signalled; and `later` (an AppImage's
    // runtime, which serves the others' files) are signalled only once no other process runs.
    // False when the signals were held back or some process has a window.
    bool signalWindowless(const Look& now, const std::set<pid_t>& later = {})
    {
        if (!now.everyWindowTold || !now.withWindows.empty()) {
            heldBack_ = heldBack_ || !now.everyWindowTold;
            return false;
        }
        bool held = false;
        for (const pid_t pid : now.pids)
            held = isLeftToTheUser(pid, now) || held;
        if (held)
            return false;
        const bool othersRun = std::any_of(now.pids.begin(), now.pids.end(), [&](pid_t pid) { return !later.contains(pid); });
        bool reached = false;
        for (const pid_t pid : now.pids) {
            if (othersRun && later.contains(pid))
                continue;
            reached = true;
            if (signalled_.insert(pid).second)
                env_.sendTerminationSignal(pid);
        }
        return reached;
    }

    [[nodiscard]] bool askedAnything() const { return !asked_.empty() || !signalled_.empty(); }
    [[nodiscard]] bool wasAsked(pid_t pid) const { return asked_.contains(pid); }
    // Something of the application could not be reached politely.
    [[nodiscard]] bool leftToTheUser() const { return heldBack_ || unaskable_ || inTerminal_; }
    // A process of the application was left to the user in its terminal; with the process that
    // shows that terminal's window, where one could be told.
    [[nodiscard]] bool leftInTerminal() const { return inTerminal_; }
    [[nodiscard]] std::optional<pid_t> terminalShownBy() const { return terminalShownBy_; }

private:
    // A windowless process a signal must not reach: its windows would show on another display,
    // where this session cannot see them, or it runs in a terminal, where the user typed its work.
    bool isLeftToTheUser(pid_t pid, const Look& now)
    {
        if (env_.showsOnAnotherDisplay && env_.showsOnAnotherDisplay(pid)) {
            heldBack_ = true;
            return true;
        }
        const auto terminal = env_.terminalOf
            ? env_.terminalOf(pid, [&](pid_t owner) { return now.windowOwners.contains(owner); })
            : std::nullopt;
        if (!terminal)
            return false;
        inTerminal_ = true;
        if (!terminalShownBy_)
            terminalShownBy_ = terminal->shownBy;
        return true;
    }

    // Once: a window it opens later is its own question to the user (save the changes?), which a
    // second request would answer for them. A process whose windows are all the toolkit's own
    // (hidden, taking no request) or one that shows a window taking none cannot be asked.
    bool askProcess(pid_t pid, const std::vector<SessionWindow>& windows)
    {
        if (visited_.contains(pid))
            return false;
        bool sent = false;
        bool askable = false;
        for (const SessionWindow& window : windows) {
            if (window.pid != pid || window.kind != SessionWindows::Kind::main)
                continue;
            visited_.insert(pid);
            if (!window.takesCloseRequest) {
                unaskable_ = unaskable_ || window.state != SessionWindows::State::hidden;
                continue;
            }
            askable = true;
            if (session_->askToClose(window))
                sent = asked_.insert(pid).second || sent;
        }
        unaskable_ = unaskable_ || !askable;
        return sent;
    }

    const DesktopHostBridge::Environment& env_;
    std::unique_ptr<SessionWindows> session_;
    std::set<pid_t> visited_; // whose main windows were looked at
    std::set<pid_t> asked_;   // to whose windows a request went
    std::set<pid_t> signalled_;
    std::set<std::uint32_t> raised_; // questions brought forward
    bool heldBack_ = false;
    bool unaskable_ = false;
    bool inTerminal_ = false;
    std::optional<pid_t> terminalShownBy_;
};

// One quit request: which processes are the application's, and how far asking them has gone.
class QuitRun {
public:
    QuitRun(const InstalledAppRecord& app, const DesktopHostBridge::Environment& environment)
        : env_(environment), asker_(environment), app_(app), key_(environment.canonicalPathKey(app.bundleURL)),
          prefix_(prefixOf(key_))
    {
    }

    [[nodiscard]] bool isRefused() const
    {
        if (app_.bundleURL.isEmpty() || !app_.bundleURL.isAbsolute())
            return true;
        const QString own = env_.canonicalPathKey(env_.ownBundleURL);
        return own == key_ || own.startsWith(prefix_);
    }

    // One pass; a value when the run is decided. The first pass remembers whether any window
    // showed: an application that has none is signalled from the start, one that had only once its
    // windows had time to close (a pass numbered above lastPassWithoutSignals). A question it shows
    // decides the run at once: only the user can answer it.
    std::optional<AppQuitResult> pass(std::optional<int> number)
    {
        const PoliteAsker::Look now = asker_.look(applicationPIDs());
        if (now.pids.empty())
            return AppQuitResult::quit;
        if (!number)
            showedWindows_ = !now.withWindows.empty();
        if (!now.questions.empty()) {
            asker_.bringQuestionsForward(now);
            return AppQuitResult::asking;
        }
        asker_.askWindows(now);
        if (now.withWindows.empty() && (!showedWindows_ || (number && *number > DesktopHostBridge::lastPassWithoutSignals)))
            asker_.signalWindowless(now, runtimesServing(now.pids));
        // Nothing was asked and nothing may be: waiting would change nothing.
        if (!asker_.askedAnything() && asker_.leftToTheUser())
            return asker_.leftInTerminal() ? AppQuitResult::inTerminal : AppQuitResult::quitByHand;
        env_.sleep(DesktopHostBridge::passInterval);
        return std::nullopt;
    }

    AppQuitResult finalAnswer()
    {
        const PoliteAsker::Look now = asker_.look(applicationPIDs());
        if (now.pids.empty())
            return AppQuitResult::quit;
        if (!now.questions.empty()) {
            asker_.bringQuestionsForward(now);
            return AppQuitResult::asking;
        }
        if (std::any_of(now.withWindows.begin(), now.withWindows.end(), [&](pid_t pid) { return asker_.wasAsked(pid); }))
            return AppQuitResult::stillOpen;
        if (asker_.leftInTerminal())
            return AppQuitResult::inTerminal;
        return asker_.leftToTheUser() ? AppQuitResult::quitByHand : AppQuitResult::notQuit;
    }

    // The run's end, with the terminal it names: the process of its window as the session lists
    // it, where the run was left to one and its window could be told.
    AppQuitOutcome outcome(AppQuitResult result) const
    {
        AppQuitOutcome outcome{result, std::nullopt};
        const auto shownBy = asker_.terminalShownBy();
        if (result != AppQuitResult::inTerminal || !shownBy)
            return outcome;
        for (const RunningApplication& process : running_) {
            if (process.pid == *shownBy)
                outcome.terminal = processInfo(process, env_);
        }
        return outcome;
    }

private:
    // Those of the processes that run an AppImage another of them runs from: its runtime, which
    // serves the image's mount to the others.
    std::set<pid_t> runtimesServing(const std::vector<pid_t>& pids) const
    {
        std::vector<const RunningApplication*> processes;
        for (const RunningApplication& process : running_) {
            if (std::find(pids.begin(), pids.end(), process.pid) != pids.end())
                processes.push_back(&process);
        }
        std::set<pid_t> runtimes;
        for (const RunningApplication* runtime : processes) {
            const bool serves = runtime->executableURL && std::any_of(processes.begin(), processes.end(), [&](const RunningApplication* program) {
                return program != runtime && program->appImageURL
                    && env_.canonicalPathKey(*program->appImageURL) == env_.canonicalPathKey(*runtime->executableURL);
            });
            if (serves)
                runtimes.insert(runtime->pid);
        }
        return runtimes;
    }

    std::vector<pid_t> applicationPIDs()
    {
        running_ = env_.runningApplications();
        return applicationPIDsAmong(running_, app_, env_);
    }

    const DesktopHostBridge::Environment& env_;
    PoliteAsker asker_;
    const InstalledAppRecord& app_;
    QString key_;
    QString prefix_;
    bool showedWindows_ = false;
    std::vector<RunningApplication> running_; // as the last pass read them
};

} // namespace

DesktopHostBridge::Environment DesktopHostBridge::Environment::live(std::function<void(const FileURL&)> revealUnavailable)
{
    return Environment{
        [] { return RunningApplicationList::read(); },
        &plainDisplayName,
        [](const RunningAppsSnapshot& snapshot) { return RunningProcessInspector::merged(snapshot); },
        &SafetyBlocklistRules::canonicalPathKey,
        [](const FileURL& folder) { return RunningProcessInspector::runningPIDs(folder); },
        []() -> std::unique_ptr<SessionWindows> { return X11SessionWindows::open(); },
        [](pid_t pid) { ::kill(pid, SIGTERM); },
        &processShowsOnAnotherDisplay,
        [](pid_t pid, const std::function<bool(pid_t)>& showsWindows) { return ProcessTerminal::of(pid, showsWindows); },
        [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); },
        FileURL::fromPath(QCoreApplication::applicationDirPath()),
        ::getpid(),
        &itemOrLinkExists,
        [revealUnavailable](const FileURL& item) {
            FileManagerReveal::reveal(item, FileManagerReveal::openWithDesktop, revealUnavailable);
        },
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
    };
}

HostActions DesktopHostBridge::actions()
{
    return actions(Environment::live());
}

HostActions DesktopHostBridge::actions(Environment environment)
{
    const auto env = std::make_shared<const Environment>(std::move(environment));
    return HostActions{
        [env] { return captureRunningApps(*env); },
        [env] { return quitDockerApp(*env); },
        [env](const InstalledAppRecord& app) { return quitApp(app, *env); },
        [env](const InstalledAppRecord& app) { return isAsking(app, *env); },
        [env](const FileURL& url) { revealInFinder(url, *env); },
        [env](const QUrl& url) { openURL(url, *env); },
    };
}

RunningAppsSnapshot DesktopHostBridge::captureRunningApps(const Environment& environment)
{
    // The two readings each go through every process of /proc: the table is read on a thread of
    // its own while the applications are (with no thread to be had, after them). A scan waits for
    // both before the steps that look at the running programs start.
    const auto readTable = [&environment] { return environment.mergedWithProcesses({}); };
    std::future<RunningAppsSnapshot> table;
    try {
        table = std::async(std::launch::async, readTable);
    } catch (const std::system_error&) {
        table = std::async(std::launch::deferred, readTable);
    }
    QList<RunningAppProcessInfo> apps;
    for (const RunningApplication& app : environment.runningApplications()) {
        if (app.isTerminated)
            continue;
        apps.push_back(processInfo(app, environment));
    }
    RunningAppsSnapshot snapshot = table.get();
    snapshot.apps = std::move(apps);
    return snapshot;
}

bool DesktopHostBridge::quitDockerApp(const Environment& environment)
{
    std::vector<pid_t> pids;
    for (const RunningApplication& app : environment.runningApplications()) {
        if (!app.isTerminated && app.bundleID == QLatin1String(dockerBundleID) && app.pid != environment.ownPID)
            pids.push_back(app.pid);
    }
    if (pids.empty())
        return false;
    PoliteAsker asker(environment);
    const PoliteAsker::Look now = asker.look(std::move(pids));
    const bool asked = asker.askWindows(now);
    return asker.signalWindowless(now) || asked;
}

AppQuitOutcome DesktopHostBridge::quitApp(const InstalledAppRecord& app, const Environment& environment)
{
    QuitRun run(app, environment);
    if (run.isRefused())
        return {AppQuitResult::notQuit, std::nullopt};
    if (const auto decided = run.pass(std::nullopt))
        return run.outcome(*decided);
    for (int number = 0; number < numberedPasses; ++number) {
        if (const auto decided = run.pass(number))
            return run.outcome(*decided);
    }
    return run.outcome(run.finalAnswer());
}

bool DesktopHostBridge::isAsking(const InstalledAppRecord& app, const Environment& environment)
{
    const PoliteAsker asker(environment);
    return !asker.look(applicationPIDsAmong(environment.runningApplications(), app, environment)).questions.empty();
}

void DesktopHostBridge::revealInFinder(const FileURL& url, const Environment& environment)
{
    if (url.isEmpty() || !environment.itemExists(url))
        return;
    onGuiThread([reveal = environment.revealItem, url] { reveal(url); });
}

void DesktopHostBridge::openURL(const QUrl& url, const Environment& environment)
{
    if (url.scheme().toLower() != u"https" || url.host().isEmpty())
        return;
    onGuiThread([open = environment.openExternalURL, url] { open(url); });
}
