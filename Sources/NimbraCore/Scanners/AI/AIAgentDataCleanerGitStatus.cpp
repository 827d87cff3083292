// Whether an agent's git worktree can go without losing work: uncommitted changes, commits on no
// remote, a git operation under way and secrets that git does not track all keep it.
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCore/Scanners/Support/DeveloperEnvironmentDetector.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <set>

namespace {

using State = AIAgentDataCleaner::WorktreeGitState;

constexpr std::chrono::seconds gitTimeout{5};
constexpr qsizetype largestIgnoredListing = 16'777'215;
constexpr int deepestSearchedDepth = 5; // folders deeper than this are not entered

// Variables that would point git at another repository, index, object store or configuration
// than the worktree's own, so that another tree's answer would be taken for this one, or at other
// programs than git's own (its helpers, a pager, an external diff).
const std::vector<std::string>& redirectingGitVariables()
{
    static const std::vector<std::string> keys = {
        "GIT_DIR",           "GIT_WORK_TREE",        "GIT_INDEX_FILE",     "GIT_OBJECT_DIRECTORY",
        "GIT_COMMON_DIR",    "GIT_NAMESPACE",        "GIT_CONFIG",         "GIT_CONFIG_PARAMETERS",
        "GIT_CONFIG_COUNT",  "GIT_GRAFT_FILE",       "GIT_SHALLOW_FILE",   "GIT_ALTERNATE_OBJECT_DIRECTORIES",
        "GIT_REPLACE_REF_BASE", "GIT_NO_REPLACE_OBJECTS", "GIT_IMPLICIT_WORK_TREE", "GIT_PREFIX",
        "GIT_EXEC_PATH",     "GIT_EXTERNAL_DIFF",    "GIT_PAGER",          "PAGER",
        "GIT_CONFIG_SYSTEM", "GIT_ATTR_SOURCE",
    };
    return keys;
}

// The repository is the agent's, not the user's: its configuration may name programs git runs
// while it answers (a file-system monitor, hooks, a pager, content filters). Each is switched
// off on the command line, which outranks every configuration file; neither the system's nor the
// user's own configuration is read, and git takes no lock, so it writes nothing into the
// repository and runs no hook for a written index. A submodule's configuration is its own and
// names filters of its own, which status would run inside it: a worktree with submodules is not
// judged (see worktreeStatus).
std::vector<std::string> untrustedRepositoryArguments(const std::vector<std::string>& filterDrivers)
{
    std::vector<std::string> arguments = {"--no-pager",           "-c", "core.fsmonitor=false",
                                          "-c", "core.hooksPath=/dev/null", "-c", "core.pager=cat",
                                          "-c", "status.submoduleSummary=false"};
    for (const std::string& driver : filterDrivers) {
        for (const char* command : {"clean", "smudge", "process"})
            arguments.insert(arguments.end(), {"-c", "filter." + driver + "." + command + "="});
        arguments.insert(arguments.end(), {"-c", "filter." + driver + ".required=false"});
    }
    return arguments;
}

ProcessEnvironment untrustedRepositoryEnvironment()
{
    return {{"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_CONFIG_GLOBAL", "/dev/null"},
            {"GIT_OPTIONAL_LOCKS", "0"},
            {"GIT_TERMINAL_PROMPT", "0"}};
}

std::optional<ProcessOutput> runGit(const AIAgentDataCleaner::GitTools& tools, const FileURL& git,
                                    const FileURL& worktree, std::vector<std::string> arguments, std::stop_token stop,
                                    const std::vector<std::string>& filterDrivers = {})
{
    ProcessRunOptions options;
    options.executableURL = git;
    options.arguments = untrustedRepositoryArguments(filterDrivers);
    options.arguments.insert(options.arguments.end(), {"-C", worktree.native()});
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.timeout = gitTimeout;
    options.environment = untrustedRepositoryEnvironment();
    options.removingEnvironmentKeys = redirectingGitVariables();
    try {
        return tools.run(options, stop);
    } catch (...) {
        return std::nullopt; // could not start, timed out or stopped: nothing was verified
    }
}

std::optional<ProcessOutput> succeeded(std::optional<ProcessOutput> output)
{
    if (!output || output->exitCode != 0)
        return std::nullopt;
    return output;
}

bool isPointerFile(const FileURL& dotGit)
{
    struct stat st {};
    return ::lstat(dotGit.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutablePath(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

bool hasActiveGitOperationOrLock(const AIAgentDataCleaner::GitTools& tools, const FileURL& worktree,
                                 const FileURL& git, std::stop_token stop)
{
    const auto output = succeeded(runGit(tools, git, worktree, {"rev-parse", "--git-dir"}, stop));
    const QString dir = output ? output->stdoutText.trimmed() : QString();
    if (dir.isEmpty())
        return true;
    const FileURL gitDir = dir.startsWith(QLatin1Char('/')) ? FileURL::fromPath(dir) : worktree.appending(dir);
    // A git folder that cannot be examined cannot show that no operation is under way.
    struct stat folder {};
    if (::stat(gitDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return true;
    for (const char* marker :
         {"locked", "rebase-merge", "rebase-apply", "MERGE_HEAD", "CHERRY_PICK_HEAD", "BISECT_LOG", "REVERT_HEAD"}) {
        struct stat st {};
        if (::lstat(gitDir.appendingNative(marker).c_str(), &st) == 0)
            return true;
    }
    return false;
}

// The content filters the repository's configuration defines ("filter.<driver>.clean" and the
// like): git status runs a clean filter on every file whose content it compares. Empty when there
// are none; none when the list cannot be read or a driver's name could not be switched off on the
// command line (a "=" in it would end the key early).
std::optional<std::vector<std::string>> configuredFilterDrivers(const AIAgentDataCleaner::GitTools& tools,
                                                                const FileURL& git, const FileURL& worktree,
                                                                std::stop_token stop)
{
    const auto output = runGit(tools, git, worktree,
                               {"config", "--null", "--name-only", "--get-regexp", "^filter\\..*\\.[^.]*$"}, stop);
    if (!output || (output->exitCode != 0 && output->exitCode != 1))
        return std::nullopt;
    std::set<std::string> drivers;
    for (const QString& key : output->stdoutText.split(QChar(0), Qt::SkipEmptyParts)) {
        const qsizetype last = key.lastIndexOf(QLatin1Char('.'));
        const QString driver = key.mid(7, last - 7);
        if (!key.startsWith(QLatin1String("filter.")) || last <= 7 || driver.contains(QLatin1Char('='))
            || driver.contains(QLatin1Char('\n')) || driver.contains(QChar::ReplacementCharacter))
            return std::nullopt;
        drivers.insert(driver.toStdString());
    }
    return std::vector<std::string>(drivers.begin(), drivers.end());
}

// Whether the index holds a submodule (an entry of mode 160000); none when it cannot be read.
std::optional<bool> hasSubmodules(const AIAgentDataCleaner::GitTools& tools, const FileURL& git,
                                  const FileURL& worktree, std::stop_token stop)
{
    const auto output = succeeded(runGit(tools, git, worktree, {"ls-files", "-z", "--format=%(objectmode)"}, stop));
    if (!output)
        return std::nullopt;
    for (const QString& mode : output->stdoutText.split(QChar(0), Qt::SkipEmptyParts)) {
        if (mode == QLatin1String("160000"))
            return true;
    }
    return false;
}

int countLines(const QString& text)
{
    static const QRegularExpression newline(QStringLiteral("[\\n\\r\\v\\f\\x{0085}\\x{2028}\\x{2029}]"));
    return int(text.split(newline, Qt::SkipEmptyParts).size());
}

// The number of commits on HEAD that no remote-tracking branch holds; none when unreadable.
std::optional<long long> localCommitCount(const ProcessOutput& output)
{
    const QStringList pieces = output.stdoutText.trimmed().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                 Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    bool ok = false;
    const long long value = pieces.front().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// Whether git's list of ignored untracked files names a protected file; none when the list
// cannot be trusted.
std::optional<bool> ignoredListingHasProtectedFile(const std::optional<ProcessOutput>& output)
{
    if (!output || output->exitCode != 0 || !output->stderrText.isEmpty())
        return std::nullopt;
    const QString& listing = output->stdoutText;
    if (listing.toUtf8().size() > largestIgnoredListing || (!listing.isEmpty() && !listing.endsWith(QChar(0))))
        return std::nullopt;
    for (const QString& entry : listing.split(QChar(0), Qt::SkipEmptyParts)) {
        const QStringList pieces = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && AIAgentDataCleaner::isProtectedFileName(pieces.back()))
            return true;
    }
    return false;
}

bool isSkippedLocalDirectory(const QString& lowered)
{
    static const QSet<QString> names = {
        QStringLiteral(".git"),   QStringLiteral("target"),     QStringLiteral("node_modules"), QStringLiteral(".godot"),
        QStringLiteral("build"),  QStringLiteral(".gradle"),    QStringLiteral("pods"),         QStringLiteral(".next"),
        QStringLiteral(".nuxt"),  QStringLiteral(".dart_tool"), QStringLiteral(".venv"),        QStringLiteral("venv"),
        QStringLiteral("__pycache__"), QStringLiteral(".turbo"), QStringLiteral("dist"),
    };
    return names.contains(lowered);
}

} // namespace

AIAgentDataCleaner::GitTools AIAgentDataCleaner::GitTools::live()
{
    return {ProcessRunner::live(), &AIAgentDataCleaner::resolveGitExecutable};
}

AIAgentDataCleaner::WorktreeGitState AIAgentDataCleaner::liveWorktreeStatus(const FileURL& worktree, std::stop_token stop)
{
    return worktreeStatus(worktree, GitTools::live(), std::move(stop));
}

AIAgentDataCleaner::WorktreeGitState AIAgentDataCleaner::worktreeStatus(const FileURL& worktree, const GitTools& tools,
                                                                        std::stop_token stop)
{
    if (!isPointerFile(worktree.appendingNative(".git")))
        return State::unknown();
    const auto git = tools.gitExecutable ? tools.gitExecutable() : std::nullopt;
    if (!git)
        return State::unknown();
    if (hasActiveGitOperationOrLock(tools, worktree, *git, stop))
        return State::dirty(1);
    const auto filterDrivers = configuredFilterDrivers(tools, *git, worktree, stop);
    if (!filterDrivers)
        return State::unknown();
    // Status looks into each submodule with a git of its own, which reads the submodule's own
    // configuration and runs the filters it names, and the commit count below does not see a
    // submodule's own commits. Such a worktree is kept.
    const auto submodules = hasSubmodules(tools, *git, worktree, stop);
    if (!submodules || *submodules)
        return State::unknown();

    const auto status = succeeded(runGit(tools, *git, worktree,
                                         {"status", "--porcelain", "--untracked-files=normal", "--ignore-submodules=none"},
                                         stop, *filterDrivers));
    if (!status)
        return State::unknown();
    if (const int changed = countLines(status->stdoutText); changed > 0)
        return State::dirty(changed);

    const auto revList = succeeded(runGit(tools, *git, worktree, {"rev-list", "--count", "HEAD", "--not", "--remotes"}, stop));
    const auto commits = revList ? localCommitCount(*revList) : std::nullopt;
    if (!commits)
        return State::unknown();
    if (*commits >= 1)
        return State::unpushed(int(std::min<long long>(*commits, INT_MAX)));

    if (hasProtectedLocalFiles(worktree, 0))
        return State::dirty(1);
    const auto ignored = ignoredListingHasProtectedFile(
        runGit(tools, *git, worktree, {"ls-files", "--others", "--ignored", "--exclude-standard", "-z"}, stop));
    if (!ignored)
        return State::unknown();
    return *ignored ? State::dirty(1) : State::clean();
}

std::optional<FileURL> AIAgentDataCleaner::resolveGitExecutable()
{
    std::vector<const char*> locations = {"/opt/homebrew/bin/git", "/usr/local/bin/git",
                                          "/Library/Developer/CommandLineTools/usr/bin/git",
                                          "/Applications/Xcode.app/Contents/Developer/usr/bin/git"};
    // Where git comes with Xcode, /usr/bin/git is a stand-in that offers to install the developer
    // tools until they are there; a Linux distribution installs the real git at that place.
#ifdef __linux__
    const bool systemGitIsReal = true;
#else
    const bool systemGitIsReal = DeveloperEnvironmentDetector::hasInstalledSimctl(
        QProcessEnvironment::systemEnvironment(), FileURL::fromPath(QStringLiteral("/Applications")),
        FileURL::fromPath(QStringLiteral("/var/db/xcode_select_link")));
#endif
    if (systemGitIsReal)
        locations.push_back("/usr/bin/git");
    for (const char* location : locations) {
        if (isExecutablePath(location))
            return FileURL::fromNative(location);
    }
    return std::nullopt;
}

bool AIAgentDataCleaner::isProtectedFileName(const QString& name)
{
    const QString lowered = name.toLower();
    if (lowered == QLatin1String(".env") || lowered == QLatin1String("local.properties"))
        return true;
    if (lowered.startsWith(QLatin1String(".env.")) && lowered != QLatin1String(".env.example")
        && lowered != QLatin1String(".env.sample") && lowered != QLatin1String(".env.template"))
        return true;
    const qsizetype dot = lowered.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(lowered).mid(dot + 1);
    return extension == QLatin1String("keystore") || extension == QLatin1String("jks")
        || extension == QLatin1String("p12") || extension == QLatin1String("pem");
}

bool AIAgentDataCleaner::hasProtectedLocalFiles(const FileURL& folder, int depth)
{
    const OwnedDescriptor dir(::open(folder.c_str(), noFollowFolderFlags));
    if (!dir)
        return true;
    std::vector<std::string> names;
    std::array<char, 32768> buffer{};
    if (forEachDirectoryEntry(dir.get(), buffer.data(), buffer.size(),
                              [&](std::string_view name, unsigned char) { names.emplace_back(name); })
        != 0)
        return true;
    for (const std::string& name : names) {
        const QString lowered = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
        struct stat st {};
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return true;
        }
        if (S_ISDIR(st.st_mode)) {
            if (depth > deepestSearchedDepth || isSkippedLocalDirectory(lowered))
                continue;
            if (hasProtectedLocalFiles(folder.appendingNative(name), depth + 1))
                return true;
        } else if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && isProtectedFileName(lowered)) {
            return true;
        }
    }
    return false;
}
