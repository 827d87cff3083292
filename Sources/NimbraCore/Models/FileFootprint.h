#pragma once

#include "NimbraCore/Models/FileKey.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

// A file with several names inside a measured item, and the blocks it added to the item's size.
struct SharedFile {
    FileKey key;
    std::int64_t bytes = 0;

    friend bool operator==(const SharedFile&, const SharedFile&) = default;
};

// Which files a measured item's bytes belong to, as far as a sum over several items needs it to
// count each file once, as `du` does over several arguments: the item's own identity (the file, or
// the root folder of a tree) and every file in it that has other names as well (hard links), with
// the bytes each added. A file item with other names lists itself. An item sized some other way
// has neither, and sums take it whole. Copies share the list; any thread.
class FileFootprint {
public:
    FileFootprint() = default;
    FileFootprint(FileKey item, std::vector<SharedFile> shared);

    [[nodiscard]] const FileKey& item() const noexcept { return item_; }
    [[nodiscard]] std::span<const SharedFile> shared() const noexcept;

    friend bool operator==(const FileFootprint& a, const FileFootprint& b) noexcept;

private:
    FileKey item_;
    std::shared_ptr<const std::vector<SharedFile>> shared_; // none when empty
};

// A sum of item sizes in which each file counts once: an item whose shared files were counted
// before adds its bytes less theirs. With byItem, an item whose identity was counted before (the
// same file offered twice, or one named in another item's shared files) adds nothing; without,
// identities are not compared, which is enough among the items of one cleaner, each offered once.
class DistinctByteSum {
public:
    explicit DistinctByteSum(bool byItem) : byItem_(byItem) {}

    void add(std::int64_t bytes, const FileFootprint& footprint);
    [[nodiscard]] std::int64_t total() const noexcept { return total_; }

private:
    bool byItem_;
    std::unordered_set<FileKey> seen_;
    std::int64_t total_ = 0;
};
