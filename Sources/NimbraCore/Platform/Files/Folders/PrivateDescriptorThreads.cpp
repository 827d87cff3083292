#include "NimbraCore/Platform/Files/Folders/PrivateDescriptorThreads.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

// Moves the calling thread to a table of its own that holds, of the shared one, only descriptors
// 0 to 2 and `kept` (sorted); false, the thread still in the shared table, when the system refuses.
bool takeOwnTable(const std::vector<int>& kept)
{
    // The gaps to close: from 3 up, between the kept descriptors, and above the last one.
    std::vector<std::pair<unsigned, unsigned>> gaps;
    unsigned from = 3;
    for (const int fd : kept) {
        if (fd < int(from))
            continue;
        if (unsigned(fd) > from)
            gaps.emplace_back(from, unsigned(fd) - 1);
        from = unsigned(fd) + 1;
    }
    // The last gap is always there: copying the table and closing it in one call never leaves
    // the thread with a whole copy of the shared table, even for a moment.
    if (::close_range(from, ~0U, CLOSE_RANGE_UNSHARE) != 0)
        return false;
    for (const auto& [first, last] : gaps)
        ::close_range(first, last, 0);
    return true;
}

} // namespace

PrivateDescriptorThreads::PrivateDescriptorThreads(int count, std::vector<int> kept, std::function<void()> work)
    : kept_([&] {
          std::sort(kept.begin(), kept.end());
          return std::move(kept);
      }()),
      work_(std::move(work))
{
    const int wanted = std::max(count, 1);
    threads_.reserve(std::size_t(wanted));
    for (int i = 0; i < wanted; ++i) {
        {
            const std::lock_guard lock(mutex_);
            ++running_;
        }
        try {
            threads_.emplace_back([this] { runOne(); });
        } catch (const std::system_error&) {
            const std::lock_guard lock(mutex_);
            --running_;
            break;
        }
    }
    if (threads_.empty())
        work_();
}

PrivateDescriptorThreads::~PrivateDescriptorThreads()
{
    for (std::thread& thread : threads_)
        thread.join();
}

void PrivateDescriptorThreads::runOne()
{
    const bool own = takeOwnTable(kept_);
    work_();
    {
        const std::lock_guard lock(mutex_);
        privateTables_ += own ? 1 : 0;
        --running_;
    }
    finished_.notify_all();
}

bool PrivateDescriptorThreads::waitFor(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

int PrivateDescriptorThreads::privateTables() const
{
    const std::lock_guard lock(mutex_);
    return privateTables_;
}
