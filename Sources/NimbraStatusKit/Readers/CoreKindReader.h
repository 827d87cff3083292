#pragma once

#include "NimbraCore/Models/Metrics/CoreKind.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The kind of every online logical CPU, in CPU order, on processors that mix fast and frugal cores
// (CpuCoreKinds reads the topology); empty on every other processor. Any thread.
class CoreKindReader {
public:
    // The live kinds, read once on first use and kept for the life of the process.
    [[nodiscard]] static const std::vector<CoreKind>& kinds();
    [[nodiscard]] static std::vector<CoreKind> read(const FileURL& sysRoot);
    // Sorted by id (stable); "P" is performance, "E" efficiency; any other type empties the list.
    [[nodiscard]] static std::vector<CoreKind> order(std::vector<std::pair<std::int64_t, QString>> pairs);
};
