#pragma once

#include "NimbraCore/Models/Files/FileKey.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of file identities in one array (open addressing), for a walk that records one per file
// it meets: adding a key allocates nothing until the array grows, where a node-based set allocates
// a node per key and divides by a prime to find its bucket. Not thread-safe.
class FileKeySet {
public:
    // True when the key was not in the set before.
    bool insert(const FileKey& key)
    {
        // The all-zero key marks a free slot, so it is held apart.
        if (key == FileKey{}) {
            const bool added = !holdsZero_;
            holdsZero_ = true;
            return added;
        }
        if ((count_ + 1) * 4 > slots_.size() * 3)
            grow();
        if (!place(key))
            return false;
        ++count_;
        return true;
    }

    [[nodiscard]] std::size_t size() const noexcept { return count_ + (holdsZero_ ? 1 : 0); }

private:
    // Inode numbers are often consecutive: the bits are mixed so that they spread over the slots.
    static std::size_t slotOf(const FileKey& key) noexcept
    {
        std::uint64_t h = (key.inode ^ (key.device * 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 31;
        return std::size_t(h);
    }

    // False when the key was there already.
    bool place(const FileKey& key)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == FileKey{}) {
                slots_[i] = key;
                return true;
            }
        }
    }

    void grow()
    {
        std::vector<FileKey> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        for (const FileKey& key : old) {
            if (!(key == FileKey{}))
                place(key);
        }
    }

    std::vector<FileKey> slots_; // a power of two of them, at most three quarters taken
    std::size_t count_ = 0;      // of the keys in slots_
    bool holdsZero_ = false;
};
