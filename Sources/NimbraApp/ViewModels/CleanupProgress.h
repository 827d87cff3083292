#pragma once

#include "NimbraCore/Platform/Packages/DpkgLock.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

// The live progress of a cleanup or removal run; a default-constructed value is the idle one.
struct CleanupProgress {
    int completedItems = 0;
    int totalItems = 0;
    std::optional<QString> currentItemName;
    std::int64_t reclaimedBytes = 0; // what the finished items' outcomes freed
    // The item in progress, while its removal reports from inside: its size as the scan measured
    // it, and what its removal has freed so far (never more than that size). Both 0 otherwise.
    std::int64_t currentItemBytes = 0;
    std::int64_t currentItemFreedBytes = 0;
    // While the run's package removal waits for another package manager: who holds dpkg's lock.
    std::optional<DpkgLock::Holder> packageManagerHolder{};

    // The bytes freed so far: the finished items' and the part of the current one.
    [[nodiscard]] std::int64_t freedBytesSoFar() const { return reclaimedBytes + currentItemFreedBytes; }
    // The share of the current item already removed, from 0 to 1.
    [[nodiscard]] double currentItemFraction() const
    {
        return currentItemBytes > 0 ? std::clamp(double(currentItemFreedBytes) / double(currentItemBytes), 0.0, 1.0) : 0.0;
    }

    friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};
