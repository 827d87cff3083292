#pragma once

#include "NimbraCore/Models/Files/FileFootprint.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/UnreadableFolder.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

// One measured child of a folder: the folder's URL with the child's name appended, its allocated
// bytes (what removing it frees), its content modification time (absent when it could not be read), the files those bytes
// belong to (for sums over several items) and the folders in it that could not be read.
struct CacheEntry {
    FileURL url;
    std::int64_t bytes = 0;
    std::optional<QDateTime> modifiedAt;
    FileFootprint footprint;
    std::vector<UnreadableFolder> unreadable;
    std::int64_t heldElsewhere = 0; // the blocks other names or files keep, which bytes leaves out
    bool sharedEstimated = false;   // the shared blocks among them were estimated from a sample

    friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};
