// The rules for removing the leftovers of one command-line package: its folder directly in the
// configuration, cache or data folder ($XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_DATA_HOME) and its
// own dot-folder in the home folder.
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"

#include <QTextBoundaryFinder>

using namespace SafetyRuleSupport;

namespace {

int toolNameGraphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString foldedToolName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

const QSet<QString>& SafetyBlocklistRules::protectedToolDotDirs()
{
    static const QSet<QString> table = makeSet(
        {".npm", ".nvm", ".bun", ".pnpm-store", ".cargo", ".rustup", ".local", ".config", ".cache", ".trash",
         ".zsh_sessions", ".oh-my-zsh", ".pyenv", ".rbenv", ".gem", ".gradle", ".android", ".m2", ".pub-cache",
         ".swiftpm", ".colima", ".orbstack", ".lima", ".git", ".vscode", ".cursor", ".vim", ".zsh", ".bash",
         ".emacs.d", ".tmux", ".subversion", ".ssh", ".gnupg", ".docker", ".kube"});
    return table;
}

// The tool's folder directly inside the configuration, cache or data folder, spelled exactly as
// the tool is named. None when the key lies directly in none of them.
std::optional<SafetyVerdict> SafetyBlocklistRules::mappedToolLeftoverVerdict(const FileURL& url, const QString& key,
                                                                             const QString& toolName) const
{
    const QString tool = foldedToolName(toolName);
    for (const Place* folder : {&configHome_, &cacheHome_, &dataHome_}) {
        const auto below = segmentsBelow(key, *folder);
        if (!below || below->size() != 1)
            continue;
        if ((*below)[0] != tool)
            return SafetyVerdict(blocked(url, "cli-leftover-scope"));
        if (tool.startsWith(QLatin1String("com.apple.")))
            return SafetyVerdict(blocked(url, "apple-owned"));
        // The configuration and data folders are where applications keep their support files.
        if (folder != &cacheHome_) {
            if (systemSupportFolders().contains(tool) || PlatformLocations::sharedDesktopEntryNames().contains(tool))
                return SafetyVerdict(blocked(url, "system-support-folder"));
            if (sharedSupportFolders().contains(tool))
                return SafetyVerdict(blocked(url, "shared-vendor-folder"));
        }
        // The folded match admits every spelling of the name; on a case-sensitive file system only
        // the entry named exactly after the tool is its own.
        const auto exact = exactBelow(url, *folder);
        if (!exact || exact->size() != 1 || exact->first() != toolName)
            return SafetyVerdict(blocked(url, "cli-leftover-scope"));
        return SafetyVerdict();
    }
    return std::nullopt;
}

SafetyVerdict SafetyBlocklistRules::cliToolLeftoverViolation(const FileURL& url, const QString& relative,
                                                             const QString& toolName) const
{
    if (auto mapped = mappedToolLeftoverVerdict(url, canonicalPathKey(url), toolName))
        return *mapped;
    const auto outOfScope = blocked(url, "cli-leftover-scope");
    const QStringList s = segments(relative);
    if (s.isEmpty())
        return blocked(url, "library-scope");
    const auto dotKey = cliToolDotDirKey(toolName);
    if (s.size() != 1 || !s[0].startsWith(QLatin1Char('.')) || protectedToolDotDirs().contains(s[0]) || !dotKey
        || *dotKey != homeKey_ + QLatin1Char('/') + s[0])
        return outOfScope;
    const auto exact = exactHomeRelativeComponents(url);
    if (!exact || exact->size() != 1 || exact->last() != QLatin1Char('.') + toolName)
        return outOfScope;
    return std::nullopt;
}

std::optional<QString> SafetyBlocklistRules::cliToolDotDirKey(const QString& toolName) const
{
    if (toolNameGraphemeCount(toolName) < 3 || toolName.contains(QLatin1Char('/')) || toolName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    return homeKey_ + QStringLiteral("/.") + foldedToolName(toolName);
}
