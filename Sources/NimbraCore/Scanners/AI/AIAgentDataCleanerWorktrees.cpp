// Build output inside the Orca worktrees that are kept because they hold work: found with the
// project artifact scanner and removed through the project artifact cleaner, with the worktree as
// the only allowed root.
#include "NimbraCore/Scanners/AI/AIAgentDataCleaner.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactCleaner.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"

#include <sys/stat.h>

namespace {

QString buildOutputNote()
{
    return QStringLiteral("Regenerable build output inside a worktree with uncommitted changes. Source files are "
                          "untouched.");
}

// Whether the first count components of the path name the same place as the base, both by
// canonical key and by exact spelling (a case variant is another folder here).
bool beginsWith(const QStringList& path, const QStringList& base)
{
    // A path equal to the base passes too, so a caller that needs something strictly inside the
    // base compares the sizes itself, as isKnownProjectArtifact and enclosingOrcaWorktree do.
    if (path.size() < base.size())
        return false;
    const QStringList head = path.mid(0, base.size());
    return head == base && SafetyBlocklistRules::key(head) == SafetyBlocklistRules::key(base);
}

FileURL dropping(FileURL url, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        url = url.deletingLastComponent();
    return url;
}

// A folder that cannot be listed gives the same empty set as an empty folder, so the marker search
// in isKnownProjectArtifact finds nothing there instead of failing.
QSet<QString> childNames(const FileURL& folder)
{
    std::vector<std::string> names;
    if (FolderNames::listSorted(folder, names) != 0)
        return {};
    QSet<QString> set;
    for (const std::string& name : names)
        set.insert(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return set;
}

// Starts from a copy of the scanner's candidate, so what is not overwritten here, such as the URL,
// carries over. For repo "app", worktree "fix" and an artifact at web/node_modules the name
// becomes "Orca Build / app/fix/web/node_modules".
CleanupCandidate buildOutputCandidate(const CleanupCandidate& artifact, const AIAgentDataCleaner::OrcaWorktreeTarget& w,
                                      const QStringList& worktreeComponents)
{
    const QStringList components = SafetyBlocklistRules::components(artifact.url);
    const QStringList below = components.mid(worktreeComponents.size());
    // Nothing is left below the worktree when the artifact has no more components than it; the
    // last component then stands in, so the name does not end in a bare slash.
    const QString relative = below.isEmpty() ? artifact.url.lastComponent() : below.join(QLatin1Char('/'));
    CleanupCandidate c = artifact;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::aiAgentData;
    c.displayName = QStringLiteral("Orca Build / ") + w.repo + QLatin1Char('/') + w.name + QLatin1Char('/') + relative;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    // The test must read artifact and not c, whose safety has already been set to caution above. A
    // note that came with a caution level is kept as it is; otherwise the build output note takes
    // part.
    const bool keepsNote = artifact.safety == SafetyLevel::caution && artifact.warningNote.has_value();
    c.warningNote = keepsNote ? artifact.warningNote : CleanerSupport::replacedNote(artifact.warningNote, buildOutputNote());
    return c;
}

} // namespace

// Scans the worktrees one after another, forwards the scanner's warnings, and turns each artifact
// into either a candidate or a refusal warning. A stop request seen between two worktrees ends the
// loop, and what was found up to then is still returned.
std::vector<CleanupCandidate> AIAgentDataCleaner::scanDirtyOrcaArtifacts(const std::vector<OrcaWorktreeTarget>& worktrees,
                                                                         const QSet<QString>& running,
                                                                         QStringList& warnings, std::stop_token stop) const
{
    if (worktrees.empty())
        return {};
    const ProjectArtifactScanner scanner(home_);
    std::vector<CleanupCandidate> found;
    for (const OrcaWorktreeTarget& w : worktrees) {
        if (stop.stop_requested())
            break;
        const CleanupCategorySummary summary = scanner.scan({w.url}, {}, stop);
        warnings.append(summary.warnings);
        // The guard is built anew for each worktree because its context names that worktree as the
        // one root. The folder chain below has the same lifetime and is shared by the checks of
        // this worktree's artifacts.
        const SafetyPolicyGuard guard(DeletionOperationContext::projectArtifact({w.url}), home_, CleanerSupport::systemRoot(), running);
        const QStringList worktreeComponents = SafetyBlocklistRules::components(w.url);
        ValidatedPathWalker::FolderChain folders;
        for (const CleanupCandidate& artifact : summary.candidates) {
            if (auto refusal = CleanerSupport::scanRefusal(guard, artifact.url, &folders))
                warnings.append(*refusal);
            else
                found.push_back(buildOutputCandidate(artifact, w, worktreeComponents));
        }
    }
    return found;
}

// Gives the folder orca/workspaces/<repo>/<name> below home that holds the URL, or none when the
// URL is not strictly inside such a folder.
std::optional<FileURL> AIAgentDataCleaner::enclosingOrcaWorktree(const FileURL& url) const
{
    if (PackageManagerCacheSpecs::hasDotComponent(url))
        return std::nullopt;
    const QStringList homeParts = SafetyBlocklistRules::components(home_);
    const QStringList parts = SafetyBlocklistRules::components(url);
    const qsizetype h = homeParts.size();
    // Four levels lead to the worktree and at least one more must follow, hence h + 5; the
    // worktree itself is not accepted. The size test also has to come before the indexing up to
    // parts[h + 3] below.
    if (parts.size() < h + 5 || !beginsWith(parts, homeParts))
        return std::nullopt;
    // The agent's own folder names, as the agent spells them: a case variant is not its folder.
    if (parts[h] != QLatin1String("orca") || parts[h + 1] != QLatin1String("workspaces")
        || parts[h + 2].startsWith(QLatin1Char('.')) || parts[h + 3].startsWith(QLatin1Char('.')))
        return std::nullopt;
    // The worktree has h + 4 components, so the surplus is cut from the end: a URL with h + 7
    // components loses its last three.
    return dropping(url, parts.size() - (h + 4));
}

// Decides from the disk whether the target is build output, without relying on what an earlier
// scan said. It takes the near ancestors of the target as possible project roots, asks the
// artifact rules what each root would offer, and looks for the target among the answers. Python
// bytecode folders get a search of their own at the end.
bool AIAgentDataCleaner::isKnownProjectArtifact(const FileURL& target, const FileURL& worktree)
{
    if (!CleanerSupport::isRealFolder(target))
        return false;
    const QStringList parts = SafetyBlocklistRules::components(target);
    const QStringList base = SafetyBlocklistRules::components(worktree);
    if (parts.size() <= base.size() || !beginsWith(parts, base))
        return false;
    // Looks only at the components between the worktree and the given depth. Callers pass a depth
    // above the target, so the target's own name may begin with a dot while a folder on the way to
    // the project root may not. Names above the worktree are not judged.
    const auto safeUpTo = [&](qsizetype depth) {
        for (qsizetype i = base.size(); i < depth; ++i) {
            const QString lowered = parts[i].toLower();
            if (parts[i].startsWith(QLatin1Char('.')) || lowered.endsWith(QLatin1String(".app"))
                || ProjectArtifactRules::prunedNames().contains(lowered))
                return false;
        }
        return true;
    };
    const QString targetKey = SafetyBlocklistRules::canonicalPathKey(target);
    // An artifact may lie one to three levels below its project root. For worktree W and target
    // W/a/b/c the roots tried are W/a/b, W/a and W; a root above the worktree is passed over by
    // the depth test.
    for (qsizetype k = 1; k <= 3; ++k) {
        const qsizetype rootDepth = parts.size() - k;
        if (rootDepth < base.size() || !safeUpTo(rootDepth))
            continue;
        const FileURL root = dropping(target, k);
        for (const auto& artifact : ProjectArtifactRules::artifacts(root, childNames(root))) {
            if (SafetyBlocklistRules::canonicalPathKey(artifact.url) == targetKey)
                return true;
        }
    }
    // A bytecode folder can lie at any depth below its project, so the three-level limit does not
    // fit it. The loop climbs from its parent up to and including the worktree until a folder with
    // a Python marker turns up: for W/src/pkg/a/__pycache__ that is a, pkg, src, then W.
    if (parts.back() != QLatin1String("__pycache__"))
        return false;
    for (qsizetype depth = parts.size() - 1; depth >= base.size(); --depth) {
        if (safeUpTo(depth) && childNames(dropping(target, parts.size() - depth)).intersects(ProjectArtifactRules::pythonMarkers()))
            return true;
    }
    return false;
}

CleanupItemOutcome AIAgentDataCleaner::cleanOrcaBuildArtifact(const CleanupCandidate& item, const FileURL& worktreeURL,
                                                              const RunningAppsSnapshot& initialSnapshot,
                                                              bool permanentlyDelete, std::stop_token stop,
                                                              const RemovalWatch& watch) const
{
    // The target is tested again at removal time, since the folder or its project may have changed
    // after the scan.
    if (!isKnownProjectArtifact(item.url, worktreeURL))
        return CleanerSupport::skipped(item, QStringLiteral("Target is not a recognized build artifact inside the Orca worktree."));
    // The paths and the enumerator are captured by value, so the function does not depend on the
    // snapshot's lifetime. With merging on, a call adds a new capture to the initial paths, so a
    // program that has quit since the snapshot still counts as running.
    const ProjectArtifactCleaner::RunningPaths runningPaths = [paths = initialSnapshot.executablePaths,
                                                               merge = mergesLiveProcesses_, processes = processes_] {
        return merge ? paths + RunningProcessInspector::captureExecutablePaths(processes) : paths;
    };
    ProjectArtifactCleaner cleaner(home_, trash_, runningPaths);
    const auto outcomes = cleaner.clean({item}, permanentlyDelete, {worktreeURL}, stop, watch);
    // One item went in, so an empty result means it was not processed. It has to be handled before
    // front(), which is undefined on an empty vector.
    if (outcomes.empty())
        return CleanerSupport::skipped(item, QStringLiteral("Build artifact cleanup was cancelled."));
    return outcomes.front();
}
