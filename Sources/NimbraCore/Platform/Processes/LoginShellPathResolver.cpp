/*
 * Builds one PATH text from what the login shell prints and a fixed list of tool folders, then
 * looks commands up along it. The first request starts bootstrap() on its own thread and keeps the
 * shared future; later requests wait on that same future. Shell folders go in ahead of the
 * fallback folders and merge() keeps first occurrences, so the shell's order wins. Lookups go
 * through candidates(), which examines the files anew on each call: only the PATH text is kept.
 */
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"

#include "NimbraCore/Platform/Places/UserAccount.h"

#include <QDir>
#include <QVersionNumber>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The markers must stay equal to startMarker and endMarker, or extractPath() finds nothing. They
// set the PATH apart from what startup files print.
const char* const probeCommand = "printf \"__PATH_START__%s__PATH_END__\" \"$PATH\"";

QStringList nodeVersionNames(const QString& home)
{
    return QDir(home + QStringLiteral("/.nvm/versions/node"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// "v22.1.0" and "22.1.0" both give 22.1.0. A name without a leading number gives a null version,
// which ranks below numbered ones.
QVersionNumber versionOf(const QString& name)
{
    const bool prefixed = name.startsWith(QLatin1Char('v')) || name.startsWith(QLatin1Char('V'));
    return QVersionNumber::fromString(prefixed ? name.mid(1) : name);
}

bool ownedByUserOrRoot(const struct stat& info)
{
    return info.st_uid == ::getuid() || info.st_uid == 0;
}

// Mode 0755 passes; 0777 does not, nor does 1777, since the sticky bit is not considered. stat
// follows links, so the folder reached is the one judged.
bool trustedFolder(const FileURL& folder)
{
    struct stat info{};
    return !folder.isEmpty() && ::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) == 0
        && ownedByUserOrRoot(info);
}

std::optional<FileURL> resolvedLocation(const FileURL& url)
{
    char* resolved = ::realpath(url.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    FileURL result = FileURL::fromNative(resolved);
    std::free(resolved);
    return result;
}

// A slash would let a name such as "../x" leave the PATH folder it is appended to.
bool isPlainCommandName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

LoginShellPathResolver::Dependencies LoginShellPathResolver::Dependencies::live()
{
    return Dependencies{&UserAccount::loginShell, QDir::homePath(), ProcessRunner::live(), std::chrono::seconds(5)};
}

LoginShellPathResolver& LoginShellPathResolver::shared()
{
    // Held by pointer, so no destructor runs at exit, where it would wait for a running probe.
    static LoginShellPathResolver* resolver = new LoginShellPathResolver(Dependencies::live());
    return *resolver;
}

LoginShellPathResolver::LoginShellPathResolver(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

LoginShellPathResolver::~LoginShellPathResolver() = default;

QString LoginShellPathResolver::resolvedPathString()
{
    std::shared_future<QString> probe;
    {
        // The lock covers only starting the probe and copying the future; the wait happens after
        // it is released. Should std::async throw, pending_ stays empty and the next call tries
        // again.
        std::lock_guard lock(mutex_);
        if (!pending_)
            pending_ = std::async(std::launch::async, [this] { return bootstrap(); }).share();
        probe = *pending_;
    }
    return probe.get();
}

QString LoginShellPathResolver::bootstrap() const
{
    QStringList folders = shellDirectories();
    folders += fallbackDirectories(dependencies_.homeDirectory, nodeVersionNames(dependencies_.homeDirectory));
    return merge(folders, dependencies_.homeDirectory).join(QLatin1Char(':'));
}

QStringList LoginShellPathResolver::shellDirectories() const
{
    const std::optional<FileURL> shell = dependencies_.loginShell ? dependencies_.loginShell() : std::nullopt;
    if (!shell || !dependencies_.run)
        return {};
    ProcessRunOptions options;
    options.executableURL = *shell;
    // -l and -i make the shell read both its login and its interactive startup files, so a PATH
    // set in either counts.
    options.arguments = {"-lic", probeCommand};
    options.environment = ProcessEnvironment{{"SHELL_SESSIONS_DISABLE", "1"}};
    options.timeout = dependencies_.probeTimeout;
    try {
        const ProcessOutput output = dependencies_.run(options, {});
        return extractPath(output.stdoutText).value_or(QStringList());
    } catch (const std::exception&) {
        return {}; // no shell, a start failure or a time-out: the fallback folders stand alone
    }
}

std::optional<QStringList> LoginShellPathResolver::extractPath(const QString& shellOutput)
{
    const QLatin1String start(startMarker);
    const qsizetype begin = shellOutput.indexOf(start);
    if (begin < 0)
        return std::nullopt;
    const qsizetype contentStart = begin + start.size();
    // Searched from the end of the start marker. For "hi__PATH_START__/a::/b__PATH_END__" the
    // content starts at 2 + 14 = 16 and ends at 22, giving /a and /b.
    const qsizetype end = shellOutput.indexOf(QLatin1String(endMarker), contentStart);
    if (end < 0)
        return std::nullopt;
    return shellOutput.mid(contentStart, end - contentStart).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList LoginShellPathResolver::fallbackDirectories(const QString& home, const QStringList& nodeVersionNames)
{
    QStringList names = nodeVersionNames;
    // Newest first, by version number: v22 comes before v9.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QVersionNumber::compare(versionOf(a), versionOf(b));
        // Equal versions, such as "v22.1.0" and "22.1.0", fall back to the text, so the unsorted
        // listing cannot affect the order.
        return order != 0 ? order > 0 : a > b;
    });
    QStringList folders;
    for (const QString& name : names)
        folders << home + QStringLiteral("/.nvm/versions/node/") + name + QStringLiteral("/bin");
    folders << home + QStringLiteral("/.cargo/bin") << home + QStringLiteral("/development/flutter/bin")
            << QStringLiteral("/opt/homebrew/bin") << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin")
            << QStringLiteral("/bin") << QStringLiteral("/usr/sbin") << QStringLiteral("/sbin");
    return folders;
}

QStringList LoginShellPathResolver::merge(const QStringList& entries, const QString& home)
{
    QStringList merged;
    for (const QString& entry : entries) {
        // mid(1) keeps the slash: "~/bin" becomes home + "/bin". "~name/bin" is not expanded and
        // drops out below as relative.
        const QString folder = entry.startsWith(QLatin1String("~/")) ? home + entry.mid(1) : entry;
        // A relative entry names a different folder in every working folder a tool runs in.
        if (!folder.startsWith(QLatin1Char('/')) || merged.contains(folder))
            continue;
        merged << folder;
    }
    return merged;
}

std::vector<FileURL> LoginShellPathResolver::candidates(const QString& name)
{
    std::vector<FileURL> found;
    if (!isPlainCommandName(name))
        return found;
    for (const QString& folder : resolvedPathString().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const FileURL candidate = FileURL::fromPath(folder).appending(name);
        if (isTrustedExecutable(candidate))
            found.push_back(candidate);
    }
    return found;
}

std::optional<FileURL> LoginShellPathResolver::resolveCLI(const QString& name)
{
    std::vector<FileURL> found = candidates(name);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<FileURL> LoginShellPathResolver::resolveAllCLIs(const QString& name)
{
    std::vector<FileURL> distinct;
    std::vector<FileURL> identities;
    for (const FileURL& candidate : candidates(name)) {
        // With /bin a link to /usr/bin, the same tool found in both has one identity and is listed
        // once, under the folder that comes first.
        const FileURL identity = resolvedLocation(candidate).value_or(candidate);
        if (std::find(identities.begin(), identities.end(), identity) != identities.end())
            continue;
        identities.push_back(identity);
        distinct.push_back(candidate);
    }
    return distinct;
}

bool LoginShellPathResolver::isTrustedExecutable(const FileURL& url)
{
    struct stat info{};
    if (!url.isAbsolute() || ::stat(url.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // These bits belong to the file a link leads to. Group writing is refused here: 0755 passes,
    // 0775 does not.
    if (::access(url.c_str(), X_OK) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !ownedByUserOrRoot(info))
        return false;
    if (!trustedFolder(url.deletingLastComponent()))
        return false;
    // A link in a sound folder may still lead into a folder anyone can write to.
    const std::optional<FileURL> resolved = resolvedLocation(url);
    return resolved && trustedFolder(resolved->deletingLastComponent());
}
