/*
 * Finds the largest personal files and removes the ones handed back. A scan walks the roots, ranks
 * what the walk lists by allocated size, asks the safety guard about each ranked file and turns
 * the accepted ones into candidates and the refused ones into warnings. Cleaning uses nothing
 * remembered from a scan: each item goes to GuardedRemoval under the same personalFile context.
 * Both operations hold operationMutex_ from start to end, so a clean requested during a scan waits
 * for it.
 */
#include "NimbraCore/Scanners/Personal/LargeFileCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Scanners/Personal/PersonalFileSpace.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"
#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"

#include <algorithm>
#include <string>

namespace {

using Case = DeletionOperationContext::Case;

// The pointer borrows from the vector of walked files, which must outlive the ranking and stay
// unchanged. The key is made once per file because the sort may compare the same file many times.
struct Ranked {
    const ScannedPersonalFile* file;
    std::string pathKey; // text order of the path
};

// Files of at least minimumBytes on disk, largest first, equal sizes by path; at most `limit`.
std::vector<Ranked> largest(const std::vector<ScannedPersonalFile>& files, std::int64_t minimumBytes, size_t limit)
{
    std::vector<Ranked> ranked;
    for (const ScannedPersonalFile& file : files) {
        if (file.allocatedBytes >= minimumBytes)
            ranked.push_back({&file, FolderNames::textOrderKey(file.url)});
    }
    // With sizes 50, 80 and 50, the 80 comes first and the two 50s follow in path order, so the
    // result does not depend on the order in which the walk listed them.
    const auto before = [](const Ranked& a, const Ranked& b) {
        if (a.file->allocatedBytes != b.file->allocatedBytes)
            return a.file->allocatedBytes > b.file->allocatedBytes;
        return a.pathKey < b.pathKey;
    };
    const size_t kept = std::min(limit, ranked.size());
    // Only the first kept entries are put in order; the rest are left in no particular order and
    // cut off by the resize. With 1,000 qualifying files and a limit of 200, 200 are sorted; with
    // 30 files, kept is 30 and all are.
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(kept), ranked.end(), before);
    ranked.resize(kept);
    return ranked;
}

CleanupCandidate largeFileCandidate(const ScannedPersonalFile& file, const FileURL& home, PersonalFileSpace& space)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::largeFiles;
    c.displayName = file.url.lastComponent();
    c.subtitle = ScanPathFormatter::compact(file.url.deletingLastComponent(), home);
    c.url = file.url;
    c.allocatedBytes = file.allocatedBytes;
    c.modifiedAt = file.modifiedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = QStringLiteral("Personal file — review before removing. Moves to Trash by default.");
    c.footprint = file.footprint();
    // Called last, with the candidate's other fields already filled in. One space object serves
    // the whole scan, so candidates reach it in ranking order.
    space.takeFreedSpace(c, file);
    return c;
}

} // namespace

LargeFileCleaner::LargeFileCleaner(FileURL homeDirectory, std::int64_t minimumBytes,
                                   std::optional<std::vector<FileURL>> roots, TrashFunction trash,
                                   std::shared_ptr<PersonalWalkShare> walks)
    : home_(std::move(homeDirectory)), minimumBytes_(minimumBytes), roots_(std::move(roots)), trash_(std::move(trash)),
      walks_(std::move(walks))
{
}

CleanupCategorySummary LargeFileCleaner::scan(const ScanProgressHandler& onProgress, std::stop_token stop)
{
    const std::lock_guard lock(operationMutex_);
    const std::vector<FileURL> roots = roots_ ? *roots_ : PersonalFileWalker::defaultRoots(home_);
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = 1;
    // Only files it could offer: a walk lists far more, and a result holds a whole path per file.
    options.minimumAllocatedBytes = minimumBytes_;
    options.maxDepth = 10;
    options.skipDownloadsInstallers = true; // the old-installer cleaner offers those
    const PersonalFileWalker::Result walked = PersonalWalkShare::scanThrough(walks_.get(), roots, options, home_, onProgress, stop);

    // The walk's warnings go in before the stop is tested, so that a scan stopped during the walk
    // still reports them.
    CleanupCategorySummary summary{CleanupCategoryKind::largeFiles, QStringLiteral("Large & Old Files"), {},
                                   walked.warnings};
    if (stop.stop_requested())
        return summary;
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::personalFile), home_, CleanerSupport::systemRoot(), {});
    // Kept outside the loop, so one chain is passed to the check of every file in this scan.
    ValidatedPathWalker::FolderChain folders;
    PersonalFileSpace space(home_, MountBoundary::liveMountPoints());
    // The limit applies before the guard is asked, so a refused file uses up a place: of 200
    // ranked files with 3 refused, 197 become candidates and the next largest file is not brought
    // in.
    for (const Ranked& entry : largest(walked.files, minimumBytes_, maxReturnedCandidates)) {
        if (stop.stop_requested())
            break;
        if (auto refusal = CleanerSupport::scanRefusal(guard, entry.file->url, &folders))
            summary.warnings.append(*refusal);
        else
            summary.candidates.push_back(largeFileCandidate(*entry.file, home_, space));
    }
    return summary;
}

std::vector<CleanupItemOutcome> LargeFileCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete, std::stop_token stop, const RemovalWatch& watch)
{
    const std::lock_guard lock(operationMutex_);
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        // Stop is tested between items only and is not passed to the removal, so an item once
        // begun runs its course: a stop during the third of five items gives three outcomes.
        if (stop.stop_requested())
            break;
        outcomes.push_back(GuardedRemoval::remove(item, DeletionOperationContext::of(Case::personalFile), home_,
                                                  CleanerSupport::systemRoot(), {}, permanentlyDelete, trash_, false, {}, watch));
    }
    return outcomes;
}
