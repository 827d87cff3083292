#pragma once

#include "NimbraCore/Models/FileKey.h"
#include "NimbraCore/Models/FileURL.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>

// Which file-system entry an item was when a scan found it: its file key (device and inode) and
// its type. What the entry holds (a folder's contents, a file's length or times) is no part of it,
// so a cache that filled up or a log that grew is still the same item, while an entry deleted and
// made again, or replaced by another of the same name, is not. The key also tells a sum over
// several items that two of them are one file. A plain value, safe to pass between threads.
struct ItemIdentity {
    FileKey key;
    std::uint32_t type = 0; // the S_IFMT bits of the mode

    // The identity of an entry as lstat or fstat describes it.
    [[nodiscard]] static ItemIdentity of(const struct stat& st) noexcept;
    // The entry at the path itself (a final link is not followed), by one lstat; none when it
    // cannot be examined.
    [[nodiscard]] static std::optional<ItemIdentity> ofEntry(const FileURL& url);

    // Whether the examined entry is this one.
    [[nodiscard]] bool matches(const struct stat& st) const noexcept { return *this == of(st); }

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};
