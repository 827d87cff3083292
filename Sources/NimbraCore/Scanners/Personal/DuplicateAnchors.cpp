#include "NimbraCore/Scanners/Personal/DuplicateAnchors.h"

#include <algorithm>
#include <utility>

DuplicateAnchors::DuplicateAnchors(std::size_t kept, std::size_t copies)
{
    kept_.reserve(kept);
    copies_.reserve(copies);
}

std::uint32_t DuplicateAnchors::addFolder(FileURL folder)
{
    folders_.push_back(std::move(folder));
    return std::uint32_t(folders_.size() - 1);
}

std::uint32_t DuplicateAnchors::addKept(std::uint32_t folder, std::string_view name, std::int64_t logicalBytes,
                                        const DuplicateFileHasher::Digest& sha256)
{
    kept_.push_back({folder, std::uint32_t(names_.size()), logicalBytes, sha256});
    names_.append(name);
    names_.push_back('\0');
    return std::uint32_t(kept_.size() - 1);
}

void DuplicateAnchors::seal()
{
    std::sort(copies_.begin(), copies_.end(), [](const Copy& a, const Copy& b) { return a.id < b.id; });
    copies_.shrink_to_fit();
    names_.shrink_to_fit();
}

std::optional<std::uint32_t> DuplicateAnchors::keptNumber(const QUuid& id) const
{
    const auto found = std::lower_bound(copies_.begin(), copies_.end(), id,
                                        [](const Copy& copy, const QUuid& wanted) { return copy.id < wanted; });
    if (found == copies_.end() || found->id != id)
        return std::nullopt;
    return found->kept;
}

DuplicateAnchors::Anchor DuplicateAnchors::kept(std::uint32_t number) const
{
    const Kept& kept = kept_[number];
    return {folders_[kept.folder].appendingNative(std::string_view(names_.data() + kept.nameOffset)), kept.logicalBytes,
            kept.sha256};
}

std::optional<DuplicateAnchors::Anchor> DuplicateAnchors::find(const QUuid& id) const
{
    const std::optional<std::uint32_t> number = keptNumber(id);
    if (!number)
        return std::nullopt;
    return kept(*number);
}
