#include "NimbraApp/Platform/DesktopHostBridge.h"

#include "NimbraApp/Platform/FileManagerReveal.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Processes/RunningApplicationList.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QSet>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>
#include <set>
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

std::optional<QString> programOfEntry(const FileURL& entry)
{
    if (!entry.native().ends_with(".desktop"))
        return std::nullopt;
    const auto parsed = DesktopEntry::read(entry);
    const auto arguments = parsed ? parsed->execArguments() : std::nullopt;
    if (!arguments || arguments->isEmpty())
        return std::nullopt;
    const QString program = FileURL::fromPath(arguments->first()).lastComponent();
    if (program.isEmpty() || AppUninstallExecutor::isLauncherProgram(program))
        return std::nullopt;
    return program;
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

// One quit request: which applications match, and who has been asked or signalled already.
class QuitRun {
public:
    QuitRun(const QString& bundleID, const FileURL& bundleURL, const std::vector<FileURL>& otherEntries,
            const DesktopHostBridge::Environment& environment)
        : env_(environment), bundleURL_(bundleURL), wantedID_(bundleID.toLower()),
          key_(environment.canonicalPathKey(bundleURL)), prefix_(prefixOf(key_))
    {
        // What any launcher of the application starts is the application: UXTerm's xterm is XTerm's.
        if (!environment.entryProgram)
            return;
        for (const FileURL& entry : otherEntries) {
            if (const auto program = environment.entryProgram(entry))
                programs_.insert(*program);
        }
        if (const auto program = environment.entryProgram(bundleURL))
            programs_.insert(*program);
    }

    [[nodiscard]] bool isRefused() const
    {
        if (bundleURL_.isEmpty() || !bundleURL_.isAbsolute())
            return true;
        const QString own = env_.canonicalPathKey(env_.ownBundleURL);
        return own == key_ || own.startsWith(prefix_);
    }

    // Returns whether anything matched.
    bool askMatching()
    {
        const auto pids = matchingPIDs();
        for (pid_t pid : pids) {
            if (asked_.insert(pid).second)
                env_.requestQuit(pid);
        }
        return !pids.empty();
    }

    // One pass; a value when the run is decided.
    std::optional<bool> pass(bool signalsAllowed)
    {
        if (!askMatching()) {
            const auto leftovers = processesInside();
            if (leftovers.empty())
                return true;
            if (signalsAllowed) {
                for (pid_t pid : leftovers) {
                    if (signalled_.insert(pid).second)
                        env_.sendTerminationSignal(pid);
                }
            }
        }
        env_.sleep(DesktopHostBridge::passInterval);
        return std::nullopt;
    }

    bool finalAnswer() { return matchingPIDs().empty() && processesInside().empty(); }

private:
    bool matches(const RunningApplication& app) const
    {
        if (app.bundleURL) {
            const QString key = env_.canonicalPathKey(*app.bundleURL);
            if (key == key_ || key.startsWith(prefix_))
                return true;
        }
        if (app.executableURL && programs_.contains(app.executableURL->lastComponent()))
            return true;
        return !wantedID_.isEmpty() && app.bundleID && app.bundleID->toLower() == wantedID_;
    }

    std::vector<pid_t> matchingPIDs() const
    {
        std::vector<pid_t> pids;
        for (const RunningApplication& app : env_.runningApplications()) {
            if (!app.isTerminated && app.pid != env_.ownPID && matches(app))
                pids.push_back(app.pid);
        }
        return pids;
    }

    std::vector<pid_t> processesInside() const
    {
        auto pids = env_.runningPIDsInside(bundleURL_);
        std::erase(pids, env_.ownPID);
        return pids;
    }

    const DesktopHostBridge::Environment& env_;
    FileURL bundleURL_;
    QString wantedID_;
    QString key_;
    QString prefix_;
    QSet<QString> programs_;
    std::set<pid_t> asked_;
    std::set<pid_t> signalled_;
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
        [](pid_t pid) { return ::kill(pid, SIGTERM) == 0; },
        [](pid_t pid) { ::kill(pid, SIGTERM); },
        [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); },
        &programOfEntry,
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
        [env](const QString& bundleID, const FileURL& bundleURL, const std::vector<FileURL>& otherEntries) {
            return quitApp(bundleID, bundleURL, *env, otherEntries);
        },
        [env](const FileURL& url) { revealInFinder(url, *env); },
        [env](const QUrl& url) { openURL(url, *env); },
    };
}

RunningAppsSnapshot DesktopHostBridge::captureRunningApps(const Environment& environment)
{
    RunningAppsSnapshot snapshot;
    for (const RunningApplication& app : environment.runningApplications()) {
        if (app.isTerminated)
            continue;
        snapshot.apps.push_back(RunningAppProcessInfo{
            app.bundleID, environment.sanitizeDisplayName(app.localizedName.value_or(QString())), app.bundleURL,
            app.executableURL});
    }
    return environment.mergedWithProcesses(snapshot);
}

bool DesktopHostBridge::quitDockerApp(const Environment& environment)
{
    bool delivered = false;
    for (const RunningApplication& app : environment.runningApplications()) {
        if (!app.isTerminated && app.bundleID == QLatin1String(dockerBundleID) && app.pid != environment.ownPID)
            delivered = environment.requestQuit(app.pid) || delivered;
    }
    return delivered;
}

bool DesktopHostBridge::quitApp(const QString& bundleID, const FileURL& bundleURL, const Environment& environment,
                                const std::vector<FileURL>& otherEntries)
{
    QuitRun run(bundleID, bundleURL, otherEntries, environment);
    if (run.isRefused())
        return false;
    const bool nothingAtStart = !run.askMatching();
    if (const auto decided = run.pass(nothingAtStart))
        return *decided;
    for (int number = 0; number < numberedPasses; ++number) {
        if (const auto decided = run.pass(nothingAtStart || number > lastPassWithoutSignals))
            return *decided;
    }
    return run.finalAnswer();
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
