#include "NimbraCore/Scanners/Support/FolderPrefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// A tree made of numbers: folder 0 holds folders 1 to `width`, which hold nothing. The last two
// are one folder reached by two paths (the same identity). Counts the listings made.
struct CountingLister {
    struct Folder {
        int number = 0;
        FileKey identity;
    };
    struct Listing {
        bool stopped = false;
        std::vector<Folder> subfolders;
    };

    static constexpr std::size_t listingsAhead = 3;
    static constexpr int width = 60;

    std::atomic<int>& listings;

    [[nodiscard]] Listing list(const Folder& folder, const std::atomic<bool>&) const
    {
        ++listings;
        Listing listing;
        for (int child = 1; folder.number == 0 && child <= width; ++child)
            listing.subfolders.push_back({child, {1, std::uint64_t(std::min(child, width - 1))}});
        return listing;
    }
};

} // namespace

// A walk slower than its helpers: they list no more than their bound ahead of it (each helper may
// have one more under way), and a folder the walk passes by is no longer counted against it.
TEST(FolderPrefetch, HelpersListNoFurtherAheadOfTheWalkThanTheListerAllows)
{
    std::atomic<int> listings{0};
    FolderPrefetch<CountingLister> prefetch(listings);
    int taken = 0;
    int mostAhead = 0;
    std::unordered_set<std::uint64_t> visited;
    const bool complete = prefetch.runWithHelpers([&] {
        return prefetch.walkDepthFirst(
            {{0, {1, 1000}}}, [] { return false; },
            [&](const auto& slot) -> std::optional<std::vector<FolderPrefetch<CountingLister>::SlotRef>> {
                if (!visited.insert(slot->folder.identity.inode).second) {
                    prefetch.pass(slot);
                    return std::vector<FolderPrefetch<CountingLister>::SlotRef>{};
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                mostAhead = std::max(mostAhead, listings.load() - taken);
                auto next = std::move(prefetch.take(slot).subfolders);
                ++taken;
                return next;
            });
    });
    EXPECT_TRUE(complete);
    EXPECT_EQ(taken, CountingLister::width);
    EXPECT_LE(mostAhead, int(CountingLister::listingsAhead) + SizingWorkerPool::shared().threadCount());
}
