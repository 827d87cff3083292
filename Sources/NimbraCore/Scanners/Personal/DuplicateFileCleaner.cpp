#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"
#include "NimbraCore/Scanners/Support/FolderNames.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"
#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"

#include <QTextBoundaryFinder>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <numeric>
#include <unordered_map>
#include <variant>

namespace {

using Case = DeletionOperationContext::Case;
using File = ScannedPersonalFile;
using Group = std::vector<const File*>;

QString changedMessage()
{
    return QStringLiteral("Original copy changed or missing; skipped to prevent data loss.");
}

bool cancelled(const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    return isCancelled && isCancelled();
}

// Splits `files` by length, groups of two or more in the order their first file comes.
std::vector<Group> sizeGroups(const std::vector<File>& files)
{
    std::unordered_map<std::int64_t, size_t> index;
    std::vector<Group> groups;
    for (const File& file : files) {
        const auto [slot, added] = index.try_emplace(file.logicalBytes, groups.size());
        if (added)
            groups.emplace_back();
        groups[slot->second].push_back(&file);
    }
    std::erase_if(groups, [](const Group& group) { return group.size() < 2; });
    return groups;
}

// Runs work(i) for every index on the shared pool, the calling thread included.
template <class Work>
void forEachIndexInParallel(size_t count, const Work& work)
{
    SizingWorkerPool::shared().forEachIndex<std::monostate>(count, [&work](size_t i, std::monostate&) { work(i); });
}

// The sets of identical files, length group after length group; none when cancelled. The groups
// are compared in parallel, those with the most bytes first so that no long one is left for last.
std::optional<std::vector<DuplicateSetFinder::IdenticalSet>> findIdenticalSets(
    const std::vector<File>& files, const FileURL& home, const DuplicateFileCleaner::CancelCheck& isCancelled,
    const ScanProgressHandler& onProgress)
{
    const std::vector<Group> groups = sizeGroups(files);
    std::vector<size_t> largestFirst(groups.size());
    std::iota(largestFirst.begin(), largestFirst.end(), size_t(0));
    const auto bytesOf = [&](size_t g) { return groups[g].front()->logicalBytes * std::int64_t(groups[g].size()); };
    std::stable_sort(largestFirst.begin(), largestFirst.end(), [&](size_t a, size_t b) { return bytesOf(a) > bytesOf(b); });

    int total = 0;
    for (const Group& group : groups)
        total += int(group.size());
    ScanProgressThrottle throttle;
    std::atomic<int> processed{0};
    const auto onEndsRead = [&](const File& file) {
        const int count = ++processed;
        if (onProgress) {
            throttle.emit(count, count == 1 || count == total, [&] {
                onProgress({QStringLiteral("Comparing duplicate candidates"), ScanPathFormatter::compact(file.url, home),
                            count, total, 0, std::nullopt});
            });
        }
    };
    std::vector<std::vector<DuplicateSetFinder::IdenticalSet>> found(groups.size());
    forEachIndexInParallel(groups.size(), [&](size_t i) {
        if (!cancelled(isCancelled))
            found[largestFirst[i]] = DuplicateSetFinder::identicalSets(groups[largestFirst[i]], isCancelled, onEndsRead);
    });
    if (cancelled(isCancelled))
        return std::nullopt;
    std::vector<DuplicateSetFinder::IdenticalSet> sets;
    for (auto& groupSets : found)
        std::move(groupSets.begin(), groupSets.end(), std::back_inserter(sets));
    return sets;
}

int nameGraphemeCount(const QString& text)
{
    const bool simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    if (simple)
        return int(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

CleanupCandidate duplicateCandidate(const File& copy, const File& kept, const FileURL& home)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::duplicateFiles;
    c.displayName = copy.url.lastComponent();
    c.subtitle = QStringLiteral("Duplicate of ") + ScanPathFormatter::compact(kept.url, home);
    c.url = copy.url;
    c.allocatedBytes = copy.allocatedBytes;
    c.modifiedAt = copy.modifiedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = QStringLiteral("Identical content (SHA-256 verified). Original copy is kept.");
    c.footprint = copy.footprint();
    return c;
}

// What one set offers. Its anchors are a list: a hash per set cost more in allocations than the
// whole comparison of a small set.
struct SetOffers {
    std::vector<CleanupCandidate> candidates;
    std::vector<std::pair<QUuid, DuplicateFileCleaner::OriginalAnchor>> anchors; // by candidate id
    QStringList warnings;
};

// A set's files with the one that is kept first.
Group originalFirst(const DuplicateSetFinder::IdenticalSet& set)
{
    Group bucket = set.files;
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const File* a, const File* b) { return DuplicateFileCleaner::compareOriginals(*a, *b); });
    return bucket;
}

// The guard's refusal of each copy, none where it accepts it. The copies of one set lie in different
// folders: judged in path order, in runs on the pool, each run's folder chain opens a folder about
// once instead of once per copy.
std::vector<std::optional<QString>> refusalsOf(const std::vector<const File*>& copies, const SafetyPolicyGuard& guard,
                                               const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    std::vector<size_t> order(copies.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return copies[a]->url.native() < copies[b]->url.native(); });
    std::vector<std::optional<QString>> refusals(copies.size());
    constexpr size_t runLength = 256;
    const size_t runs = (copies.size() + runLength - 1) / runLength;
    SizingWorkerPool::shared().forEachIndex<ValidatedPathWalker::FolderChain>(runs, [&](size_t run, auto& folders) {
        for (size_t k = run * runLength; k < std::min(copies.size(), (run + 1) * runLength); ++k) {
            if (cancelled(isCancelled))
                return;
            refusals[order[k]] = CleanerSupport::scanRefusal(guard, copies[order[k]]->url, &folders);
        }
    });
    return refusals;
}

// The copies of one set offered for removal, all but the kept one (bucket's first), and the warnings
// of those the guard refused (refusals: one per copy, in bucket order).
SetOffers offersFor(const Group& bucket, const DuplicateSetFinder::IdenticalSet& set,
                    const std::optional<QString>* refusals, const FileURL& home)
{
    const File& kept = *bucket.front();
    const QString sha256 = DuplicateFileHasher::hexString(set.sha256);
    SetOffers offers;
    for (size_t i = 1; i < bucket.size(); ++i) {
        if (const std::optional<QString>& refusal = refusals[i - 1]) {
            offers.warnings.append(*refusal);
            continue;
        }
        CleanupCandidate candidate = duplicateCandidate(*bucket[i], kept, home);
        offers.anchors.emplace_back(candidate.id, DuplicateFileCleaner::OriginalAnchor{kept.url, kept.logicalBytes, sha256});
        offers.candidates.push_back(std::move(candidate));
    }
    return offers;
}

void sortLargestThenByPath(std::vector<CleanupCandidate>& candidates)
{
    std::vector<std::pair<std::string, CleanupCandidate>> keyed;
    keyed.reserve(candidates.size());
    for (CleanupCandidate& c : candidates)
        keyed.emplace_back(FolderNames::textOrderKey(c.url), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.allocatedBytes != b.second.allocatedBytes)
            return a.second.allocatedBytes > b.second.allocatedBytes;
        return a.first < b.first;
    });
    candidates.clear();
    for (auto& entry : keyed)
        candidates.push_back(std::move(entry.second));
}

} // namespace

DuplicateFileCleaner::DuplicateFileCleaner(FileURL homeDirectory, std::int64_t minimumBytes,
                                           std::optional<std::vector<FileURL>> roots, TrashFunction trash,
                                           std::shared_ptr<PersonalWalkShare> walks)
    : home_(std::move(homeDirectory)), minimumBytes_(minimumBytes), roots_(std::move(roots)), trash_(std::move(trash)),
      walks_(std::move(walks))
{
}

CleanupCategorySummary DuplicateFileCleaner::scan(const ScanProgressHandler& onProgress, std::stop_token stop)
{
    const std::lock_guard lock(operationMutex_);
    anchors_.clear();
    const std::vector<FileURL> roots = roots_ ? *roots_ : PersonalFileWalker::defaultRoots(home_);
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = minimumBytes_;
    options.maxDepth = 10;
    options.skipDownloadsInstallers = false;
    const PersonalFileWalker::Result walked = PersonalWalkShare::scanThrough(walks_.get(), roots, options, home_, onProgress, stop);

    CleanupCategorySummary summary{CleanupCategoryKind::duplicateFiles, QStringLiteral("Duplicate Files"), {},
                                   walked.warnings};
    if (stop.stop_requested())
        return summary;
    const ScanCancellationFlag flag(stop);
    DedupResult result = deduplicate(walked.files, home_, [&flag] { return flag.isCancelled(); }, onProgress);
    if (!flag.isCancelled())
        anchors_ = std::move(result.anchors);
    summary.candidates = std::move(result.candidates);
    summary.warnings.append(result.warnings);
    return summary;
}

std::vector<CleanupItemOutcome> DuplicateFileCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                            bool permanentlyDelete, std::stop_token stop, const RemovalWatch& watch)
{
    const std::lock_guard lock(operationMutex_);
    const ScanCancellationFlag flag(stop);
    const CancelCheck isCancelled = [&flag] { return flag.isCancelled(); };
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        if (flag.isCancelled())
            break;
        const auto anchor = anchors_.constFind(item.id);
        const bool verified = anchor != anchors_.cend() && verifyDuplicatePair(item.url, *anchor, home_, isCancelled);
        // A verification cut short by the stop says nothing about the files: the item is not reached.
        if (flag.isCancelled())
            break;
        if (!verified) {
            outcomes.push_back(CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::skipped,
                                                        changedMessage()));
            continue;
        }
        outcomes.push_back(GuardedRemoval::remove(item, DeletionOperationContext::of(Case::personalFile), home_,
                                                  CleanerSupport::systemRoot(), {}, permanentlyDelete, trash_, false, {}, watch));
    }
    return outcomes;
}

DuplicateFileCleaner::DedupResult DuplicateFileCleaner::deduplicate(const std::vector<ScannedPersonalFile>& files,
                                                                    const FileURL& home, const CancelCheck& isCancelled,
                                                                    const ScanProgressHandler& onProgress)
{
    const auto sets = findIdenticalSets(files, home, isCancelled, onProgress);
    if (!sets)
        return {};

    // Every copy but each set's kept one is judged by the guard, then each set's offers are made on
    // the pool and gathered in set order.
    std::vector<Group> buckets;
    buckets.reserve(sets->size());
    std::vector<const File*> copies;
    std::vector<size_t> firstCopy; // of each set, in copies
    for (const DuplicateSetFinder::IdenticalSet& set : *sets) {
        buckets.push_back(originalFirst(set));
        firstCopy.push_back(copies.size());
        copies.insert(copies.end(), buckets.back().begin() + 1, buckets.back().end());
    }
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::personalFile), home, CleanerSupport::systemRoot(), {});
    const std::vector<std::optional<QString>> refusals = refusalsOf(copies, guard, isCancelled);
    std::vector<SetOffers> offers(sets->size());
    forEachIndexInParallel(sets->size(), [&](size_t i) {
        if (!cancelled(isCancelled))
            offers[i] = offersFor(buckets[i], (*sets)[i], refusals.data() + firstCopy[i], home);
    });
    if (cancelled(isCancelled))
        return {};
    DedupResult result;
    size_t offered = 0;
    for (const SetOffers& offer : offers)
        offered += offer.candidates.size();
    result.candidates.reserve(offered);
    result.anchors.reserve(qsizetype(offered));
    for (SetOffers& offer : offers) {
        std::move(offer.candidates.begin(), offer.candidates.end(), std::back_inserter(result.candidates));
        for (auto& [id, anchor] : offer.anchors)
            result.anchors.insert(id, std::move(anchor));
        result.warnings.append(offer.warnings);
    }
    sortLargestThenByPath(result.candidates);
    return result;
}

bool DuplicateFileCleaner::compareOriginals(const ScannedPersonalFile& a, const ScannedPersonalFile& b)
{
    if (a.modifiedAt != b.modifiedAt) {
        if (!a.modifiedAt || !b.modifiedAt)
            return a.modifiedAt.has_value(); // a time always comes before none
        return *a.modifiedAt < *b.modifiedAt;
    }
    const QString pathA = a.url.path();
    const QString pathB = b.url.path();
    const int lengthA = nameGraphemeCount(pathA);
    const int lengthB = nameGraphemeCount(pathB);
    if (lengthA != lengthB)
        return lengthA < lengthB;
    return FolderNames::textOrderKey(a.url) < FolderNames::textOrderKey(b.url);
}

bool DuplicateFileCleaner::verifyDuplicatePair(const FileURL& item, const OriginalAnchor& anchor, const FileURL& home,
                                               const CancelCheck& isCancelled)
{
    try {
        SafetyPolicyGuard::validateDeletionTarget(anchor.url, DeletionOperationContext::of(Case::personalFile), home,
                                                  CleanerSupport::systemRoot(), {});
    } catch (const SafetyViolationError&) {
        return false;
    }
    if (SafetyBlocklistRules::canonicalPathKey(anchor.url) == SafetyBlocklistRules::canonicalPathKey(item)
        || sameInode(anchor.url, item))
        return false;
    const auto matches = [&](const FileURL& url) {
        if (cancelled(isCancelled))
            return false;
        const auto digest = DuplicateFileHasher::fullHash(url, anchor.logicalBytes, isCancelled);
        return digest && DuplicateFileHasher::hexString(*digest) == anchor.sha256;
    };
    return matches(anchor.url) && matches(item);
}

bool DuplicateFileCleaner::sameInode(const FileURL& a, const FileURL& b)
{
    struct stat first {};
    struct stat second {};
    if (::lstat(a.c_str(), &first) != 0 || ::lstat(b.c_str(), &second) != 0)
        return true;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
