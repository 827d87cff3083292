/*
 * Builds drafts of globally installed packages from manifests on disk. For each global folder, the
 * declared dependencies are parsed and each becomes one draft, which is then refined from the
 * package's own manifest if that can be read. A folder whose manifest does not parse costs only
 * its own packages: the scan notes it and goes on to the next folder.
 */
#include "NimbraCore/CommandLineTools/CLIToolManifestScanner.h"

#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

namespace {

bool isLocalReference(const QString& spec)
{
    return spec.startsWith(QLatin1String("link:")) || spec.startsWith(QLatin1String("file:"));
}

CLIToolDraft draftFor(CLIToolManager manager, const FileURL& executable, const FileURL& globalFolder,
                      const QString& prefixKey, const CLIToolListParsers::ManifestDependency& dependency)
{
    CLIToolDraft draft;
    draft.manager = manager;
    draft.name = dependency.name;
    // The declared spec stands in until the package's own manifest supplies a version, so a
    // package whose folder is missing shows a range such as "^1.2.0".
    draft.version = dependency.spec;
    draft.installRoot = globalFolder;
    draft.managerExecutable = executable;
    draft.prefixKey = prefixKey;
    draft.isLinked = isLocalReference(dependency.spec);
    // Dependents, pin, binaries and login shell are passed as empty here, so only the name can
    // lock a draft: an unsupported name or a core runtime.
    draft.lockReason = CLIToolProtectionRules::lockReason(dependency.name, manager, {}, false, {}, std::nullopt, {});
    const bool valid = CLIToolProtectionRules::isValidPackageName(dependency.name);
    draft.measuresSize = valid && !draft.isLinked;
    // Must come before the name is joined to a path; a name such as "../x" would otherwise lead
    // out of node_modules.
    if (!valid)
        return draft;
    // A "link:" or "file:" dependency is named by its entry in the global folder, which its removal
    // takes, never by the source folder it leads to.
    const FileURL entry = globalFolder.appending(QStringLiteral("node_modules/") + dependency.name);
    // For a local reference only the parent is resolved and the last component is put back
    // unresolved, so the path still names the entry itself. For "@scope/tool" the parent is
    // node_modules/@scope. Other packages are resolved in full.
    draft.installRoot = draft.isLinked ? CLIToolFiles::resolvedOrSelf(entry.deletingLastComponent()).appending(entry.lastComponent())
                                       : CLIToolFiles::resolvedOrSelf(entry);
    if (const auto manifest = CLIToolFiles::readManifest(draft.installRoot.appending(QStringLiteral("package.json")))) {
        draft.version = CLIToolListParsers::version(*manifest).value_or(dependency.spec);
        draft.binaries = CLIToolListParsers::binNames(*manifest, dependency.name);
    }
    return draft;
}

} // namespace

namespace CLIToolManifestScanner {

Output scan(CLIToolManager manager, const FileURL& executable, const std::vector<FileURL>& globalDirectories)
{
    Output output;
    for (const FileURL& folder : globalDirectories) {
        const auto manifest = CLIToolFiles::readManifest(folder.appending(QStringLiteral("package.json")));
        if (!manifest)
            continue;
        const auto parsed = CLIToolListParsers::manifestDependencies(*manifest);
        if (!parsed.succeeded) {
            output.warnings << QStringLiteral("Could not read the ") + displayName(manager)
                    + QStringLiteral(" global manifest in ") + folder.path();
            // Stays false even when later folders parse, so drafts can be returned together with a
            // failed listing.
            output.listingSucceeded = false;
            continue;
        }
        // Computed once per folder, so all drafts of one global folder carry the same key.
        const QString prefixKey = SafetyBlocklistRules::canonicalPathKey(folder);
        for (const auto& dependency : parsed.items)
            output.drafts.push_back(draftFor(manager, executable, folder, prefixKey, dependency));
    }
    return output;
}

} // namespace CLIToolManifestScanner
