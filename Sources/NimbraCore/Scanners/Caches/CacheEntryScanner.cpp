/*
 * Turns the children of one folder into measured entries and warnings. A scan opens the folder
 * once, lists and sorts its names, and sets aside those that are preserved, excluded, mounted over
 * or unreadable; the rest are measured in parallel on the shared pool. Results are matched to
 * children by index alone, so the lists of kept children, URLs and measurements must keep the same
 * order and length. Cancellation is asked again after each stage, because an interrupted
 * measurement may be incomplete.
 */
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Models/Scanning/ScanCancellationFlag.h"
#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <variant>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

struct Child {
    std::string raw;     // the name's exact bytes
    QString name;        // as listed, for display and the caller's filter
    std::string sortKey; // UTF-8 of the composed name: byte order is Unicode scalar order
};

// A child that passed the checks and waits to be measured. unreadableReason fills st, which the
// omitEmpty test reads after the measurement.
struct Kept {
    std::string raw;
    FileURL url;
    struct stat st;
};

// Folder names in ascending scalar order of their composed form, so "Z..." comes before "a...".
std::optional<std::vector<Child>> listChildren(int folderFd, int& error)
{
    std::vector<Child> children;
    // One buffer per thread, reused between listings, so scans running at once never write to the
    // same one.
    static thread_local std::vector<char> buffer(65536);
    error = forEachDirectoryEntry(folderFd, buffer.data(), buffer.size(), [&](std::string_view raw, unsigned char) {
        Child child{std::string(raw), FolderNames::decoded(raw), {}};
        // Composing first gives an accented letter the same key whether it is stored as one code
        // point or as letter plus accent.
        const QByteArray composed = child.name.normalized(QString::NormalizationForm_C).toUtf8();
        child.sortKey.assign(composed.constData(), size_t(composed.size()));
        children.push_back(std::move(child));
    });
    if (error != 0)
        return std::nullopt;
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
        // Two different files can have the same composed name; their raw bytes then decide, so the
        // order does not depend on how the folder lists them.
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.raw < b.raw;
    });
    return children;
}

// Why a child cannot be read: it cannot be examined, or it is a folder that cannot be opened.
std::optional<int> unreadableReason(int folderFd, const std::string& name, struct stat& st)
{
    // A link is examined itself, not its target, so a dangling link still counts as readable.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return std::nullopt;
    const OwnedDescriptor child(::openat(folderFd, name.c_str(), noFollowFolderFlags));
    // The open is only a test. errno is copied into the result before the descriptor's destructor
    // runs and could change it.
    if (!child)
        return errno;
    return std::nullopt;
}

// A child that is itself the root of a mount (a tmpfs, a loop volume, a bind mount of another
// folder): removal never reaches through one, so it is no item and its contents count nowhere here.
bool isMountPoint(int folderFd, const std::string& name)
{
    const OwnedDescriptor child(MountBoundary::openWithinMount(folderFd, name.c_str(), O_PATH));
    // Only EXDEV means a mount. Any other failure answers false and is left for unreadableReason
    // to report.
    return !child && errno == EXDEV;
}

QString mountPointWarning(const FileURL& url)
{
    return QStringLiteral("Skipped %1: another volume or folder is mounted there, and Korvane never removes a mount point.")
        .arg(url.path());
}

// Examines the child anew, after it was measured; one that has vanished by then keeps its entry
// but has no time.
std::optional<QDateTime> entryModifiedAt(int folderFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return CleanerSupport::modificationTime(st);
}

// Tells a folder that is there but cannot be listed, which earns a warning, from one that stat
// cannot reach, which gives an empty scan. The error comes in by value, so this stat cannot
// overwrite it.
EntryScan listingFailure(const FileURL& folder, int error)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return {};
    return {{}, {CleanerSupport::cannotRead(folder, error)}};
}

} // namespace

EntryScan CacheEntryScanner::scan(const FileURL& folder, bool omitEmpty, const NameFilter& excluding,
                                  const MeasuredItemHandler& onItem, std::stop_token stop, const EntryMeasure& measure)
{
    const ScanCancellationFlag flag(std::move(stop));
    const CancelCheck isCancelled = [&flag] { return flag.isCancelled(); };
    if (flag.isCancelled())
        return {};

    // The folder itself may be a link and is followed, unlike its children. The later checks work
    // relative to this descriptor.
    const OwnedDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return listingFailure(folder, errno);
    int error = 0;
    const auto children = listChildren(dir.get(), error);
    if (!children)
        return listingFailure(folder, error);

    EntryScan result;
    std::vector<Kept> kept;
    for (const Child& child : *children) {
        // Filtering comes before any check on the child, so a name left out here gives no warning
        // either.
        if (PackageManagerCacheSpecs::isPreserved(child.name) || (excluding && excluding(child.name)))
            continue;
        if (flag.isCancelled())
            return {{}, result.warnings};
        Kept item{child.raw, folder.appendingNative(child.raw), {}};
        // Asked before readability, since a mounted folder may open like any other and would then
        // be kept.
        if (isMountPoint(dir.get(), child.raw))
            result.warnings.append(mountPointWarning(item.url));
        else if (const auto reason = unreadableReason(dir.get(), child.raw, item.st))
            result.warnings.append(CleanerSupport::cannotRead(item.url, *reason));
        else
            kept.push_back(std::move(item));
    }

    std::vector<FileURL> urls;
    urls.reserve(kept.size());
    for (const Kept& item : kept)
        urls.push_back(item.url);
    std::vector<ApfsSizeCalculator::Measurement> measured = measureEach(urls, isCancelled, onItem, measure);
    // Cancelled items come back as empty measurements, which would look like children of 0 bytes,
    // so no entries are returned at all.
    if (flag.isCancelled())
        return {{}, result.warnings};

    for (size_t i = 0; i < kept.size(); ++i) {
        auto& each = measured[i];
        // An item whose every folder is unreadable may still hold something: it stays, with its note.
        if (omitEmpty && each.unreadable.empty() && ApfsSizeCalculator::holdsNothing(kept[i].st, each.bytes))
            continue;
        // The footprint is moved out, but unreadable is copied because appendUnreadable still
        // reads it from measured below.
        result.entries.push_back({kept[i].url, each.bytes, entryModifiedAt(dir.get(), kept[i].raw),
                                  std::move(each.footprint), each.unreadable, each.heldElsewhere,
                                  each.sharedEstimated});
    }
    appendUnreadable(measured, result.warnings);
    return result;
}

std::vector<ApfsSizeCalculator::Measurement> CacheEntryScanner::measureEach(const std::vector<FileURL>& urls,
                                                                            const CancelCheck& isCancelled,
                                                                            const MeasuredItemHandler& onItem,
                                                                            const EntryMeasure& measure)
{
    // Sized in advance and never grown: each worker writes only its own element, so no lock is
    // needed here.
    std::vector<ApfsSizeCalculator::Measurement> measured(urls.size());
    const ItemMeasure measureOne = [&](size_t i) -> std::optional<std::int64_t> {
        measured[i] = measure ? measure(urls[i], isCancelled) : ApfsSizeCalculator::measure(urls[i], isCancelled);
        return measured[i].bytes;
    };
    const auto sizes = measureConcurrently(urls, measureOne, isCancelled, onItem);
    for (size_t i = 0; i < urls.size(); ++i) {
        // No size means the item was skipped or cancelled. Its slot may already hold a partial
        // measurement, which is cleared.
        if (!sizes[i])
            measured[i] = {};
    }
    return measured;
}

void CacheEntryScanner::appendUnreadable(const std::vector<ApfsSizeCalculator::Measurement>& measurements,
                                         QStringList& warnings)
{
    // Warnings are compared by their whole text. If two measured items both met the same
    // unreadable folder with the same error, the second finds the text here and adds nothing.
    QSet<QString> named(warnings.begin(), warnings.end());
    for (const auto& measurement : measurements) {
        for (const UnreadableFolder& folder : measurement.unreadable) {
            QString warning = CleanerSupport::cannotRead(folder.url, folder.error);
            if (!named.contains(warning)) {
                named.insert(warning);
                warnings.append(std::move(warning));
            }
        }
    }
}

std::vector<std::int64_t> CacheEntryScanner::measureConcurrently(const std::vector<FileURL>& urls,
                                                                 const CancelCheck& isCancelled,
                                                                 const MeasuredItemHandler& onItem)
{
    const ItemMeasure allocated = [&](size_t i) -> std::optional<std::int64_t> {
        return ApfsSizeCalculator::measureAllocatedBytes(urls[i], isCancelled);
    };
    std::vector<std::int64_t> sizes;
    sizes.reserve(urls.size());
    // Sizes of 4096, none and 8192 become 4096, 0 and 8192, so positions still match urls.
    for (const std::optional<std::int64_t>& size : measureConcurrently(urls, allocated, isCancelled, onItem))
        sizes.push_back(size.value_or(0));
    return sizes;
}

std::vector<std::optional<std::int64_t>> CacheEntryScanner::measureConcurrently(const std::vector<FileURL>& urls,
                                                                                const ItemMeasure& measure,
                                                                                const CancelCheck& isCancelled,
                                                                                const MeasuredItemHandler& onItem)
{
    if (urls.empty())
        return {};
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    const int total = int(urls.size());
    std::vector<std::optional<std::int64_t>> results(urls.size());
    std::mutex mutex;
    int completed = 0;
    std::int64_t foundBytes = 0;

    SizingWorkerPool::shared().forEachIndex<std::monostate>(urls.size(), [&](size_t i, std::monostate&) {
        if (cancelled())
            return;
        const std::optional<std::int64_t> size = measure(i);
        // Asked again because a measurement that cancellation cut short may be too low; it is
        // neither stored nor reported.
        if (cancelled())
            return;
        int count = 0;
        std::int64_t sum = 0;
        {
            // Count and sum change under one lock so that they agree: items of 100 and then 50
            // bytes give 1 with 100, then 2 with 150.
            std::lock_guard lock(mutex);
            results[i] = size;
            count = ++completed;
            sum = foundBytes += size.value_or(0);
        }
        // Called outside the lock, so a slow handler does not hold up other workers; in return,
        // the report for 2 items may arrive before that for 1.
        if (onItem)
            onItem(urls[i], size.value_or(0), count, total, sum);
    });
    std::lock_guard lock(mutex);
    return results;
}
