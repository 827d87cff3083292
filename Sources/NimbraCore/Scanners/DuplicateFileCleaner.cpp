#include "NimbraCore/Scanners/DuplicateFileCleaner.h"

#include "NimbraCore/Infrastructure/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/ScanProgressThrottle.h"
#include "NimbraCore/Infrastructure/SizingWorkerPool.h"
#include "NimbraCore/Models/ScanCancellationFlag.h"
#include "NimbraCore/Models/ScanPathFormatter.h"
#include "NimbraCore/Scanners/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Scanners/PersonalFileWalker.h"

#include <QTextBoundaryFinder>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace {

using Case = DeletionOperationContext::Case;
using Digest = DuplicateFileHasher::Digest;
using File = ScannedPersonalFile;
using Group = std::vector<const File*>;

struct DigestHash {
    size_t operator()(const Digest& digest) const noexcept
    {
        size_t h = 0;
        std::memcpy(&h, digest.data(), sizeof h);
        return h;
    }
};

const FileURL& systemRoot()
{
    static const FileURL root = FileURL::fromPath(QStringLiteral("/"));
    return root;
}

QString changedMessage()
{
    return QStringLiteral("Original copy changed or missing; skipped to prevent data loss.");
}

bool cancelled(const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    return isCancelled && isCancelled();
}

// Splits `files` by key, groups in the order their first file comes, files in the given order.
template <class Key, class Hash, class KeyOf>
std::vector<Group> groupsBy(const Group& files, const KeyOf& keyOf)
{
    std::unordered_map<Key, size_t, Hash> index;
    std::vector<Group> groups;
    for (const File* file : files) {
        const auto [slot, added] = index.try_emplace(keyOf(file), groups.size());
        if (added)
            groups.emplace_back();
        groups[slot->second].push_back(file);
    }
    return groups;
}

// Runs work(i) for every index on the shared pool, the calling thread included.
template <class Work>
void forEachIndexInParallel(size_t count, const Work& work)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{0};
    SizingWorkerPool& pool = SizingWorkerPool::shared();
    pool.run(pool.threadCount(), [&](SizingWorkerPool::Crew& crew) {
        for (size_t i = next++; i < count; i = next++) {
            if (i + 1 < count)
                crew.recruit();
            work(i);
        }
    });
}

// Hashes every file with hash(file), in parallel; none once the walk of hashes was cancelled.
template <class HashOne>
std::optional<std::vector<std::optional<Digest>>> hashAll(const Group& files,
                                                          const DuplicateFileCleaner::CancelCheck& isCancelled,
                                                          const HashOne& hash)
{
    std::vector<std::optional<Digest>> digests(files.size());
    std::atomic<bool> stopped{false};
    forEachIndexInParallel(files.size(), [&](size_t i) {
        if (stopped.load(std::memory_order_relaxed) || cancelled(isCancelled)) {
            stopped = true;
            return;
        }
        digests[i] = hash(*files[i]);
    });
    if (stopped || cancelled(isCancelled))
        return std::nullopt;
    return digests;
}

// The buckets (two files or more) of `group` by digest; files without a digest leave the comparison.
std::vector<Group> matchingBuckets(const Group& group, const std::unordered_map<const File*, Digest>& digests)
{
    Group hashed;
    for (const File* file : group) {
        if (digests.count(file))
            hashed.push_back(file);
    }
    std::vector<Group> buckets =
        groupsBy<Digest, DigestHash>(hashed, [&](const File* file) { return digests.at(file); });
    std::erase_if(buckets, [](const Group& bucket) { return bucket.size() < 2; });
    return buckets;
}

std::unordered_map<const File*, Digest> digestMap(const Group& files, const std::vector<std::optional<Digest>>& digests)
{
    std::unordered_map<const File*, Digest> map;
    for (size_t i = 0; i < files.size(); ++i) {
        if (digests[i])
            map.emplace(files[i], *digests[i]);
    }
    return map;
}

// Files of equal length whose partial hashes agree, bucket after bucket; none when cancelled.
std::optional<std::vector<Group>> partialMatchGroups(const std::vector<File>& files, const FileURL& home,
                                                     const DuplicateFileCleaner::CancelCheck& isCancelled,
                                                     const ScanProgressHandler& onProgress)
{
    Group all;
    all.reserve(files.size());
    for (const File& file : files)
        all.push_back(&file);
    std::vector<Group> sizeGroups =
        groupsBy<std::int64_t, std::hash<std::int64_t>>(all, [](const File* file) { return file->logicalBytes; });
    std::erase_if(sizeGroups, [](const Group& group) { return group.size() < 2; });
    Group queue;
    for (const Group& group : sizeGroups)
        queue.insert(queue.end(), group.begin(), group.end());

    const int total = int(queue.size());
    ScanProgressThrottle throttle;
    std::atomic<int> processed{0};
    const auto digests = hashAll(queue, isCancelled, [&](const File& file) {
        const int count = ++processed;
        if (onProgress) {
            throttle.emit(count, count == 1 || count == total, [&] {
                onProgress({QStringLiteral("Comparing duplicate candidates"), ScanPathFormatter::compact(file.url, home),
                            count, total, 0, std::nullopt});
            });
        }
        return DuplicateFileHasher::partialHash(file.url, file.logicalBytes);
    });
    if (!digests)
        return std::nullopt;
    const auto byFile = digestMap(queue, *digests);
    std::vector<Group> buckets;
    for (const Group& group : sizeGroups) {
        for (Group& bucket : matchingBuckets(group, byFile))
            buckets.push_back(std::move(bucket));
    }
    return buckets;
}

int graphemeCount(const QString& text)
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

CleanupCandidate candidateFor(const File& copy, const File& kept, const FileURL& home)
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
    return c;
}

void sortLargestFirst(std::vector<CleanupCandidate>& candidates)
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
                                           std::optional<std::vector<FileURL>> roots, TrashFunction trash)
    : home_(std::move(homeDirectory)), minimumBytes_(minimumBytes), roots_(std::move(roots)), trash_(std::move(trash))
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
    const PersonalFileWalker::Result walked = PersonalFileWalker::scan(roots, options, home_, onProgress, stop);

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
                                                            bool permanentlyDelete, std::stop_token stop)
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
                                                  systemRoot(), {}, permanentlyDelete, trash_, false));
    }
    return outcomes;
}

DuplicateFileCleaner::DedupResult DuplicateFileCleaner::deduplicate(const std::vector<ScannedPersonalFile>& files,
                                                                    const FileURL& home, const CancelCheck& isCancelled,
                                                                    const ScanProgressHandler& onProgress)
{
    const auto partialBuckets = partialMatchGroups(files, home, isCancelled, onProgress);
    if (!partialBuckets)
        return {};
    Group queue;
    for (const Group& bucket : *partialBuckets)
        queue.insert(queue.end(), bucket.begin(), bucket.end());
    const auto digests = hashAll(queue, isCancelled, [&](const File& file) {
        return DuplicateFileHasher::fullHash(file.url, file.logicalBytes, isCancelled);
    });
    if (!digests)
        return {};
    const auto byFile = digestMap(queue, *digests);

    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::personalFile), home, systemRoot(), {});
    DedupResult result;
    for (const Group& partial : *partialBuckets) {
        for (Group& bucket : matchingBuckets(partial, byFile)) {
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const File* a, const File* b) { return compareOriginals(*a, *b); });
            const File& kept = *bucket.front();
            const QString sha256 = DuplicateFileHasher::hexString(byFile.at(&kept));
            for (auto copy = bucket.begin() + 1; copy != bucket.end(); ++copy) {
                if (cancelled(isCancelled))
                    return {};
                try {
                    guard.validateDeletionTarget((*copy)->url);
                } catch (const SafetyViolationError& refusal) {
                    result.warnings.append(QStringLiteral("Skipped %1: %2").arg((*copy)->url.path(), refusal.errorDescription()));
                    continue;
                }
                CleanupCandidate candidate = candidateFor(**copy, kept, home);
                result.anchors.insert(candidate.id, OriginalAnchor{kept.url, kept.logicalBytes, sha256});
                result.candidates.push_back(std::move(candidate));
            }
        }
    }
    sortLargestFirst(result.candidates);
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
    const int lengthA = graphemeCount(pathA);
    const int lengthB = graphemeCount(pathB);
    if (lengthA != lengthB)
        return lengthA < lengthB;
    return FolderNames::textOrderKey(a.url) < FolderNames::textOrderKey(b.url);
}

bool DuplicateFileCleaner::verifyDuplicatePair(const FileURL& item, const OriginalAnchor& anchor, const FileURL& home,
                                               const CancelCheck& isCancelled)
{
    try {
        SafetyPolicyGuard::validateDeletionTarget(anchor.url, DeletionOperationContext::of(Case::personalFile), home,
                                                  systemRoot(), {});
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
