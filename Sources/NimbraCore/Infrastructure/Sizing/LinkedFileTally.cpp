/*
 * Counts files with several hard links once, then separates those whose names were all met from
 * those with names elsewhere.
 */
#include "NimbraCore/Infrastructure/Sizing/LinkedFileTally.h"

#include <algorithm>
#include <utility>
#include <vector>

std::int64_t LinkedFileTally::add(const FileKey& key, std::int64_t bytes, std::uint64_t links)
{
    // A repeated key leaves the stored size and link count as first given; only the name count
    // rises.
    auto [met, first] = met_.try_emplace(key, Met{bytes, links, 0});
    ++met->second.names;
    return first ? bytes : 0;
}

LinkedFileTally::Result LinkedFileTally::take() const
{
    std::vector<SharedFile> shared;
    std::int64_t heldElsewhere = 0;
    for (const auto& [key, met] : met_) {
        // A file with 3 links met twice is held elsewhere.
        if (met.names < met.links)
            heldElsewhere += met.bytes;
        else
            shared.push_back({key, met.bytes});
    }
    // Met in any order by several threads: sorted, two measurements of one tree compare equal.
    std::sort(shared.begin(), shared.end(), [](const SharedFile& a, const SharedFile& b) {
        return std::pair(a.key.device, a.key.inode) < std::pair(b.key.device, b.key.inode);
    });
    return {heldElsewhere, FileFootprint(std::move(shared))};
}
