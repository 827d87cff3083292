#include "NimbraCore/Models/Files/FileFootprint.h"

#include <algorithm>

FileFootprint::FileFootprint(std::vector<SharedFile> shared)
{
    if (!shared.empty())
        shared_ = std::move(shared);
}

std::span<const SharedFile> FileFootprint::shared() const noexcept
{
    return shared_ ? std::span<const SharedFile>(*shared_) : std::span<const SharedFile>();
}

bool operator==(const FileFootprint& a, const FileFootprint& b) noexcept
{
    return a.shared_ == b.shared_;
}

void DistinctByteSum::add(std::int64_t bytes, const FileFootprint& footprint, const std::optional<ItemIdentity>& item)
{
    const bool byItem = item && item->key.isKnown();
    if (byItem && !seen_.insert(item->key).second)
        return;
    for (const SharedFile& file : footprint.shared()) {
        if (byItem && file.key == item->key)
            continue;
        if (!seen_.insert(file.key).second)
            bytes -= file.bytes;
    }
    total_ += std::max<std::int64_t>(bytes, 0);
}
