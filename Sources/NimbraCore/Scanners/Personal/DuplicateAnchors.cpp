#include "NimbraCore/Scanners/Personal/DuplicateAnchors.h"

#include <algorithm>
#include <utility>

DuplicateAnchors::DuplicateAnchors(std::size_t kept, std::size_t copies) : kept_(kept), copies_(copies) {}

void DuplicateAnchors::seal()
{
    std::sort(copies_.begin(), copies_.end(), [](const Copy& a, const Copy& b) { return a.id < b.id; });
}

const DuplicateAnchors::Anchor* DuplicateAnchors::find(const QUuid& id) const
{
    const auto found = std::lower_bound(copies_.begin(), copies_.end(), id,
                                        [](const Copy& copy, const QUuid& wanted) { return copy.id < wanted; });
    if (found == copies_.end() || found->id != id)
        return nullptr;
    return &kept_[found->kept];
}
