// The npm listing of the package scanner.
#include "NimbraCore/CommandLineTools/CLIToolScanner.h"

#include "NimbraCore/CommandLineTools/CLIToolCommands.h"
#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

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
    // A linked package is the link in the global folder: that is what its uninstall removes, never
    // the source folder the link leads to.
    if (valid)
        draft.installRoot = package.isLinked ? CLIToolFiles::resolvedOrSelf(root).appending(package.name)
                                             : CLIToolFiles::resolvedOrSelf(root.appending(package.name));
    else
        draft.installRoot = root;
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

// The global folder npm printed, when it is an absolute path of npm's own shape there,
// <prefix>/lib/node_modules.
std::optional<FileURL> printedGlobalRoot(const QString& printed)
{
    const QString path = printed.trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const FileURL root = FileURL::fromPath(path);
    if (root.lastComponent() != QLatin1String("node_modules") || root.deletingLastComponent().lastComponent() != QLatin1String("lib"))
        return std::nullopt;
    return root;
}

} // namespace

// Each npm is asked twice: a prefix in the user's own configuration replaces npm's shared one, so
// the packages an administrator installed for everyone would vanish from the first answer.
CLIToolScanner::Output CLIToolScanner::scanNpm(const std::vector<FileURL>& executables, std::stop_token stop) const
{
    Output output;
    const QString loginPath = loginPath_ ? loginPath_() : QString();
    std::set<FileURL> seenRoots;
    for (const FileURL& npm : executables) {
        for (const auto& query : {CLIToolCommands::npmRootInvocation(npm, loginPath),
                                  CLIToolCommands::npmSharedRootInvocation(npm, loginPath)}) {
            const auto folder = npmGlobalFolder(query, output, stop);
            if (!folder)
                break;
            if (!seenRoots.insert(folder->root).second)
                continue;
            const std::vector<CLIToolDraft> drafts = npmRootListing(npm, *folder, loginPath, output, stop);
            output.drafts.insert(output.drafts.end(), drafts.begin(), drafts.end());
        }
    }
    return output;
}

std::optional<CLIToolScanner::NpmGlobalFolder> CLIToolScanner::npmGlobalFolder(const CLIToolInvocation& query,
                                                                               Output& into, std::stop_token stop) const
{
    ProcessOutput printed;
    try {
        printed = runner_(query, stop);
    } catch (const std::exception& error) {
        into.warnings << npmLabel + QStringLiteral(" listing failed: ") + QString::fromUtf8(error.what());
        into.listingSucceeded = false;
        return std::nullopt;
    }
    if (printed.exitCode != 0) {
        into.warnings << npmLabel + QStringLiteral(" listing failed (exit ") + QString::number(printed.exitCode)
                + QLatin1Char(')');
        into.listingSucceeded = false;
        return std::nullopt;
    }
    const auto root = printedGlobalRoot(printed.stdoutText);
    if (!root) {
        into.warnings << QStringLiteral("npm returned an unexpected global root");
        into.listingSucceeded = false;
        return std::nullopt;
    }
    return NpmGlobalFolder{CLIToolFiles::resolvedOrSelf(*root), root->deletingLastComponent().deletingLastComponent()};
}

std::vector<CLIToolDraft> CLIToolScanner::npmRootListing(const FileURL& npm, const NpmGlobalFolder& folder,
                                                         const QString& loginPath, Output& into,
                                                         std::stop_token stop) const
{
    // npm exits with 1 when the tree has problems (an extraneous or invalid package) but still
    // prints the whole listing.
    const auto text = listingOutput(CLIToolCommands::npmListInvocation(npm, folder.prefix, loginPath), npmLabel, into,
                                    true, stop);
    if (!text)
        return {};
    const auto parsed = CLIToolListParsers::npmGlobals(text->toUtf8());
    if (!parsed.succeeded) {
        into.warnings << QStringLiteral("Could not parse the npm package list");
        into.listingSucceeded = false;
        return {};
    }
    const FileURL& root = folder.root;
    const QString prefixKey = SafetyBlocklistRules::canonicalPathKey(root);
    std::vector<CLIToolDraft> drafts;
    for (const auto& package : parsed.items) {
        CLIToolDraft draft = npmDraft(package, npm, root, prefixKey);
        draft.managerPrefix = folder.prefix;
        lockWhereUnchangeable(draft, npmChangedFolders(root, draft));
        drafts.push_back(std::move(draft));
    }
    return drafts;
}
