#pragma once

#include "NimbraCore/Models/Files/FileKey.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Models/Files/SharedOptional.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

// A file with several names inside a measured item, and the blocks it added to the item's size.
struct SharedFile {
    FileKey key;
    std::int64_t bytes = 0;

    friend bool operator==(const SharedFile&, const SharedFile&) = default;
};

// What a sum over several items needs, besides each item's own identity, to count each file once
// as `du` does over several arguments: every file in a measured item that has other names as well
// (hard links), with the bytes each added. A file item with other names lists itself. An item
// sized some other way lists none, and sums take it whole. Copies share the list; any thread.
class FileFootprint {
public:
    FileFootprint() = default;
    explicit FileFootprint(std::vector<SharedFile> shared);

    [[nodiscard]] std::span<const SharedFile> shared() const noexcept;

    friend bool operator==(const FileFootprint& a, const FileFootprint& b) noexcept;

private:
    SharedOptional<std::vector<SharedFile>> shared_; // none when empty
};

// A sum of item sizes in which each file counts once: an item whose shared files were counted
// before adds its bytes less theirs. An item given with its identity adds nothing when that file
// was counted before (the same file offered twice, or one named in another item's shared files);
// without, identities are not compared, which is enough among the items of one cleaner, each
// offered once.
class DistinctByteSum {
public:
    void add(std::int64_t bytes, const FileFootprint& footprint, const std::optional<ItemIdentity>& item = std::nullopt);
    [[nodiscard]] std::int64_t total() const noexcept { return total_; }

private:
    std::unordered_set<FileKey> seen_;
    std::int64_t total_ = 0;
};
