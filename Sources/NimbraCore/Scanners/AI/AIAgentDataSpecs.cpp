/*
 * Tells which AI agent owns a path below the home folder, whether that agent is running, and
 * whether a Codex release folder is no longer the current one. Ownership follows from the
 * home-relative components alone; activeSkipMessage passes the owner on to the matching process
 * test and words the answer. Those tests join a lookup by process name with a search for folder
 * fragments in the snapshot's executable paths. Codex releases leave this route: ownerTool marks
 * them separately, activeSkipMessage has no objection to them, and isSupersededCodexRelease judges
 * them by the package's "current" link. The folder name sets come from AgentDataFolders.
 */
#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/AgentDataFolders.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/AI/HomeRelativePath.h"
#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace SafetyRuleSupport;

namespace {

bool isRunningNamed(const RunningAppsSnapshot& snapshot, const QString& name)
{
    return RunningProcessInspector::isRunning(name, snapshot.executablePaths);
}

// Only the path is lower-cased, so needles must be written in lower case. Slashes around a needle
// make it match a whole folder name: "/antigravity-cli/" does not match a folder called
// my-antigravity-cli.
bool anyPathContains(const RunningAppsSnapshot& snapshot, std::initializer_list<const char*> needles)
{
    for (const QString& path : snapshot.executablePaths) {
        const QString lowered = path.toLower();
        for (const char* needle : needles) {
            if (lowered.contains(QLatin1String(needle)))
                return true;
        }
    }
    return false;
}

bool isAnyRunningNamed(const RunningAppsSnapshot& snapshot, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (isRunningNamed(snapshot, QString::fromLatin1(name)))
            return true;
    }
    return false;
}

// Describes the link itself instead of what it points at, which isSupersededCodexRelease needs to
// tell a link from a folder. A missing file and a failed call both give none.
std::optional<struct stat> lstatOf(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<std::string> linkDestination(const FileURL& link)
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long destination without reporting it and adds no terminator. A result that
    // fills the buffer may therefore be incomplete and is refused, and the string is then
    // shortened to the bytes really written.
    if (n <= 0 || size_t(n) >= buffer.size())
        return std::nullopt;
    buffer.resize(size_t(n));
    return buffer;
}

} // namespace

const QStringList& AIAgentDataSpecs::detectionPaths()
{
    static const QStringList table = makeList(
        {"orca/workspaces", "orca/local-evidence", ".gemini/logs", ".gemini/antigravity-cli/brain",
         ".gemini/antigravity-cli/conversations", ".gemini/antigravity/brain", ".gemini/antigravity/conversations",
         ".gemini/antigravity-ide/brain", ".gemini/antigravity-ide/conversations", ".codex/sessions", ".codex/cache",
         ".codex/packages", ".claude/projects", ".claude/file-history", ".claude/cache"});
    return table;
}

const QSet<QString>& AIAgentDataSpecs::antigravityFlavors()
{
    return AgentDataFolders::antigravityFlavors();
}

const QSet<QString>& AIAgentDataSpecs::antigravityAgedFolders()
{
    return AgentDataFolders::antigravityAgedFolders();
}

const QStringList& AIAgentDataSpecs::antigravitySimpleFolders()
{
    return AgentDataFolders::antigravitySimpleFolders();
}

const QSet<QString>& AIAgentDataSpecs::antigravitySimpleSet()
{
    return AgentDataFolders::antigravitySimpleSet();
}

const QSet<QString>& AIAgentDataSpecs::codexSimpleFolders()
{
    return AgentDataFolders::codexSimpleFolders();
}

const QSet<QString>& AIAgentDataSpecs::claudeProtectedProjectEntries()
{
    return AgentDataFolders::claudeProtectedProjectEntries();
}

const QSet<QString>& AIAgentDataSpecs::claudeCleanableFolders()
{
    return AgentDataFolders::claudeCleanableFolders();
}

// The first component picks the agent; only .gemini and .codex need a look further down.
std::optional<AIAgentDataSpecs::OwnerTool> AIAgentDataSpecs::ownerTool(const FileURL& url, const FileURL& homeDirectory)
{
    const auto parts = HomeRelativePath::foldedParts(url, homeDirectory);
    if (!parts || parts->isEmpty())
        return std::nullopt;
    const QStringList& p = *parts;
    if (p[0] == QLatin1String("orca"))
        return OwnerTool::orca;
    if (p[0] == QLatin1String(".gemini")) {
        // The .gemini folder itself and any subfolder not named below have no owner, so
        // activeSkipMessage raises no objection for them.
        if (p.size() < 2)
            return std::nullopt;
        if (p[1] == QLatin1String("antigravity-cli") || p[1] == QLatin1String("logs"))
            return OwnerTool::antigravityCLI;
        if (p[1] == QLatin1String("antigravity") || p[1] == QLatin1String("antigravity-ide"))
            return OwnerTool::antigravityApp;
        return std::nullopt;
    }
    if (p[0] == QLatin1String(".codex")) {
        // Matches only the release folder itself, .codex/packages/<package>/releases/<release>.
        // The releases folder with four components, or a file inside a release with six, stays
        // with the codex owner and is held back while Codex runs.
        if (p.size() == 5 && p[1] == QLatin1String("packages") && p[3] == QLatin1String("releases"))
            return OwnerTool::codexRelease;
        return OwnerTool::codex;
    }
    if (p[0] == QLatin1String(".claude"))
        return OwnerTool::claude;
    return std::nullopt;
}

std::optional<QString> AIAgentDataSpecs::activeSkipMessage(const FileURL& url, const FileURL& homeDirectory,
                                                           const RunningAppsSnapshot& snapshot)
{
    // None as the final answer covers two cases the caller cannot tell apart: no known owner, and
    // an owner that is not running.
    const auto owner = ownerTool(url, homeDirectory);
    if (!owner)
        return std::nullopt;
    switch (*owner) {
    case OwnerTool::antigravityCLI:
        if (isAntigravityCLIActive(snapshot))
            return QStringLiteral("Antigravity CLI is running; quit it first.");
        break;
    case OwnerTool::antigravityApp:
        if (isAntigravityAppActive(snapshot))
            return QStringLiteral("Antigravity is running; quit it first.");
        break;
    case OwnerTool::codex:
        if (isCodexActive(snapshot))
            return QStringLiteral("Codex is running; quit it first.");
        break;
    case OwnerTool::claude:
        if (isClaudeActive(snapshot))
            return QStringLiteral("Claude Code is running; quit it first.");
        break;
    // No process test applies to these two, so a release can be offered while Codex runs from
    // another one. Naming them instead of using a default lets the compiler warn when a new owner
    // is left out of the switch.
    case OwnerTool::orca:
    case OwnerTool::codexRelease:
        break;
    }
    return std::nullopt;
}

// The path fragment catches a helper with an unrelated name, such as a node binary started from
// inside an antigravity-cli folder.
bool AIAgentDataSpecs::isAntigravityCLIActive(const RunningAppsSnapshot& snapshot)
{
    return isAnyRunningNamed(snapshot, {"agy", "antigravity-cli"}) || anyPathContains(snapshot, {"/antigravity-cli/"});
}

bool AIAgentDataSpecs::isAntigravityAppActive(const RunningAppsSnapshot& snapshot)
{
    // A bundle identifier only has to contain the word, while the app name has to equal it apart
    // from case. A missing identifier becomes an empty string, which cannot match. Processes that
    // are not listed as apps are left to the path tests after the loop.
    for (const auto& app : snapshot.apps) {
        if (app.bundleID.value_or(QString()).toLower().contains(QLatin1String("antigravity"))
            || app.sanitizedName.toLower() == QLatin1String("antigravity"))
            return true;
    }
    return isRunningNamed(snapshot, QStringLiteral("Antigravity"))
        || anyPathContains(snapshot, {"/antigravity.app/", "/antigravity ide.app/"});
}

// Releases live below .codex/packages, so a process started from one of them counts as Codex
// whatever its name is.
bool AIAgentDataSpecs::isCodexActive(const RunningAppsSnapshot& snapshot)
{
    return isAnyRunningNamed(snapshot, {"codex", "codex-app-server", "codex-code-mode-host", "codex-exec-server"})
        || anyPathContains(snapshot, {"/.codex/packages/"});
}

bool AIAgentDataSpecs::isClaudeActive(const RunningAppsSnapshot& snapshot)
{
    return isRunningNamed(snapshot, QStringLiteral("claude"))
        || anyPathContains(snapshot, {"/share/claude/versions/", "/claude-code/"});
}

// Answers true only when the link proves that another release is in use; a missing, unreadable or
// odd link gives false, and the release is kept. With "current" pointing at releases/1.1, the
// folder releases/1.0 is superseded and releases/1.1 is not.
bool AIAgentDataSpecs::isSupersededCodexRelease(const FileURL& url, const FileURL& homeDirectory)
{
    const auto parts = HomeRelativePath::foldedParts(url, homeDirectory);
    // The count is tested before the indexing that relies on it. Hidden package and release
    // folders are left out.
    if (!parts || parts->size() != 5 || (*parts)[0] != QLatin1String(".codex")
        || (*parts)[1] != QLatin1String("packages") || (*parts)[3] != QLatin1String("releases")
        || hasLeadingDot((*parts)[2]) || hasLeadingDot((*parts)[4]))
        return false;
    if (!CleanerSupport::isRealFolder(url))
        return false;
    // Two levels up from <package>/releases/<release> is the package folder, where "current" lies
    // beside "releases".
    const FileURL packageFolder = url.deletingLastComponent().deletingLastComponent();
    const FileURL current = packageFolder.appendingNative("current");
    const auto currentStatus = lstatOf(current);
    // A real folder or file called "current" does not say which release is in use, so nothing can
    // be judged superseded.
    if (!currentStatus || !S_ISLNK(currentStatus->st_mode))
        return false;
    const auto destination = linkDestination(current);
    if (!destination || destination->empty())
        return false;
    // A relative destination counts from the folder that holds the link, as the file system
    // resolves it: "releases/1.1" becomes <package>/releases/1.1.
    const FileURL target = destination->front() == '/' ? FileURL::fromNative(*destination)
                                                       : packageFolder.appendingNative(*destination);

    const QString targetKey = SafetyBlocklistRules::canonicalPathKey(target);
    const QString releasesKey = SafetyBlocklistRules::canonicalPathKey(packageFolder.appendingNative("releases"));
    const QString urlKey = SafetyBlocklistRules::canonicalPathKey(url);
    // The closing slash limits the prefix test to whole names; without it a link to releases/1.10
    // would seem to lie inside releases/1.1.
    const QString urlPrefix = urlKey == QLatin1String("/") ? urlKey : urlKey + QLatin1Char('/');
    // Refuses a link that leads out of the releases folder, one that names this very release, and
    // one that points somewhere inside it, such as releases/1.1/bin when 1.1 is being judged.
    if (!targetKey.startsWith(releasesKey + QLatin1Char('/')) || targetKey == urlKey || targetKey.startsWith(urlPrefix))
        return false;
    // The linked release must exist as a real folder. If the link dangles, the release being
    // judged may be the last usable one.
    return CleanerSupport::isRealFolder(target);
}

// A name that is neither of the two variants gets the plain title, even when it is unknown.
QString AIAgentDataSpecs::antigravityFlavorTitle(const QString& name)
{
    const QString lowered = name.toLower();
    if (lowered == QLatin1String("antigravity-cli"))
        return QStringLiteral("Antigravity CLI");
    if (lowered == QLatin1String("antigravity-ide"))
        return QStringLiteral("Antigravity IDE");
    return QStringLiteral("Antigravity");
}

QString AIAgentDataSpecs::folderDisplayLabel(const QString& name)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("brain"), QStringLiteral("Session Artifacts (brain)")},
        {QStringLiteral("conversations"), QStringLiteral("Conversation History")},
        {QStringLiteral("annotations"), QStringLiteral("Annotations")},
        {QStringLiteral("implicit"), QStringLiteral("Implicit Context")},
        {QStringLiteral("log"), QStringLiteral("Logs")},
        {QStringLiteral("logs"), QStringLiteral("Logs")},
        {QStringLiteral("crashes"), QStringLiteral("Crash Reports")},
        {QStringLiteral("cache"), QStringLiteral("Cache")},
        {QStringLiteral("paste-cache"), QStringLiteral("Cache")},
        {QStringLiteral("scratch"), QStringLiteral("Scratch Files")},
        {QStringLiteral("sessions"), QStringLiteral("Session History")},
        {QStringLiteral("tmp"), QStringLiteral("Temporary Files")},
        {QStringLiteral("backups"), QStringLiteral("Backups")},
        {QStringLiteral("shell_snapshots"), QStringLiteral("Shell Snapshots")},
        {QStringLiteral("shell-snapshots"), QStringLiteral("Shell Snapshots")},
        {QStringLiteral("file-history"), QStringLiteral("File Edit History")},
        {QStringLiteral("downloads"), QStringLiteral("Downloads")},
        {QStringLiteral("telemetry"), QStringLiteral("Telemetry")},
    };
    // Only the exact spelling names the paste cache; other spellings read as a plain cache.
    if (name == QLatin1String("paste-cache"))
        return QStringLiteral("Paste Cache");
    // The lookup ignores case but the fallback keeps the spelling: "Sessions" reads "Session
    // History", "Paste-Cache" reads "Cache", and an unlisted name comes back unchanged.
    return labels.value(name.toLower(), name);
}

// Serves display only, because the result cannot be turned back into a path: a hyphen that belongs
// to a folder name also becomes a slash, so "-Users-me-my-app" reads "Users/me/my/app".
QString AIAgentDataSpecs::formatClaudeProjectName(const QString& name)
{
    QString readable = name.startsWith(QLatin1Char('-')) ? name.mid(1) : name;
    readable.replace(QLatin1Char('-'), QLatin1Char('/'));
    constexpr qsizetype limit = 48;
    if (readable.size() <= limit)
        return readable;
    // The end of a path tells projects apart best, so the front is cut. The ellipsis and the slash
    // use two of the 48 characters: a 60-character name keeps its last 46.
    return QString(QChar(0x2026)) + QLatin1Char('/') + readable.right(limit - 2);
}
