#pragma once

#include <cstdint>
#include <optional>

// The inode generation (FS_IOC_GETVERSION) of a file or a folder, which ext2/3/4, XFS and a few
// others keep; none where the file system keeps none, or where the entry cannot be opened.
// Stateless: callable from any thread.
namespace InodeGeneration {

// Through an open descriptor of the entry. An O_PATH descriptor serves for a folder only (it is
// opened again for reading through itself).
[[nodiscard]] std::optional<std::uint32_t> ofDescriptor(int descriptor, bool isFolder);

// The entry `name` of the open folder `folder`, which must still be the file or folder examined
// as (device, inode): it is opened (never following a link, never as a controlling terminal, without
// waiting; a file only while it is a regular file) only when it was one of those, and its
// generation is given only while it is that entry.
[[nodiscard]] std::optional<std::uint32_t> ofEntry(int folder, const char* name, bool isFolder, std::uint64_t device,
                                                   std::uint64_t inode);

} // namespace InodeGeneration
