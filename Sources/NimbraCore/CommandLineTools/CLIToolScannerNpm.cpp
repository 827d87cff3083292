// The npm listing of the package scanner.
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

#include <set>
#include <sys/stat.h>

namespace {

const QString npmLabel = QStringLiteral("npm");

CLIToolDraft npmDraft(const CLIToolListParsers::NpmPackage& package, const FileURL& npm, const FileURL& root,
                      const QString& prefixKey)
{
    const bool valid = CLIToolProtectionRules::isValidPackageName(package.name);
    CLIToolDraft draft;
    draft.manager = CLIToolManager::npm;
    draft.name = package.name;
    draft.version = package.version;
    draft.installRoot = valid ? CLIToolFiles::resolvedOrSelf(root.appending(package.name)) : root;
    if (valid) {
        if (const auto manifest = CLIToolFiles::readManifest(draft.installRoot.appending(QStringLiteral("package.json"))))
            draft.binaries = CLIToolListParsers::binNames(*manifest, package.name);
    }
    draft.managerExecutable = npm;
    draft.prefixKey = prefixKey;
    draft.isLinked = package.isLinked;
    draft.lockReason = CLIToolProtectionRules::lockReason(package.name, CLIToolManager::npm, {}, false, {},
                                                          std::nullopt, {});
    draft.measuresSize = valid && !package.isLinked;
    return draft;
}

// What `npm uninstall -g` changes for a package: the global folder, its scope's folder, the entry
// itself unless it is a link, and, for a package with commands, the command folder of npm's prefix
// (<prefix>/bin beside <prefix>/lib/node_modules).
std::vector<FileURL> npmChangedFolders(const FileURL& root, const CLIToolDraft& draft)
{
    const FileURL entry = root.appending(draft.name);
    std::vector<FileURL> folders{root};
    if (entry.deletingLastComponent() != root)
        folders.push_back(entry.deletingLastComponent());
    struct stat info {};
    if (::lstat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        folders.push_back(entry);
    const FileURL lib = root.deletingLastComponent();
    if (!draft.binaries.isEmpty() && root.lastComponent() == QLatin1String("node_modules")
        && lib.lastComponent() == QLatin1String("lib"))
        folders.push_back(lib.deletingLastComponent().appending(QStringLiteral("bin")));
    return folders;
}

// The global folder npm printed, or none when it is not an absolute path.
std::optional<FileURL> globalRoot(const QString& printed)
{
    const QString root = printed.trimmed();
    if (!root.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return CLIToolFiles::resolvedOrSelf(FileURL::fromPath(root));
}

} // namespace

CLIToolScanner::Output CLIToolScanner::scanNpm(const std::vector<FileURL>& executables, std::stop_token stop) const
{
    Output output;
    const QString loginPath = loginPath_ ? loginPath_() : QString();
    std::set<FileURL> seenRoots;
    for (const FileURL& npm : executables) {
        ProcessOutput printed;
        try {
            printed = runner_(CLIToolCommands::npmRootInvocation(npm, loginPath), stop);
        } catch (const std::exception& error) {
            output.warnings << npmLabel + QStringLiteral(" listing failed: ") + QString::fromUtf8(error.what());
            output.listingSucceeded = false;
            continue;
        }
        if (printed.exitCode != 0) {
            output.warnings << npmLabel + QStringLiteral(" listing failed (exit ") + QString::number(printed.exitCode)
                    + QLatin1Char(')');
            output.listingSucceeded = false;
            continue;
        }
        const auto root = globalRoot(printed.stdoutText);
        if (!root) {
            output.warnings << QStringLiteral("npm returned an unexpected global root");
            output.listingSucceeded = false;
            continue;
        }
        if (!seenRoots.insert(*root).second)
            continue;
        const std::vector<CLIToolDraft> drafts = npmRootListing(npm, *root, loginPath, output, stop);
        output.drafts.insert(output.drafts.end(), drafts.begin(), drafts.end());
    }
    return output;
}

std::vector<CLIToolDraft> CLIToolScanner::npmRootListing(const FileURL& npm, const FileURL& root,
                                                         const QString& loginPath, Output& into,
                                                         std::stop_token stop) const
{
    // npm exits with 1 when the tree has problems (an extraneous or invalid package) but still
    // prints the whole listing.
    const auto text = listingOutput(CLIToolCommands::npmListInvocation(npm, loginPath), npmLabel, into, true, stop);
    if (!text)
        return {};
    const auto parsed = CLIToolListParsers::npmGlobals(text->toUtf8());
    if (!parsed.succeeded) {
        into.warnings << QStringLiteral("Could not parse the npm package list");
        into.listingSucceeded = false;
        return {};
    }
    const QString prefixKey = SafetyBlocklistRules::canonicalPathKey(root);
    std::vector<CLIToolDraft> drafts;
    for (const auto& package : parsed.items) {
        CLIToolDraft draft = npmDraft(package, npm, root, prefixKey);
        lockWhereUnchangeable(draft, npmChangedFolders(root, draft));
        drafts.push_back(std::move(draft));
    }
    return drafts;
}
