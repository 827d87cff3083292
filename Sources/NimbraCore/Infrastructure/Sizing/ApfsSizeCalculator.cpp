/*
 * Measures the disk space of files and folders and tells what removing them would free. An lstat
 * decides the path: a folder goes to the parallel walker with its own device number, anything else
 * to FreedSpace. Both answer with a Measurement, which keeps the bytes that would be freed apart
 * from those held elsewhere, so callers can take either figure, their sum, or a combination of
 * several items. The allocatedBytes functions are the plain block count, with no regard to links
 * or sharing.
 */
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"

#include "NimbraCore/Infrastructure/Sizing/FreedSpace.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"

#include <QFuture>
#include <QPromise>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>

QFuture<std::int64_t> ApfsSizeCalculator::measureAllocatedBytesAsync(const FileURL& url)
{
    // QPromise can only be moved, so the shared pointer lets the posted task be copied and keeps
    // the promise alive after this function returns.
    auto promise = std::make_shared<QPromise<std::int64_t>>();
    QFuture<std::int64_t> future = promise->future();
    promise->start();
    SizingWorkerPool::shared().post([promise, url] {
        promise->addResult(measureAllocatedBytes(url));
        promise->finish();
    });
    return future;
}

std::int64_t ApfsSizeCalculator::measureAllocatedBytes(const FileURL& url, const CancelCheck& isCancelled)
{
    struct stat st {};
    // The false asks for the entry itself, so a link to a folder fails the folder test below and
    // is measured as a link.
    if (url.isEmpty() || !DirectorySizeLister::statPath(url.native(), false, st))
        return 0;
    if (S_ISDIR(st.st_mode))
        return ParallelDirectorySizeWalker::measureOnDevice(url, std::uint64_t(st.st_dev), isCancelled).bytes;
    return measureFile(url, st).bytes;
}

ApfsSizeCalculator::Measurement ApfsSizeCalculator::measure(const FileURL& url, const CancelCheck& isCancelled)
{
    struct stat st {};
    if (url.isEmpty() || !DirectorySizeLister::statPath(url.native(), false, st))
        return {};
    if (!S_ISDIR(st.st_mode))
        return measureFile(url, st);
    return ParallelDirectorySizeWalker::measureOnDevice(url, std::uint64_t(st.st_dev), isCancelled);
}

std::int64_t ApfsSizeCalculator::measureHeldBytes(const FileURL& url, const CancelCheck& isCancelled)
{
    const Measurement measured = measure(url, isCancelled);
    // Adds back what the freed figure leaves out: a file of 8192 bytes that shares 4096 measures
    // 4096 plus 4096 held elsewhere, giving 8192.
    return measured.bytes + measured.heldElsewhere;
}

ApfsSizeCalculator::Measurement ApfsSizeCalculator::measureFile(const FileURL& url, const struct stat& st)
{
    const FreedSpace::File freed = FreedSpace::ofFile(st, AT_FDCWD, url.c_str());
    // For a file of 8192 bytes with a second hard link, bytes is 0 and the last field 8192.
    return {freed.bytes, {}, {}, freed.occupied - freed.bytes};
}

ApfsSizeCalculator::Measurement ApfsSizeCalculator::together(const std::vector<Measurement>& parts)
{
    DistinctByteSum sum;
    std::unordered_set<FileKey> named;
    std::vector<SharedFile> shared;
    std::vector<UnreadableFolder> unreadable;
    std::int64_t heldElsewhere = 0;
    bool estimated = false;
    for (const Measurement& part : parts) {
        // The footprint goes in with the bytes so that a file already counted in an earlier part
        // is not added to the total again.
        sum.add(part.bytes, part.footprint);
        heldElsewhere += part.heldElsewhere;
        estimated = estimated || part.sharedEstimated;
        for (const SharedFile& file : part.footprint.shared()) {
            // The insertion succeeds only for the first part that names the file, which keeps the
            // combined footprint free of duplicates.
            if (named.insert(file.key).second)
                shared.push_back(file);
        }
        unreadable.insert(unreadable.end(), part.unreadable.begin(), part.unreadable.end());
    }
    // Each part arrives sorted, but appending them breaks the order.
    sortByPath(unreadable);
    return {sum.total(), FileFootprint(std::move(shared)), std::move(unreadable), heldElsewhere, estimated};
}

std::int64_t ApfsSizeCalculator::measureSingleFileAllocatedBytes(const FileURL& url)
{
    return allocatedBytes(url, std::nullopt);
}

std::int64_t ApfsSizeCalculator::measureDirectoryAllocatedBytes(const FileURL& url, const CancelCheck& isCancelled)
{
    return ParallelDirectorySizeWalker::totalAllocatedBytes(url, isCancelled);
}

std::int64_t ApfsSizeCalculator::allocatedBytes(const FileURL& url, const std::optional<AllocatedSizeValues>& values)
{
    if (values && values->totalFileAllocatedSize)
        return std::max<std::int64_t>(*values->totalFileAllocatedSize, 0);
    if (values && values->fileAllocatedSize)
        return std::max<std::int64_t>(*values->fileAllocatedSize, 0);
    struct stat st {};
    if (url.isEmpty() || !DirectorySizeLister::statPath(url.native(), false, st))
        return 0;
    return allocatedBytes(st);
}

std::int64_t ApfsSizeCalculator::allocatedBytes(const struct stat& st)
{
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes.
    return st.st_blocks > 0 ? std::int64_t(st.st_blocks) * 512 : 0;
}

bool ApfsSizeCalculator::holdsNothing(const struct stat& st, std::int64_t bytes)
{
    // With 4096 bytes of its own blocks, a folder that measured 4096 holds nothing, and one that
    // measured 8192 does hold something.
    return bytes <= 0 || S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && bytes <= allocatedBytes(st));
}

bool ApfsSizeCalculator::holdsNothing(const FileURL& url, std::int64_t bytes)
{
    struct stat st {};
    // The order matters: statPath has to fill st before the last operand reads it.
    return bytes <= 0 || url.isEmpty() || !DirectorySizeLister::statPath(url.native(), false, st) || holdsNothing(st, bytes);
}
