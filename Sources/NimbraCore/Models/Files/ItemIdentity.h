#pragma once

#include "NimbraCore/Models/Files/EntryBirth.h"
#include "NimbraCore/Models/Files/FileKey.h"

#include <cstdint>
#include <optional>

// Which file-system entry an item was when a scan found it: its file key (device and inode), its
// type, its birth (EntryBirth: what tells it from an earlier entry that had the same key) and the
// mount it was reached through. A volume unmounted and another mounted in its place may get its
// device number again (a loop device, an anonymous one) and hold entries of the same inode numbers
// and even births (a copy of the same image); the mount is a new one all the same. What
// the entry holds (a folder's contents, a file's length or times) is no part of it, so a cache that
// filled up or a log that grew is still the same item, while an entry deleted and made again (even
// under its predecessor's inode number), or replaced by another of the same name, is not. Only the
// key tells a sum over several items that two of them are one file. A plain value, safe to pass
// between threads.
struct ItemIdentity {
    FileKey key;
    std::uint32_t type = 0; // the S_IFMT bits of the mode
    EntryBirth birth;
    // The id of the mount: statx's unique mount id where the kernel gives one (from 6.8), else its
    // mount id, which a later mount may be given again; none where neither could be read.
    std::optional<std::uint64_t> mount = std::nullopt;

    // Whether an entry whose identity reads `now` is the entry recorded as this one: the same key,
    // type, a birth this one admits, and the same mount where one was recorded.
    [[nodiscard]] bool isSameEntryAs(const ItemIdentity& now) const noexcept
    {
        return key == now.key && type == now.type && birth.admits(now.birth) && (!mount || mount == now.mount);
    }

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};
