#include "NimbraCore/Infrastructure/ParallelDirectorySizeWalker.h"

#include "NimbraCore/Infrastructure/SizingWorkerPool.h"
#include "NimbraCore/Platform/DirectorySizeLister.h"
#include "NimbraCore/Platform/ProcessorCount.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using HardLinks = std::vector<std::pair<FileKey, std::int64_t>>;

// One listing buffer per thread, reused by every walk that thread works on.
char* listingBuffer()
{
    thread_local const std::unique_ptr<char[]> buffer(new char[DirectorySizeLister::bufferSize]);
    return buffer.get();
}

// Shared by the workers of one walk. `pending` is a last-in, first-out stack of folders to list;
// `busy` counts folders taken but not yet published. The walk is over when both are empty.
class WalkState {
public:
    WalkState(std::string root, std::uint64_t device, const ParallelDirectorySizeWalker::CancelCheck& isCancelled)
        : root_(std::move(root)), device_(device), isCancelled_(isCancelled)
    {
        pending_.push_back(root_);
    }

    void work(SizingWorkerPool::Crew& crew)
    {
        std::int64_t subtotal = 0;
        while (auto path = next()) {
            DirectorySizeListing listing;
            if (!(isCancelled_ && isCancelled_()))
                listing = DirectorySizeLister::list(*path, *path == root_, device_, listingBuffer());
            subtotal += claim(listing.hardLinks) + listing.bytes;
            if (publish(std::move(listing.subdirectories)))
                crew.recruit();
        }
        std::lock_guard lock(mutex_);
        sum_ += subtotal;
    }

    std::int64_t sum()
    {
        std::lock_guard lock(mutex_);
        return sum_;
    }

private:
    std::optional<std::string> next()
    {
        std::unique_lock lock(mutex_);
        // A folder still being listed may publish more work, so an empty stack is not the end.
        changed_.wait(lock, [this] { return !pending_.empty() || busy_ == 0; });
        if (pending_.empty())
            return std::nullopt;
        ++busy_;
        std::string path = std::move(pending_.back());
        pending_.pop_back();
        return path;
    }

    // One lock per folder, however many of its files have several links.
    std::int64_t claim(const HardLinks& links)
    {
        if (links.empty())
            return 0;
        std::int64_t bytes = 0;
        std::lock_guard lock(mutex_);
        for (const auto& [key, size] : links) {
            if (seen_.insert(key).second)
                bytes += size;
        }
        return bytes;
    }

    // True when more than one folder now waits, so more workers would help.
    bool publish(std::vector<std::string>&& subfolders)
    {
        bool crowded = false;
        {
            std::lock_guard lock(mutex_);
            for (auto& folder : subfolders)
                pending_.push_back(std::move(folder));
            --busy_;
            crowded = pending_.size() > 1;
        }
        changed_.notify_all();
        return crowded;
    }

    const std::string root_;
    const std::uint64_t device_;
    const ParallelDirectorySizeWalker::CancelCheck& isCancelled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pending_;
    int busy_ = 0;
    std::int64_t sum_ = 0;
    std::unordered_set<FileKey> seen_;
};

} // namespace

int ParallelDirectorySizeWalker::workerCount(unsigned processors) noexcept
{
    return int(std::clamp(processors, 2u, 12u));
}

std::int64_t ParallelDirectorySizeWalker::totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled)
{
    return totalAllocatedBytes(folder, isCancelled, SizingWorkerPool::shared());
}

std::int64_t ParallelDirectorySizeWalker::totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled,
                                                              SizingWorkerPool& pool)
{
    struct stat root {};
    if (folder.isEmpty() || !DirectorySizeLister::statPath(folder.native(), true, root) || !S_ISDIR(root.st_mode))
        return 0;
    WalkState state(folder.native(), std::uint64_t(root.st_dev), isCancelled);
    pool.run(workerCount(activeProcessorCount()) - 1, [&state](SizingWorkerPool::Crew& crew) { state.work(crew); });
    return state.sum();
}
