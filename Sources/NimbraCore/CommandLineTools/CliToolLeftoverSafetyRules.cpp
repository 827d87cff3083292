// The rules for removing the leftovers of one command-line package: its folder in ~/.config, in
// ~/.cache or in ~/Library/Application Support, and its own dot-folder in the home folder.
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/SafetyRuleSupport.h"

#include <QTextBoundaryFinder>

using namespace SafetyRuleSupport;

namespace {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString foldedName(const QString& name)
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

SafetyVerdict SafetyBlocklistRules::cliToolLeftoverViolation(const FileURL& url, const QString& relative,
                                                             const QString& toolName) const
{
    const auto outOfScope = blocked(url, "cli-leftover-scope");
    const QStringList s = segments(relative);
    const QString tool = foldedName(toolName);
    if (s.isEmpty())
        return blocked(url, "library-scope");

    QString exactLeaf = toolName;
    if (s[0] == QLatin1String(".config") || s[0] == QLatin1String(".cache")) {
        if (s.size() != 2 || s[1] != tool)
            return outOfScope;
        if (tool.startsWith(QLatin1String("com.apple.")))
            return blocked(url, "apple-owned");
    } else if (s[0] == QLatin1String("library")) {
        if (s.size() != 3 || s[1] != QLatin1String("application support") || s[2] != tool)
            return outOfScope;
        if (tool.startsWith(QLatin1String("com.apple.")))
            return blocked(url, "apple-owned");
        if (systemSupportFolders().contains(tool))
            return blocked(url, "system-support-folder");
        if (sharedSupportFolders().contains(tool))
            return blocked(url, "shared-vendor-folder");
    } else if (s[0].startsWith(QLatin1Char('.'))) {
        const auto dotKey = cliToolDotDirKey(toolName);
        if (s.size() != 1 || protectedToolDotDirs().contains(s[0]) || !dotKey
            || *dotKey != homeKey_ + QLatin1Char('/') + s[0])
            return outOfScope;
        exactLeaf = QLatin1Char('.') + toolName;
    } else {
        return outOfScope;
    }
    // The folded match admits every spelling of the name; on a case-sensitive file system only the
    // entry named exactly after the tool is its own.
    const auto exact = exactHomeRelativeComponents(url);
    if (!exact || exact->size() != s.size() || exact->last() != exactLeaf)
        return outOfScope;
    return std::nullopt;
}

std::optional<QString> SafetyBlocklistRules::cliToolDotDirKey(const QString& toolName) const
{
    if (graphemeCount(toolName) < 3 || toolName.contains(QLatin1Char('/')) || toolName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    return homeKey_ + QStringLiteral("/.") + foldedName(toolName);
}
