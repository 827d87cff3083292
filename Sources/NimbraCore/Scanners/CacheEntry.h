#pragma once

#include "NimbraCore/Models/FileURL.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

// One measured child of a folder: the folder's URL with the child's name appended, its allocated
// bytes, and its content modification time (absent when it could not be read).
struct CacheEntry {
    FileURL url;
    std::int64_t bytes = 0;
    std::optional<QDateTime> modifiedAt;

    friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};
