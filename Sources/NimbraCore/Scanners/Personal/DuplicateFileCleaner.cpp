#include "NimbraCore/Scanners/Personal/DuplicateFileCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Progress/ScanProgressThrottle.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Platform/Files/Folders/PrivateDescriptorThreads.h"
#include "NimbraCore/Platform/Processes/FreedMemory.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Personal/DuplicateFileHasher.h"
#include "NimbraCore/Scanners/Personal/DuplicateSetFinder.h"
#include "NimbraCore/Scanners/Personal/OfferedElsewhere.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Scanners/Personal/PersonalFileSpace.h"
#include "NimbraCore/Scanners/Personal/PersonalFileTable.h"
#include "NimbraCore/Scanners/Personal/PersonalFileWalker.h"
#include "NimbraCore/Scanners/Personal/PersonalWalkShare.h"

#include <QTextBoundaryFinder>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

namespace {

using Case = DeletionOperationContext::Case;
using Entry = PersonalFileTable::Entry;
using Group = std::vector<const Entry*>;

QString changedMessage()
{
    return QStringLiteral("Original copy changed or missing; skipped to prevent data loss.");
}

// A copy that another cleaner of the same run (Large & Old Files) or the user removed first: its
// skip says so rather than blame its kept copy.
QString alreadyRemovedMessage()
{
    return QStringLiteral("Already removed.");
}

bool copyIsGone(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) != 0 && errno == ENOENT;
}

bool cancelled(const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    return isCancelled && isCancelled();
}

// The files that share their length with another, group after group: each group in walk order,
// the groups in the order of their first file.
struct LengthGroups {
    std::vector<const Entry*> files;
    std::vector<std::size_t> ends; // of each group in files

    [[nodiscard]] std::size_t size() const noexcept { return ends.size(); }
    [[nodiscard]] std::span<const Entry* const> operator[](std::size_t g) const
    {
        const std::size_t begin = g == 0 ? 0 : ends[g - 1];
        return {files.data() + begin, ends[g] - begin};
    }
};

// The sets of identical files, one after another: each set's files, the kept one first once it was
// chosen, and where the set ends, with the hash of its content.
struct FoundSets {
    struct Set {
        std::uint32_t end = 0; // of its files in `files`
        DuplicateFileHasher::Digest sha256{};
    };
    std::vector<const Entry*> files;
    std::vector<Set> sets;

    [[nodiscard]] std::size_t size() const noexcept { return sets.size(); }
    [[nodiscard]] std::span<const Entry*> operator[](std::size_t s) { return {files.data() + begin(s), length(s)}; }
    [[nodiscard]] std::span<const Entry* const> operator[](std::size_t s) const
    {
        return {files.data() + begin(s), length(s)};
    }

private:
    [[nodiscard]] std::size_t begin(std::size_t s) const { return s == 0 ? 0 : sets[s - 1].end; }
    [[nodiscard]] std::size_t length(std::size_t s) const { return sets[s].end - begin(s); }
};

// Where the comparing threads put the sets of each length group, made before they start so that
// the sets are not kept in the threads' own allocator arenas, whose pages the offers made later on
// the calling thread could not reuse: a group's sets take the first of its files' places, and as
// many places for their ends as it could have sets (one for every two files).
class FoundRoom {
public:
    explicit FoundRoom(const LengthGroups& groups) : groups_(groups), firstSet_(groups.size()), counts_(groups.size())
    {
        std::size_t room = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            firstSet_[g] = std::uint32_t(room);
            room += groups[g].size() / 2;
        }
        found_.files.resize(groups.files.size());
        found_.sets.resize(room);
    }

    // Called once per group, on any thread.
    void put(std::size_t g, const std::vector<DuplicateSetFinder::IdenticalSet>& sets)
    {
        std::size_t at = begin(g);
        for (std::size_t k = 0; k < sets.size(); ++k) {
            at = std::copy(sets[k].files.begin(), sets[k].files.end(), found_.files.begin() + std::ptrdiff_t(at))
                - found_.files.begin();
            found_.sets[firstSet_[g] + k] = {std::uint32_t(at), sets[k].sha256};
        }
        counts_[g] = std::uint32_t(sets.size());
    }

    // The sets in group order, the room they did not take closed up in place.
    [[nodiscard]] FoundSets take() &&
    {
        std::size_t files = 0;
        std::size_t sets = 0;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            std::size_t from = begin(g);
            for (std::uint32_t k = 0; k < counts_[g]; ++k) {
                FoundSets::Set set = found_.sets[firstSet_[g] + k];
                for (; from < set.end; ++from)
                    found_.files[files++] = found_.files[from];
                set.end = std::uint32_t(files);
                found_.sets[sets++] = set;
            }
        }
        found_.files.resize(files);
        found_.sets.resize(sets);
        return std::move(found_);
    }

private:
    [[nodiscard]] std::size_t begin(std::size_t g) const { return g == 0 ? 0 : groups_.ends[g - 1]; }

    const LengthGroups& groups_;
    std::vector<std::uint32_t> firstSet_; // of each group in found_.sets
    std::vector<std::uint32_t> counts_;   // of each group's sets
    FoundSets found_;
};

// A group's files without the further names of a file met twice: the walk lists a file with
// several names once, but one given another name while the walk ran may still come twice (its
// first name perhaps listed while it had only that one). The first name in walk order stays.
// keys: the caller's, reused from group to group.
void dropOtherNames(Group& group, std::vector<std::tuple<std::uint64_t, std::uint64_t, std::size_t>>& keys)
{
    if (std::none_of(group.begin(), group.end(), [](const Entry* e) { return e->hasOtherNames; }))
        return;
    keys.clear();
    for (std::size_t i = 0; i < group.size(); ++i)
        keys.emplace_back(group[i]->device, group[i]->inode, i);
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (std::get<0>(keys[k]) == std::get<0>(keys[k - 1]) && std::get<1>(keys[k]) == std::get<1>(keys[k - 1]))
            group[std::get<2>(keys[k])] = nullptr;
    }
    std::erase(group, nullptr);
}

// A file the comparison may take, by its length and its place in the walk's table.
struct SizedFile {
    std::int64_t length = 0;
    std::uint32_t index = 0;

    friend bool operator<(const SizedFile& a, const SizedFile& b)
    {
        return a.length != b.length ? a.length < b.length : a.index < b.index;
    }
};

// The lengths that more than one of the files the listing keeps have, in increasing order.
std::vector<std::int64_t> sharedLengths(const PersonalFileWalker::Listing& walked)
{
    const PersonalFileTable& table = *walked.files;
    std::vector<std::int64_t> lengths;
    lengths.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (walked.keeps(i))
            lengths.push_back(table[i].logicalBytes);
    }
    std::sort(lengths.begin(), lengths.end());
    std::vector<std::int64_t> shared;
    for (std::size_t k = 1; k < lengths.size(); ++k) {
        if (lengths[k] == lengths[k - 1] && (shared.empty() || shared.back() != lengths[k]))
            shared.push_back(lengths[k]);
    }
    return shared;
}

// The files sorted by length find the shared lengths; then only the files of those lengths are
// sorted again, each length beside its file's place so that the sort reads no record of the
// table. Nothing more than a length is held of the many files whose length is their own.
LengthGroups lengthGroups(const PersonalFileWalker::Listing& walked)
{
    const PersonalFileTable& table = *walked.files;
    std::vector<SizedFile> bySize;
    {
        const std::vector<std::int64_t> shared = sharedLengths(walked);
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (std::binary_search(shared.begin(), shared.end(), table[i].logicalBytes) && walked.keeps(i))
                bySize.push_back({table[i].logicalBytes, std::uint32_t(i)});
        }
    }
    std::sort(bySize.begin(), bySize.end());
    std::vector<std::pair<std::size_t, std::size_t>> runs; // [begin, end) in bySize, two or more
    for (std::size_t begin = 0, end = 0; begin < bySize.size(); begin = end) {
        for (end = begin + 1; end < bySize.size() && bySize[end].length == bySize[begin].length;)
            ++end;
        if (end - begin >= 2)
            runs.emplace_back(begin, end);
    }
    std::sort(runs.begin(), runs.end(),
              [&](const auto& a, const auto& b) { return bySize[a.first].index < bySize[b.first].index; });
    LengthGroups groups;
    Group group;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::size_t>> keys;
    for (const auto& [begin, end] : runs) {
        group.clear();
        for (std::size_t k = begin; k < end; ++k)
            group.push_back(&table[bySize[k].index]);
        dropOtherNames(group, keys);
        if (group.size() < 2)
            continue;
        groups.files.insert(groups.files.end(), group.begin(), group.end());
        groups.ends.push_back(groups.files.size());
    }
    return groups;
}

// Runs work(i) for every index on the shared pool, the calling thread included.
template <class Work>
void forEachIndexInParallel(size_t count, const Work& work)
{
    SizingWorkerPool::shared().forEachIndex<std::monostate>(count, [&work](size_t i, std::monostate&) { work(i); });
}

// The groups, those with the most bytes first.
std::vector<size_t> largestFirst(const LengthGroups& groups)
{
    std::vector<std::pair<std::int64_t, size_t>> bytes(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        bytes[g] = {groups[g].front()->logicalBytes * std::int64_t(groups[g].size()), g};
    std::stable_sort(bytes.begin(), bytes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> order(groups.size());
    for (size_t k = 0; k < bytes.size(); ++k)
        order[k] = bytes[k].second;
    return order;
}

// The sets of identical files, length group after length group; none when cancelled. The groups
// are compared in parallel, those with the most bytes first so that no long one is left for last,
// on threads that open the files in descriptor tables of their own (PrivateDescriptorThreads), as
// many as the sizing pool has: the comparison opens and closes every file of a shared length, and
// in the table the program's threads share that costs more than reading most of them. The calling
// thread reports the progress.
std::optional<FoundSets> findIdenticalSets(const PersonalFileTable& table, const LengthGroups& groups,
                                           const FileURL& home, const DuplicateFileCleaner::CancelCheck& isCancelled,
                                           const ScanProgressHandler& onProgress)
{
    if (groups.size() == 0)
        return FoundSets{};
    const std::vector<size_t> order = largestFirst(groups);
    const DuplicateSetFinder::ListedFiles listed(table);
    FoundRoom room(groups);
    std::atomic<size_t> next{0};
    std::atomic<int> processed{0};
    std::atomic<const Entry*> lastRead{nullptr};
    const auto onHeadRead = [&](const Entry& file) {
        lastRead.store(&file, std::memory_order_relaxed);
        processed.fetch_add(1, std::memory_order_release);
    };
    std::vector<int> kept;
    if (listed.folderDescriptor() >= 0)
        kept.push_back(listed.folderDescriptor());
    const int threads = int(std::min<size_t>(size_t(SizingWorkerPool::shared().threadCount()), groups.size()));
    PrivateDescriptorThreads comparing(threads, kept, [&] {
        DuplicateSetFinder::Scratch scratch;
        for (size_t i = next++; i < groups.size() && !cancelled(isCancelled); i = next++)
            room.put(order[i], DuplicateSetFinder::identicalSets(listed, groups[order[i]], isCancelled, onHeadRead, &scratch));
    });

    const int total = int(groups.files.size());
    int reported = 0;
    const auto report = [&] {
        const int count = processed.load(std::memory_order_acquire);
        const Entry* file = lastRead.load(std::memory_order_relaxed);
        if (!onProgress || count == reported || !file)
            return;
        reported = count;
        onProgress({QStringLiteral("Comparing duplicate candidates"), ScanPathFormatter::compact(table.url(*file), home),
                    count, total, 0, std::nullopt});
    };
    while (!comparing.waitFor(ScanProgressThrottle::standardInterval))
        report();
    report();
    if (cancelled(isCancelled))
        return std::nullopt;
    return std::move(room).take();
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

// The subtitle the copies of a set share until the next scan, in room of its own length: text
// composed in place keeps room to grow, and text shrunk in place leaves the rest of its block
// beside it, where the offers' smaller strings rarely fit.
QString subtitleOf(const FileURL& kept, const FileURL& home)
{
    const QString composed = QStringLiteral("Duplicate of ") + ScanPathFormatter::compact(kept, home);
    return QString(composed.constData(), composed.size());
}

// The line of an offer whose every copy lies where another category offers it, its kept copy
// unticked there.
QString keptElsewhereNote(OfferedElsewhere::Category place)
{
    return QStringLiteral("Every copy lies where another category offers it: the kept copy is in %1, not selected "
                          "there. Removing it there as well leaves no copy.")
        .arg(OfferedElsewhere::title(place));
}

// Fills the offer of the copy that copies holds first, whose subtitle the copies of its set share,
// and lets the record go: the table shrinks as the offers grow.
void fillCandidate(CleanupCandidate& c, PersonalFileTable& copies, const QString& subtitle, PersonalFileSpace& space)
{
    ScannedPersonalFile copy = copies.file(copies[0]);
    copies.dropFirst();
    c.category = CleanupCategoryKind::duplicateFiles;
    c.displayName = copy.url.lastComponent();
    c.subtitle = subtitle;
    c.allocatedBytes = copy.allocatedBytes;
    c.modifiedAt = copy.modifiedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = false;
    c.warningNote = QStringLiteral("Identical content (SHA-256 verified). Original copy is kept.");
    if (auto elsewhere = space.otherVolumeNote(copy))
        *c.warningNote += QLatin1Char('\n') + *elsewhere;
    c.footprint = copy.footprint();
    space.takeFreedSpace(c, copy);
    c.url = std::move(copy.url);
}

// Puts the set's kept file first, the others after it: the copies no other category offers before
// those another one offers unticked, and those before the ones it ticks (OfferedElsewhere: what
// a later clean of that category removes is no copy to keep); then the copies on the home's volume
// before those on any other (a tmpfs, a removable or network disk, any other mount may go away
// with all it holds); then in the order compareOriginals gives.
void orderOriginalFirst(const PersonalFileTable& table, std::span<const Entry*> set,
                        std::optional<std::uint64_t> homeDevice, const OfferedElsewhere& elsewhere)
{
    struct Ranked {
        ScannedPersonalFile file;
        int rank = 0;
        const Entry* entry = nullptr;
    };
    std::vector<Ranked> files;
    files.reserve(set.size());
    for (const Entry* entry : set) {
        ScannedPersonalFile file = table.file(*entry);
        const int rank = elsewhere.of(file.url, file.modifiedAt).rank();
        files.push_back({std::move(file), rank, entry});
    }
    const auto away = [&](const Entry* entry) { return !homeDevice || entry->device != *homeDevice; };
    std::stable_sort(files.begin(), files.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (away(a.entry) != away(b.entry))
            return !away(a.entry);
        return DuplicateFileCleaner::compareOriginals(a.file, b.file);
    });
    for (std::size_t i = 0; i < files.size(); ++i)
        set[i] = files[i].entry;
}

// A file of a set, as the mounts show where its data lies.
struct SeenCopy {
    MountViews::Origin origin;
    bool throughView = false; // its own key is not its origin's
    std::uint32_t place = 0;  // in its set, in walk order
    const Entry* entry = nullptr;
};

// Where one file comes under several names of a set (seen sorted by origin), the names a bind mount
// shows again count as seen through a view, so that the file's own name stays.
void markBoundNames(const PersonalFileTable& table, std::vector<SeenCopy>& seen, const MountViews& views,
                    std::string& path)
{
    for (std::size_t begin = 0, end = 0; begin < seen.size(); begin = end) {
        for (end = begin + 1; end < seen.size() && seen[end].origin.key == seen[begin].origin.key;)
            ++end;
        for (std::size_t k = begin; end - begin > 1 && k < end; ++k) {
            table.writePath(*seen[k].entry, path);
            seen[k].throughView = seen[k].throughView || views.throughBind(path, seen[k].entry->device);
        }
    }
}

// The files of one set as the mounts show them, each file once: a file bind-mounted on another name
// keeps its device and inode, and a view such as bindfs shows its source's files under a device of
// its own (MountViews), so the same file may come twice. Of each file one entry stays, the one seen
// without a view first; then in the order of the mounts that cannot be told (none first), each in
// walk order.
void seeEachFileOnce(const PersonalFileTable& table, std::span<const Entry* const> set, const MountViews& views,
                     std::vector<SeenCopy>& seen, std::string& path)
{
    seen.clear();
    for (std::size_t k = 0; k < set.size(); ++k) {
        const FileKey own{set[k]->device, set[k]->inode};
        MountViews::Origin origin{own, std::nullopt};
        if (views.showsOtherFiles(own.device)) {
            table.writePath(*set[k], path);
            origin = views.originOf(path, own);
        }
        seen.push_back({origin, !(origin.key == own), std::uint32_t(k), set[k]});
    }
    const auto byData = [](const SeenCopy& a, const SeenCopy& b) {
        return std::tie(a.origin.key.device, a.origin.key.inode, a.throughView, a.place)
            < std::tie(b.origin.key.device, b.origin.key.inode, b.throughView, b.place);
    };
    std::sort(seen.begin(), seen.end(), byData);
    markBoundNames(table, seen, views, path);
    std::sort(seen.begin(), seen.end(), byData);
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [](const SeenCopy& a, const SeenCopy& b) { return a.origin.key == b.origin.key; }),
               seen.end());
    std::sort(seen.begin(), seen.end(), [](const SeenCopy& a, const SeenCopy& b) {
        return std::pair(a.origin.untold, a.place) < std::pair(b.origin.untold, b.place);
    });
}

// Each set without a second entry for one file (seeEachFileOnce), and parted where a mount cannot
// be told: its files may be any file's, so they are never paired with a file outside that mount.
// Each such mount's files, and the others, make parts of their own; a part of one file is no set.
// Done in place: the files only move towards the front.
void separateSameFiles(const PersonalFileTable& table, FoundSets& sets, const MountViews& views)
{
    std::vector<FoundSets::Set> parts;
    parts.reserve(sets.size());
    std::size_t written = 0;
    std::vector<SeenCopy> seen;
    std::string path;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        seeEachFileOnce(table, sets[s], views, seen, path);
        for (std::size_t begin = 0, end = 0; begin < seen.size(); begin = end) {
            for (end = begin + 1; end < seen.size() && seen[end].origin.untold == seen[begin].origin.untold;)
                ++end;
            if (end - begin < 2)
                continue;
            for (std::size_t k = begin; k < end; ++k)
                sets.files[written++] = seen[k].entry;
            parts.push_back({std::uint32_t(written), sets.sets[s].sha256});
        }
    }
    sets.files.resize(written);
    sets.sets = std::move(parts);
}

// Whether every file of the set lies on one volume.
bool onOneVolume(std::span<const Entry* const> set)
{
    return std::all_of(set.begin(), set.end(), [&](const Entry* e) { return e->device == set.front()->device; });
}

// A set whose kept copy lies on another volume than the home's (none of its copies is on the
// home's) is split by volume: the copies of each volume keep one of their own, so that no copy is
// offered for a kept one that a volume taken away would take with it. A part left with one file is
// no set. The sets are ordered (orderOriginalFirst); the parts keep that order, so each part's
// first file is the one that volume keeps. Done in place: the files only move towards the front.
void splitAwayFromHome(FoundSets& sets, std::optional<std::uint64_t> homeDevice)
{
    std::vector<FoundSets::Set> parts;
    parts.reserve(sets.size());
    std::size_t written = 0;
    const auto keep = [&](std::span<const Entry*> part, const DuplicateFileHasher::Digest& sha256) {
        const Entry** to = sets.files.data() + written;
        if (to != part.data()) // only ever towards the front, so a forward copy holds
            std::copy(part.begin(), part.end(), to);
        written += part.size();
        parts.push_back({std::uint32_t(written), sha256});
    };
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::span<const Entry*> set = sets[s];
        const DuplicateFileHasher::Digest sha256 = sets.sets[s].sha256;
        if ((homeDevice && set.front()->device == *homeDevice) || onOneVolume(set)) {
            keep(set, sha256);
            continue;
        }
        std::stable_sort(set.begin(), set.end(), [](const Entry* a, const Entry* b) { return a->device < b->device; });
        for (std::size_t begin = 0, end = 0; begin < set.size(); begin = end) {
            for (end = begin + 1; end < set.size() && set[end]->device == set[begin]->device;)
                ++end;
            if (end - begin >= 2)
                keep(set.subspan(begin, end - begin), sha256);
        }
    }
    sets.files.resize(written);
    sets.sets = std::move(parts);
}

// The sets whose kept copy no other category ticks, with the category that offers it unticked
// (none where no other category offers it): a set whose every copy another category ticks keeps
// them all, as no copy of it stays once that category was cleaned. The sets are ordered
// (orderOriginalFirst), so the first file of each is its best. Done in place.
std::vector<OfferedElsewhere::Category> settleKeptCopies(const PersonalFileTable& table, FoundSets& sets,
                                                         const OfferedElsewhere& elsewhere)
{
    std::vector<OfferedElsewhere::Category> places;
    places.reserve(sets.size());
    std::vector<FoundSets::Set> kept;
    kept.reserve(sets.size());
    std::size_t written = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::span<const Entry*> set = sets[s];
        const ScannedPersonalFile first = table.file(*set.front());
        const OfferedElsewhere::Offer offer = elsewhere.of(first.url, first.modifiedAt);
        if (offer.ticked)
            continue;
        const Entry** to = sets.files.data() + written;
        if (to != set.data())
            std::copy(set.begin(), set.end(), to);
        written += set.size();
        kept.push_back({std::uint32_t(written), sets.sets[s].sha256});
        places.push_back(offer.category);
    }
    sets.files.resize(written);
    sets.sets = std::move(kept);
    return places;
}

// The copies the guard refuses, by their place in `copies`, in that order, each with its refusal;
// few or none, so the many it accepts cost nothing here. The copies of one set lie in different
// folders: judged folder by folder, in runs on the pool, each run's folder chain opens a folder
// about once instead of once per copy.
std::vector<std::pair<size_t, QString>> refusalsOf(const PersonalFileTable& table, const std::vector<const Entry*>& copies,
                                                   const SafetyPolicyGuard& guard,
                                                   const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    std::vector<size_t> order(copies.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(copies[a]->folder, std::uint32_t(copies[a]->nameOffset))
            < std::pair(copies[b]->folder, std::uint32_t(copies[b]->nameOffset));
    });
    constexpr size_t runLength = 256;
    const size_t runs = (copies.size() + runLength - 1) / runLength;
    std::vector<std::vector<std::pair<size_t, QString>>> ofRun(runs);
    SizingWorkerPool::shared().forEachIndex<ValidatedPathWalker::FolderChain>(runs, [&](size_t run, auto& folders) {
        for (size_t k = run * runLength; k < std::min(copies.size(), (run + 1) * runLength); ++k) {
            if (cancelled(isCancelled))
                return;
            if (auto refusal = CleanerSupport::scanRefusal(guard, table.url(*copies[order[k]]), &folders))
                ofRun[run].emplace_back(order[k], std::move(*refusal));
        }
    });
    std::vector<std::pair<size_t, QString>> refusals;
    for (auto& run : ofRun)
        std::move(run.begin(), run.end(), std::back_inserter(refusals));
    std::sort(refusals.begin(), refusals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return refusals;
}

// Largest first, equal sizes by path in text order; the paths' keys are made only where sizes tie,
// and only for paths that are not ASCII: an ASCII path is its own key and is compared in place.
std::vector<size_t> largestThenByPath(const std::vector<CleanupCandidate>& candidates)
{
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return candidates[a].allocatedBytes > candidates[b].allocatedBytes; });
    std::vector<std::pair<std::string_view, size_t>> keyed;
    std::vector<std::string> composed; // the keys of the run's other paths, which keyed views
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        const std::int64_t bytes = candidates[order[begin]].allocatedBytes;
        for (end = begin + 1; end < order.size() && candidates[order[end]].allocatedBytes == bytes;)
            ++end;
        if (end - begin < 2)
            continue;
        keyed.clear();
        composed.clear();
        composed.reserve(end - begin);
        for (size_t k = begin; k < end; ++k) {
            const std::string& path = candidates[order[k]].url.native();
            if (FolderNames::isAscii(path)) {
                keyed.emplace_back(path, order[k]);
            } else {
                composed.push_back(FolderNames::textOrderKey(path));
                keyed.emplace_back(composed.back(), order[k]);
            }
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = begin; k < end; ++k)
            order[k] = keyed[k - begin].second;
    }
    return order;
}

// Puts the candidates in `order` (a permutation: order[k] is the candidate that goes to place k),
// in place.
void arrange(std::vector<CleanupCandidate>& candidates, std::vector<size_t> order)
{
    for (size_t start = 0; start < order.size(); ++start) {
        size_t place = start;
        while (order[place] != start) {
            const size_t from = order[place];
            std::swap(candidates[place], candidates[from]);
            order[place] = place;
            place = from;
        }
        order[place] = place;
    }
}

// The kept copy of every set, numbered as the sets, each folder's path once.
DuplicateAnchors keptCopies(const PersonalFileTable& table, const FoundSets& sets)
{
    DuplicateAnchors anchors(sets.size());
    constexpr auto none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> folders; // each of the table's folders' number in the anchors
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const Entry& kept = *sets[s].front();
        if (kept.folder >= folders.size())
            folders.resize(kept.folder + 1, none);
        if (folders[kept.folder] == none)
            folders[kept.folder] = anchors.addFolder(table.folderOf(kept));
        (void)anchors.addKept(folders[kept.folder], table.name(kept), kept.logicalBytes, sets.sets[s].sha256);
    }
    return anchors;
}

// Leaves out of copies, and of setOf beside them, the copies refused, and appends their refusals
// to warnings in that order.
void dropRefused(std::vector<const Entry*>& copies, std::vector<std::uint32_t>& setOf,
                 std::vector<std::pair<size_t, QString>>& refusals, QStringList& warnings)
{
    std::vector<bool> refused(copies.size());
    for (auto& [copy, refusal] : refusals) {
        refused[copy] = true;
        warnings.append(std::move(refusal));
    }
    size_t kept = 0;
    for (size_t k = 0; k < copies.size(); ++k) {
        if (refused[k])
            continue;
        copies[kept] = copies[k];
        setOf[kept++] = setOf[k];
    }
    copies.resize(kept);
    setOf.resize(kept);
}

// What the offers are made from once the sets are known: the kept copies, numbered as the sets,
// with the copies the guard accepts, in set order, each by its set's number; the copies in a table
// of their own, in that order; and the "Skipped" warnings of the others.
struct ChosenCopies {
    DuplicateAnchors anchors;
    PersonalFileTable copies;
    QStringList warnings;
    std::vector<OfferedElsewhere::Category> keptPlaces; // of each kept copy: who offers it unticked
};

// Each set's kept file is chosen (on the home's volume where a copy lies there, never for itself
// through another mount) and every other copy judged by the guard; none when cancelled.
std::optional<ChosenCopies> chooseCopies(const PersonalFileTable& table, FoundSets& sets, const FileURL& home,
                                         std::optional<std::uint64_t> homeDevice, const MountViews& views,
                                         const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    separateSameFiles(table, sets, views);
    const OfferedElsewhere elsewhere(home);
    forEachIndexInParallel(sets.size(), [&](size_t i) {
        if (!cancelled(isCancelled))
            orderOriginalFirst(table, sets[i], homeDevice, elsewhere);
    });
    if (cancelled(isCancelled))
        return std::nullopt;
    splitAwayFromHome(sets, homeDevice);
    std::vector<OfferedElsewhere::Category> keptPlaces = settleKeptCopies(table, sets, elsewhere);
    std::vector<const Entry*> copies;
    std::vector<std::uint32_t> setOf;
    copies.reserve(sets.files.size() - sets.size());
    setOf.reserve(copies.capacity());
    for (size_t i = 0; i < sets.size(); ++i) {
        const auto set = sets[i];
        copies.insert(copies.end(), set.begin() + 1, set.end());
        setOf.resize(copies.size(), std::uint32_t(i));
    }
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::personalFile), home, CleanerSupport::systemRoot(), {});
    std::vector<std::pair<size_t, QString>> refusals = refusalsOf(table, copies, guard, isCancelled);
    if (cancelled(isCancelled))
        return std::nullopt;
    ChosenCopies chosen{keptCopies(table, sets), {}, {}, std::move(keptPlaces)};
    dropRefused(copies, setOf, refusals, chosen.warnings);
    chosen.copies = table.subset(copies);
    chosen.anchors.setCopies(std::move(setOf));
    return chosen;
}

// The offers of the chosen copies, in their order, with the ids the anchors gave them; none when
// cancelled. The offers are made on the calling thread, which reuses the memory of the copies'
// records as it lets them go.
std::optional<std::vector<CleanupCandidate>> offersOf(ChosenCopies& chosen, const FileURL& home,
                                                      const DuplicateFileCleaner::CancelCheck& isCancelled)
{
    std::vector<CleanupCandidate> offers(chosen.copies.size());
    PersonalFileSpace space(home, MountBoundary::liveMountPoints());
    QString subtitle;
    for (size_t k = 0; k < offers.size(); ++k) {
        if (cancelled(isCancelled))
            return std::nullopt;
        const std::uint32_t set = chosen.anchors.keptOf(k);
        if (k == 0 || set != chosen.anchors.keptOf(k - 1))
            subtitle = subtitleOf(chosen.anchors.kept(set).url, home);
        offers[k].id = chosen.anchors.copyId(k);
        fillCandidate(offers[k], chosen.copies, subtitle, space);
        if (const OfferedElsewhere::Category place = chosen.keptPlaces[set]; place != OfferedElsewhere::Category::none)
            *offers[k].warningNote += QLatin1Char('\n') + keptElsewhereNote(place);
    }
    return offers;
}

} // namespace

DuplicateFileCleaner::DuplicateFileCleaner(FileURL homeDirectory, std::int64_t minimumBytes,
                                           std::optional<std::vector<FileURL>> roots, TrashFunction trash,
                                           std::shared_ptr<PersonalWalkShare> walks, MountReader mounts)
    : home_(std::move(homeDirectory)), minimumBytes_(minimumBytes), roots_(std::move(roots)), trash_(std::move(trash)),
      walks_(std::move(walks)), mounts_(mounts ? std::move(mounts) : MountReader(&MountViews::live))
{
}

CleanupCategorySummary DuplicateFileCleaner::scan(const ScanProgressHandler& onProgress, std::stop_token stop)
{
    const std::lock_guard lock(operationMutex_);
    setAnchors({});
    const std::vector<FileURL> roots = roots_ ? *roots_ : PersonalFileWalker::defaultRoots(home_);
    PersonalFileWalker::Options options;
    options.minimumLogicalBytes = minimumBytes_;
    options.maxDepth = 10;
    options.skipDownloadsInstallers = false;
    PersonalFileWalker::Listing walked = PersonalWalkShare::listThrough(walks_.get(), roots, options, home_, onProgress, stop);

    CleanupCategorySummary summary{CleanupCategoryKind::duplicateFiles, QStringLiteral("Duplicate Files"), {},
                                   walked.warnings};
    if (stop.stop_requested())
        return summary;
    const ScanCancellationFlag flag(stop);
    DedupResult result = deduplicate(std::move(walked), home_, mounts_(), [&flag] { return flag.isCancelled(); }, onProgress);
    if (!flag.isCancelled())
        setAnchors(std::move(result.anchors));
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
    const std::shared_ptr<const DuplicateAnchors> anchors = this->anchors();
    const MountViews views = mounts_();
    for (const CleanupCandidate& item : items) {
        if (flag.isCancelled())
            break;
        const std::optional<OriginalAnchor> anchor = anchors->find(item.id);
        const bool verified = anchor && verifyDuplicatePair(item.url, *anchor, home_, views, isCancelled);
        // A verification cut short by the stop says nothing about the files: the item is not reached.
        if (flag.isCancelled())
            break;
        if (!verified) {
            outcomes.push_back(CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::skipped,
                                                        copyIsGone(item.url) ? alreadyRemovedMessage() : changedMessage()));
            continue;
        }
        outcomes.push_back(GuardedRemoval::remove(item, DeletionOperationContext::of(Case::personalFile), home_,
                                                  CleanerSupport::systemRoot(), {}, permanentlyDelete, trash_, false, {}, watch));
    }
    return outcomes;
}

std::optional<FileURL> DuplicateFileCleaner::originalOf(const QUuid& copy) const
{
    const std::optional<OriginalAnchor> anchor = anchors()->find(copy);
    return anchor ? std::optional(anchor->url) : std::nullopt;
}

void DuplicateFileCleaner::setAnchors(DuplicateAnchors anchors)
{
    auto published = std::make_shared<const DuplicateAnchors>(std::move(anchors));
    const std::lock_guard lock(anchorsMutex_);
    anchors_ = std::move(published);
}

std::shared_ptr<const DuplicateAnchors> DuplicateFileCleaner::anchors() const
{
    const std::lock_guard lock(anchorsMutex_);
    return anchors_;
}

DuplicateFileCleaner::DedupResult DuplicateFileCleaner::deduplicate(PersonalFileWalker::Listing walked,
                                                                    const FileURL& home, const MountViews& views,
                                                                    const CancelCheck& isCancelled,
                                                                    const ScanProgressHandler& onProgress)
{
    auto sets = findIdenticalSets(*walked.files, lengthGroups(walked), home, isCancelled, onProgress);
    if (!sets)
        return {};
    std::optional<ChosenCopies> chosen =
        chooseCopies(*walked.files, *sets, home, PersonalFileSpace::deviceOf(home), views, isCancelled);
    // The walk's records and the sets make room for the offers. Most of them were made or freed on
    // other threads, whose allocator arenas would keep their pages from the offers made here.
    sets.reset();
    walked.files.reset();
    returnFreedMemory();
    if (!chosen)
        return {};
    std::optional<std::vector<CleanupCandidate>> offers = offersOf(*chosen, home, isCancelled);
    if (!offers)
        return {};
    DedupResult result;
    result.warnings = std::move(chosen->warnings);
    result.anchors = std::move(chosen->anchors);
    chosen.reset();
    arrange(*offers, largestThenByPath(*offers));
    result.candidates = std::move(*offers);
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
                                               const MountViews& views, const CancelCheck& isCancelled)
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
    const std::optional<MountViews::Origin> kept = views.originOf(anchor.url);
    const std::optional<MountViews::Origin> copy = views.originOf(item);
    if (!kept || !copy || MountViews::mayBeOneFile(*kept, *copy))
        return false;
    const auto matches = [&](const FileURL& url) {
        if (cancelled(isCancelled))
            return false;
        const auto digest = DuplicateFileHasher::fullHash(url, anchor.logicalBytes, isCancelled);
        return digest && *digest == anchor.sha256;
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
