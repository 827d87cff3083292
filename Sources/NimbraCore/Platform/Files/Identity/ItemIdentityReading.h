#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"

#include <optional>

// Which attributes a reading of an identity may use for the birth; both unless a test leaves one
// out.
struct BirthSources {
    bool birthTime = true;  // statx's STATX_BTIME
    bool generation = true; // FS_IOC_GETVERSION
};

// Reads an entry's ItemIdentity from the file system.
namespace ItemIdentityReading {

// The entry `name` of the open folder `folder` itself (a final link is not followed, a mount
// point is not triggered), by one statx relative to the folder; the generation through a
// descriptor of that very entry, opened only for a file or a folder. None when the entry cannot
// be examined, with errno telling why (ENOENT: no such entry).
[[nodiscard]] std::optional<ItemIdentity> at(int folder, const char* name, BirthSources sources = {});
// The entry an open descriptor (of any kind, O_PATH too) refers to. An O_PATH descriptor of a
// file gives no generation.
[[nodiscard]] std::optional<ItemIdentity> ofDescriptor(int descriptor, BirthSources sources = {});
// The entry at the path itself, as `at` reads it; none when it cannot be examined.
[[nodiscard]] std::optional<ItemIdentity> ofEntry(const FileURL& url);

} // namespace ItemIdentityReading
