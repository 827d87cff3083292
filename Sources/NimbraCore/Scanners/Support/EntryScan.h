#pragma once

#include "NimbraCore/Scanners/Caches/CacheEntry.h"

#include <QStringList>

#include <vector>

// The listing of one folder: its measured children in ascending name order and the problems met,
// in the order they were met. Empty both ways when the folder does not exist.
struct EntryScan {
    std::vector<CacheEntry> entries;
    QStringList warnings;
};
