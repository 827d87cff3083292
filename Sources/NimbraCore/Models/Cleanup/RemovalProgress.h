#pragma once

#include <cstdint>
#include <functional>

// How far the removal of one item has come: the entries removed so far and the bytes their removal
// freed (a file that keeps other hard links frees nothing yet). A plain value.
struct RemovalProgress {
    std::int64_t entries = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const RemovalProgress&, const RemovalProgress&) = default;
};

// Called on the removing thread, at a limited rate (RemovalWatch).
using RemovalProgressHandler = std::function<void(const RemovalProgress&)>;
