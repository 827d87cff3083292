#pragma once

#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

// One file listed by the personal-file walk: its folder's URL with the entry name appended, its
// length, the bytes it occupies on disk (at least 1), its modification time (always set by the walk,
// as a UTC time: convert before showing it), its identity (the full device number and the inode
// number) and whether it has other names (hard links) too.
struct ScannedPersonalFile {
    FileURL url;
    std::int64_t logicalBytes = 0;
    std::int64_t allocatedBytes = 0;
    std::optional<QDateTime> modifiedAt;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool hasOtherNames = false;

    // What a sum over several items needs of the file: itself, when another item may hold it too.
    [[nodiscard]] FileFootprint footprint() const
    {
        return hasOtherNames ? FileFootprint({{FileKey{device, inode}, allocatedBytes}}) : FileFootprint();
    }

    friend bool operator==(const ScannedPersonalFile&, const ScannedPersonalFile&) = default;
};
