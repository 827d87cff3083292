/*
 * Works through a call's candidates in order and gathers one outcome for each item it starts. When
 * a permanent removal carries a cargo clean action, that action must first describe the item's own
 * folder, or the item is skipped; otherwise the item goes straight to the shared guarded removal.
 * One context built from the allowed roots serves the whole call, while the running executables
 * are read again for each item. A lock held from start to end keeps calls on one object from
 * overlapping.
 */
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

QString mismatchMessage()
{
    return QStringLiteral("Cargo manifest and target do not match, or the manifest is a symlink.");
}

bool piecesHaveDot(const std::vector<std::string>& pieces)
{
    return std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) { return piece == "." || piece == ".."; });
}

// lstat reports on the entry itself, so a symlink named Cargo.toml fails here even if it leads to
// a regular file. A path that cannot be examined fails too.
bool isRegularFileItself(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ProjectArtifactCleaner::ProjectArtifactCleaner(FileURL homeDirectory, TrashFunction trash, RunningPaths runningPaths)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)),
      runningPaths_(runningPaths ? std::move(runningPaths)
                                 : RunningPaths([] { return RunningProcessInspector::captureExecutablePaths(); }))
{
}

std::vector<CleanupItemOutcome> ProjectArtifactCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                              bool permanentlyDelete,
                                                              const std::vector<FileURL>& allowedRoots, std::stop_token stop,
                                                              const RemovalWatch& watch)
{
    const std::lock_guard lock(operationMutex_);
    const DeletionOperationContext context = DeletionOperationContext::projectArtifact(allowedRoots);
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        // Looked at between items only, so a stop leaves a result shorter than items, whose
        // outcomes still match the first items by position.
        if (stop.stop_requested())
            break;
        // The manifest comparison guards permanent removal only; a cargo clean candidate bound for
        // the Trash goes directly to removeValidated.
        if (permanentlyDelete && item.cliAction.kind() == CliCleanupAction::Case::cargoClean)
            outcomes.push_back(removeRustTarget(item, context, watch));
        else
            outcomes.push_back(removeValidated(item, context, permanentlyDelete, watch));
    }
    return outcomes;
}

CleanupItemOutcome ProjectArtifactCleaner::removeRustTarget(const CleanupCandidate& item,
                                                            const DeletionOperationContext& context,
                                                            const RemovalWatch& watch) const
{
    const CliCleanupAction& action = item.cliAction;
    if (!actionDescribesItem(action.manifestURL(), action.validatedTarget(), item.url))
        return CleanerSupport::skipped(item, mismatchMessage());
    return removeValidated(item, context, true, watch);
}

CleanupItemOutcome ProjectArtifactCleaner::removeValidated(const CleanupCandidate& item,
                                                           const DeletionOperationContext& context, bool permanently,
                                                           const RemovalWatch& watch) const
{
    // runningPaths_() is called here rather than once in clean(), so a program started while
    // earlier items were being removed is in the set for this one.
    return GuardedRemoval::remove(item, context, home_, CleanerSupport::systemRoot(), runningPaths_(), permanently, trash_,
                                  false, {}, watch);
}

bool ProjectArtifactCleaner::actionDescribesItem(const FileURL& manifest, const FileURL& target, const FileURL& itemURL)
{
    // All three keys have to agree: /w/app/Cargo.toml goes with /w/app/target, but not with
    // /w/app/sub/target.
    const QString targetKey = SafetyBlocklistRules::canonicalPathKey(target);
    if (targetKey != SafetyBlocklistRules::canonicalPathKey(itemURL)
        || targetKey != SafetyBlocklistRules::canonicalPathKey(manifest.deletingLastComponent()) + QStringLiteral("/target")
        || manifest.lastComponentNative() != "Cargo.toml")
        return false;
    std::vector<std::string> manifestPieces = SafetyBlocklistRules::pathPieces(manifest);
    const std::vector<std::string> targetPieces = SafetyBlocklistRules::pathPieces(target);
    if (piecesHaveDot(manifestPieces) || piecesHaveDot(targetPieces) || targetPieces != SafetyBlocklistRules::pathPieces(itemURL))
        return false;
    // Putting "target" in place of the file name turns the manifest's pieces into the only path
    // accepted, spelled exactly. The disk is examined last, once the spellings agree.
    manifestPieces.back() = "target";
    return manifestPieces == targetPieces && isRegularFileItself(manifest);
}
