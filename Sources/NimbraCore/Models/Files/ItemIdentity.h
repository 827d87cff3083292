#pragma once

#include "NimbraCore/Models/Files/EntryBirth.h"
#include "NimbraCore/Models/Files/FileKey.h"

#include <cstdint>

// Which file-system entry an item was when a scan found it: its file key (device and inode), its
// type and its birth (EntryBirth: what tells it from an earlier entry that had the same key). What
// the entry holds (a folder's contents, a file's length or times) is no part of it, so a cache that
// filled up or a log that grew is still the same item, while an entry deleted and made again (even
// under its predecessor's inode number), or replaced by another of the same name, is not. Only the
// key tells a sum over several items that two of them are one file. A plain value, safe to pass
// between threads.
struct ItemIdentity {
    FileKey key;
    std::uint32_t type = 0; // the S_IFMT bits of the mode
    EntryBirth birth;

    // Whether an entry whose identity reads `now` is the entry recorded as this one: the same key,
    // type, and a birth this one admits.
    [[nodiscard]] bool isSameEntryAs(const ItemIdentity& now) const noexcept
    {
        return key == now.key && type == now.type && birth.admits(now.birth);
    }

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};
