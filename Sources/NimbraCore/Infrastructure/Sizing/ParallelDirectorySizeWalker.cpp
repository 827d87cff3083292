#include "NimbraCore/Infrastructure/Sizing/ParallelDirectorySizeWalker.h"

#include "NimbraCore/Infrastructure/Sizing/LinkedFileTally.h"
#include "NimbraCore/Infrastructure/Sizing/SizingWorkerPool.h"
#include "NimbraCore/Platform/Files/Folders/DirectorySizeLister.h"
#include "NimbraCore/Platform/Files/Mounts/SharedBlockSampler.h"
#include "NimbraCore/Platform/Processes/ProcessorCount.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using HardLinks = std::vector<LinkedEntry>;

// One listing buffer per thread, reused by every walk that thread works on.
char* listingBuffer()
{
    thread_local const std::unique_ptr<char[]> buffer(new char[DirectorySizeLister::bufferSize]);
    return buffer.get();
}

// Lists every folder of a plain walk; only the root may be reached through a link. A watch, when
// given, sees every entry listed.
class PlainLister {
public:
    PlainLister(std::string root, std::uint64_t device, SharedBlockSampler* shared, ListingWatch* watch = nullptr)
        : root_(std::move(root)), device_(device), shared_(shared), watch_(watch)
    {
    }

    [[nodiscard]] const std::string& root() const { return root_; }
    [[nodiscard]] DirectorySizeListing list(const std::string& path) const
    {
        return DirectorySizeLister::list(path, path == root_, device_, listingBuffer(), watch_, shared_);
    }
    [[nodiscard]] static constexpr bool refused() { return false; }

private:
    const std::string root_;
    const std::uint64_t device_;
    SharedBlockSampler* const shared_;
    ListingWatch* const watch_;
};

// Examines every entry of the folders in the walk's first levels and lists the deeper ones as a
// plain walk does. Once one folder is refused, the walk lists nothing more.
class ExaminingLister {
public:
    ExaminingLister(std::string root, std::uint64_t device, const ParallelDirectorySizeWalker::Examination& examination,
                    SharedBlockSampler* shared)
        : root_(std::move(root)), device_(device), examination_(examination), shared_(shared)
    {
    }

    [[nodiscard]] const std::string& root() const { return root_; }
    [[nodiscard]] DirectorySizeListing list(const std::string& path)
    {
        const int level = levelOf(path);
        if (level >= examination_.levels)
            return DirectorySizeLister::list(path, false, device_, listingBuffer(), nullptr, shared_);
        DirectorySizeListing listing;
        if (!DirectorySizeLister::listExamined(path, level == 0, device_, examination_.levels - level - 1,
                                               examination_.refuses, listingBuffer(), listing, shared_))
            refused_.store(true, std::memory_order_relaxed);
        return listing;
    }
    [[nodiscard]] bool refused() const { return refused_.load(std::memory_order_relaxed); }

private:
    // Names hold no '/', so the separators after the root's own path count the levels below it.
    [[nodiscard]] int levelOf(const std::string& path) const
    {
        if (path.size() <= root_.size())
            return 0;
        const auto separators = std::count(path.begin() + std::ptrdiff_t(root_.size()), path.end(), '/');
        return int(separators) + (root_.back() == '/' ? 1 : 0);
    }

    const std::string root_;
    const std::uint64_t device_;
    const ParallelDirectorySizeWalker::Examination& examination_;
    SharedBlockSampler* const shared_;
    std::atomic<bool> refused_{false};
};

// Shared by the workers of one walk. `pending` is a last-in, first-out stack of folders to list;
// `tasks`, what a watch handed the walk's threads while it listed (ListingWatch::Helpers), taken
// before any folder; `busy` counts folders and tasks taken but not yet done. The walk is over when
// all three are empty.
template <class Lister>
class WalkState final : public ListingWatch::Helpers {
public:
    WalkState(Lister& lister, const ParallelDirectorySizeWalker::CancelCheck& isCancelled)
        : lister_(lister), isCancelled_(isCancelled)
    {
        pending_.push_back(lister_.root());
    }

    void work(SizingWorkerPool::Crew& crew)
    {
        crew_.store(&crew, std::memory_order_relaxed);
        std::int64_t subtotal = 0;
        while (auto taken = next()) {
            if (taken->task) {
                // Run whatever the walk's state: the watch's judgement waits for it.
                taken->task();
                if (publish({}))
                    crew.recruit();
                continue;
            }
            DirectorySizeListing listing;
            if (!lister_.refused() && !(isCancelled_ && isCancelled_()))
                listing = lister_.list(taken->folder);
            subtotal += claim(listing.hardLinks) + listing.bytes;
            if (listing.unreadable != 0)
                noteUnreadable(taken->folder, listing.unreadable);
            if (publish(std::move(listing.subdirectories)))
                crew.recruit();
        }
        std::lock_guard lock(mutex_);
        sum_ += subtotal;
    }

    void hand(std::function<void()> task) override
    {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
        if (SizingWorkerPool::Crew* crew = crew_.load(std::memory_order_relaxed))
            crew->recruit();
    }

    // Once the walk is over, with what the sampler of shared blocks found, when there was one.
    // Workers finish in any order: sorted, two walks of one tree compare equal.
    ParallelDirectorySizeWalker::Measurement takeMeasurement(const SharedBlockSampler* shared)
    {
        std::lock_guard lock(mutex_);
        LinkedFileTally::Result linked = linked_.take();
        sortByPath(unreadable_);
        const SharedBlockSampler::Figure sharing = shared ? shared->figure() : SharedBlockSampler::Figure{};
        const std::int64_t held = linked.heldElsewhere + sharing.shared;
        return {std::max<std::int64_t>(sum_ - held, 0), std::move(linked.footprint), std::move(unreadable_), held,
                sharing.estimated};
    }

private:
    struct Taken {
        std::string folder;
        std::function<void()> task; // set for a task
    };

    std::optional<Taken> next()
    {
        std::unique_lock lock(mutex_);
        // A folder still being listed may publish more work, so an empty stack is not the end.
        changed_.wait(lock, [this] { return !tasks_.empty() || !pending_.empty() || busy_ == 0; });
        if (tasks_.empty() && pending_.empty())
            return std::nullopt;
        ++busy_;
        Taken taken;
        if (!tasks_.empty()) {
            taken.task = std::move(tasks_.back());
            tasks_.pop_back();
        } else {
            taken.folder = std::move(pending_.back());
            pending_.pop_back();
        }
        return taken;
    }

    // One lock per folder, however many of its files have several links.
    std::int64_t claim(const HardLinks& links)
    {
        if (links.empty())
            return 0;
        std::int64_t bytes = 0;
        std::lock_guard lock(mutex_);
        for (const LinkedEntry& link : links)
            bytes += linked_.add(link.key, link.bytes, link.links);
        return bytes;
    }

    void noteUnreadable(const std::string& path, int error)
    {
        std::lock_guard lock(mutex_);
        unreadable_.push_back({FileURL::fromNative(path), error});
    }

    // True when more than one folder or task now waits, so more workers would help.
    bool publish(std::vector<std::string>&& subfolders)
    {
        bool crowded = false;
        {
            std::lock_guard lock(mutex_);
            for (auto& folder : subfolders)
                pending_.push_back(std::move(folder));
            --busy_;
            crowded = pending_.size() + tasks_.size() > 1;
        }
        changed_.notify_all();
        return crowded;
    }

    Lister& lister_;
    const ParallelDirectorySizeWalker::CancelCheck& isCancelled_;
    std::atomic<SizingWorkerPool::Crew*> crew_{nullptr};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pending_;
    std::vector<std::function<void()>> tasks_;
    int busy_ = 0;
    std::int64_t sum_ = 0;
    LinkedFileTally linked_;
    std::vector<UnreadableFolder> unreadable_;
};

// The sampler of the blocks a walk's files share, for a folder on a file system that can share
// them; none elsewhere.
std::unique_ptr<SharedBlockSampler> sharedBlocksOf(const FileURL& folder)
{
    if (!SharedExtents::fileSystemMayShare(folder.c_str()))
        return nullptr;
    return std::make_unique<SharedBlockSampler>(SharedExtents::live());
}

// The walk of a folder on `device`, its root followed when it is a link.
ParallelDirectorySizeWalker::Measurement walkPlain(const FileURL& folder, std::uint64_t device,
                                                  const ParallelDirectorySizeWalker::CancelCheck& isCancelled,
                                                  SizingWorkerPool& pool, ListingWatch* watch = nullptr)
{
    const std::unique_ptr<SharedBlockSampler> shared = sharedBlocksOf(folder);
    PlainLister lister(folder.native(), device, shared.get(), watch);
    WalkState state(lister, isCancelled);
    if (watch)
        watch->helpedBy(&state);
    pool.run(ParallelDirectorySizeWalker::workerCount(activeProcessorCount()) - 1,
             [&state](SizingWorkerPool::Crew& crew) { state.work(crew); });
    if (watch)
        watch->helpedBy(nullptr);
    return state.takeMeasurement(shared.get());
}

} // namespace

int ParallelDirectorySizeWalker::workerCount(unsigned processors) noexcept
{
    return int(std::clamp(processors, 2u, 12u));
}

ParallelDirectorySizeWalker::Measurement ParallelDirectorySizeWalker::measure(const FileURL& folder,
                                                                             const CancelCheck& isCancelled)
{
    return measure(folder, isCancelled, SizingWorkerPool::shared());
}

ParallelDirectorySizeWalker::Measurement ParallelDirectorySizeWalker::measure(const FileURL& folder,
                                                                             const CancelCheck& isCancelled,
                                                                             SizingWorkerPool& pool)
{
    struct stat root {};
    if (folder.isEmpty() || !DirectorySizeLister::statPath(folder.native(), true, root) || !S_ISDIR(root.st_mode))
        return {};
    return walkPlain(folder, std::uint64_t(root.st_dev), isCancelled, pool);
}

ParallelDirectorySizeWalker::Measurement ParallelDirectorySizeWalker::measureOnDevice(const FileURL& folder,
                                                                                     std::uint64_t device,
                                                                                     const CancelCheck& isCancelled)
{
    if (folder.isEmpty())
        return {};
    return walkPlain(folder, device, isCancelled, SizingWorkerPool::shared());
}

ParallelDirectorySizeWalker::Measurement ParallelDirectorySizeWalker::measureWatched(const FileURL& folder,
                                                                                    std::uint64_t device,
                                                                                    ListingWatch& watch,
                                                                                    const CancelCheck& isCancelled)
{
    if (folder.isEmpty())
        return {};
    return walkPlain(folder, device, isCancelled, SizingWorkerPool::shared(), &watch);
}

std::int64_t ParallelDirectorySizeWalker::totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled)
{
    return measure(folder, isCancelled).bytes;
}

std::int64_t ParallelDirectorySizeWalker::totalAllocatedBytes(const FileURL& folder, const CancelCheck& isCancelled,
                                                              SizingWorkerPool& pool)
{
    return measure(folder, isCancelled, pool).bytes;
}

std::optional<ParallelDirectorySizeWalker::Measurement>
ParallelDirectorySizeWalker::measureExamined(const FileURL& folder, std::uint64_t device, const Examination& examination,
                                             const CancelCheck& isCancelled, SizingWorkerPool& pool)
{
    if (folder.isEmpty())
        return std::nullopt;
    const std::unique_ptr<SharedBlockSampler> shared = sharedBlocksOf(folder);
    ExaminingLister lister(folder.native(), device, examination, shared.get());
    WalkState state(lister, isCancelled);
    pool.run(workerCount(activeProcessorCount()) - 1, [&state](SizingWorkerPool::Crew& crew) { state.work(crew); });
    if (lister.refused())
        return std::nullopt;
    return state.takeMeasurement(shared.get());
}
