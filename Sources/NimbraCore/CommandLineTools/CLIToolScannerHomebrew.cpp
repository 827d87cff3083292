// The Homebrew listing of the package scanner.
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CLIToolListParsers::BrewFormula;
using CLIToolProtectionRules::BrewRuntime;

constexpr int maximumLinkHops = 40;

bool isFolderFollowingLinks(const FileURL& url)
{
    struct stat info {};
    return ::stat(url.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<FileURL> linkTarget(const FileURL& url)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(url.c_str(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return std::nullopt;
    const std::string target(buffer, size_t(length));
    if (target.front() == '/')
        return FileURL::fromNative(target);
    return url.deletingLastComponent().appendingNative(target);
}

// brew lives in <prefix>/bin next to <prefix>/Cellar. The executable is often a link into the
// Homebrew repository (<prefix>/Homebrew/bin/brew), and may be reached through links from other
// folders: the first step of the link chain that stands in such a bin folder names the prefix.
std::optional<FileURL> prefixFromLayout(const FileURL& brew)
{
    std::optional<FileURL> step = brew;
    for (int hop = 0; step && hop < maximumLinkHops; ++hop) {
        const auto folder = CLIToolFiles::resolved(step->deletingLastComponent());
        if (folder && folder->lastComponent() == QLatin1String("bin")) {
            const FileURL prefix = folder->deletingLastComponent();
            if (isFolderFollowingLinks(prefix.appending(QStringLiteral("Cellar"))))
                return prefix;
        }
        step = linkTarget(*step);
    }
    return std::nullopt;
}

QString plainComponent(const QString& text)
{
    const bool plain = !text.isEmpty() && !text.contains(QLatin1Char('/')) && text != QLatin1String(".")
        && text != QLatin1String("..");
    return plain ? text : QString();
}

// The keg's commands; a version that is not one plain folder name is never made into a path.
QStringList kegBinaries(const FileURL& keg, const QString& version)
{
    const QString folder = plainComponent(version);
    if (folder.isEmpty())
        return {};
    return CLIToolScanner::binaryNames(keg.appending(folder).appending(QStringLiteral("bin")));
}

std::vector<BrewRuntime> runtimesOf(const std::vector<BrewFormula>& formulae, const FileURL& prefix)
{
    const FileURL cellar = prefix.appending(QStringLiteral("Cellar"));
    QStringList primaryKeys;
    for (const char* command : {"python3", "node"}) {
        const FileURL binary = prefix.appending(QStringLiteral("bin/") + QLatin1String(command));
        primaryKeys << SafetyBlocklistRules::canonicalPathKey(CLIToolFiles::resolvedOrSelf(binary));
    }
    std::vector<BrewRuntime> runtimes;
    for (const BrewFormula& formula : formulae) {
        if (!CLIToolProtectionRules::isCoreRuntime(formula.name))
            continue;
        const QString kegKey = SafetyBlocklistRules::canonicalPathKey(cellar.appending(formula.name)) + QLatin1Char('/');
        const bool owns = std::any_of(primaryKeys.begin(), primaryKeys.end(),
                                      [&kegKey](const QString& key) { return key.startsWith(kegKey); });
        runtimes.push_back({formula.name, formula.version, formula.isLinked, owns});
    }
    return runtimes;
}

struct BrewContext {
    FileURL brew;
    FileURL prefix;
    QString prefixKey;
    QHash<QString, QStringList> dependents;
    std::optional<QString> loginShell;
    std::vector<BrewRuntime> runtimes;
};

CLIToolDraft brewDraft(const BrewFormula& formula, const BrewContext& context)
{
    const bool valid = CLIToolProtectionRules::isValidPackageName(formula.name);
    CLIToolDraft draft;
    draft.manager = CLIToolManager::brew;
    draft.name = formula.name;
    draft.version = formula.version;
    // An invalid name never becomes a path: its draft points at the prefix and is not measured.
    draft.installRoot = valid ? context.prefix.appending(QStringLiteral("Cellar/") + formula.name) : context.prefix;
    draft.binaries = valid ? kegBinaries(draft.installRoot, formula.version) : QStringList();
    draft.managerExecutable = context.brew;
    draft.prefixKey = context.prefixKey;
    draft.isLinked = formula.isLinked;
    draft.dependents = context.dependents.value(formula.name);
    draft.lockReason = CLIToolProtectionRules::lockReason(formula.name, CLIToolManager::brew, draft.dependents,
                                                          formula.pinned, draft.binaries, context.loginShell,
                                                          context.runtimes);
    draft.measuresSize = valid;
    return draft;
}

} // namespace

CLIToolScanner::Output CLIToolScanner::scanBrew(const FileURL& brew, std::stop_token stop) const
{
    Output output;
    const auto text = listingOutput(CLIToolCommands::brewListInvocation(brew), QStringLiteral("Homebrew"), output,
                                    false, stop);
    if (!text)
        return output;
    const QByteArray bytes = text->toUtf8();
    const auto parsed = CLIToolListParsers::brewFormulae(bytes);
    output.warnings += parsed.warnings;
    if (!parsed.succeeded) {
        output.warnings << QStringLiteral("Could not parse the Homebrew package list");
        output.listingSucceeded = false;
        return output;
    }
    BrewContext context;
    context.brew = brew;
    context.prefix = homebrewPrefix(brew, stop);
    context.prefixKey = SafetyBlocklistRules::canonicalPathKey(context.prefix);
    context.dependents = CLIToolListParsers::dependents(parsed.items, bytes);
    context.loginShell = loginShell_ ? loginShell_() : std::nullopt;
    context.runtimes = runtimesOf(parsed.items, context.prefix);
    const FileURL cellar = context.prefix.appending(QStringLiteral("Cellar"));
    for (const BrewFormula& formula : parsed.items) {
        CLIToolDraft draft = brewDraft(formula, context);
        // brew removes the keg from the Cellar (an invalid name never got a keg path).
        if (draft.installRoot != context.prefix)
            lockWhereUnchangeable(draft, {cellar, draft.installRoot});
        output.drafts.push_back(std::move(draft));
    }
    return output;
}

FileURL CLIToolScanner::homebrewPrefix(const FileURL& brew, std::stop_token stop) const
{
    if (const auto prefix = prefixFromLayout(brew))
        return *prefix;
    try {
        const ProcessOutput answer = runner_(CLIToolCommands::brewPrefixInvocation(brew), stop);
        const QString reported = answer.stdoutText.trimmed();
        if (answer.exitCode == 0 && reported.startsWith(QLatin1Char('/')) && !reported.contains(QLatin1Char('\n')))
            return CLIToolFiles::resolvedOrSelf(FileURL::fromPath(reported));
    } catch (const std::exception&) {
        // The listing itself succeeded; the folder above brew's own stands in below.
    }
    return CLIToolFiles::resolvedOrSelf(brew.deletingLastComponent()).deletingLastComponent();
}
