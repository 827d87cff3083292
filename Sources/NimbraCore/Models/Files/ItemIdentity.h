#pragma once

#include "NimbraCore/Models/Files/EntryBirth.h"
#include "NimbraCore/Models/Files/FileKey.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>
#include <optional>

// Which attributes a reading of an identity may use for the birth; both unless a test leaves one
// out.
struct BirthSources {
    bool birthTime = true;  // statx's STATX_BTIME
    bool generation = true; // FS_IOC_GETVERSION
};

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

    // The readers below examine the file system, which is the platform's part: they are defined
    // with its file readers (Platform/Files/ItemIdentityReading.cpp), and callers link that floor.
    //
    // The entry `name` of the open folder `folder` itself (a final link is not followed, a mount
    // point is not triggered), by one statx relative to the folder; the generation through a
    // descriptor of that very entry, opened only for a file or a folder. None when the entry cannot
    // be examined, with errno telling why (ENOENT: no such entry).
    [[nodiscard]] static std::optional<ItemIdentity> at(int folder, const char* name, BirthSources sources = {});
    // The entry an open descriptor (of any kind, O_PATH too) refers to. An O_PATH descriptor of a
    // file gives no generation.
    [[nodiscard]] static std::optional<ItemIdentity> ofDescriptor(int descriptor, BirthSources sources = {});
    // The entry at the path itself, as `at` reads it; none when it cannot be examined.
    [[nodiscard]] static std::optional<ItemIdentity> ofEntry(const FileURL& url);

    // Whether an entry whose identity reads `now` is the entry recorded as this one: the same key,
    // type, and a birth this one admits.
    [[nodiscard]] bool isSameEntryAs(const ItemIdentity& now) const noexcept
    {
        return key == now.key && type == now.type && birth.admits(now.birth);
    }

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};
