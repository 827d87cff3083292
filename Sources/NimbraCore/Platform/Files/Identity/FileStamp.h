#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>
#include <vector>

// What tells whether a file was changed or replaced since it was last read: its device, inode,
// size and modification time, or that it was not there. Package tools replace their records by
// renaming a new file over the old one, which changes the inode. A value; any thread.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    // The file's stamp now (a final link is followed).
    [[nodiscard]] static FileStamp of(const FileURL& file);
    // The stamps of the folder and of every entry in it, in name order.
    [[nodiscard]] static std::vector<FileStamp> ofFolder(const FileURL& folder);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
