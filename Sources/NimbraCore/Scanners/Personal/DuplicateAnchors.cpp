#include "NimbraCore/Scanners/Personal/DuplicateAnchors.h"

#include <utility>

DuplicateAnchors::DuplicateAnchors(std::size_t kept)
{
    kept_.reserve(kept);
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

void DuplicateAnchors::setCopies(std::vector<std::uint32_t> keptOfCopies)
{
    keptOfCopies_ = std::move(keptOfCopies);
    keptOfCopies_.shrink_to_fit();
    names_.shrink_to_fit();
    firstId_ = QUuid::createUuid();
}

QUuid DuplicateAnchors::copyId(std::size_t copy) const
{
    QUuid id = firstId_;
    id.data1 += std::uint32_t(copy);
    return id;
}

std::optional<std::uint32_t> DuplicateAnchors::keptNumber(const QUuid& id) const
{
    const std::size_t copy = std::uint32_t(id.data1 - firstId_.data1);
    if (copy >= keptOfCopies_.size() || id != copyId(copy))
        return std::nullopt;
    return keptOfCopies_[copy];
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
