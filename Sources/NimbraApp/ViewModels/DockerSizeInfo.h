#pragma once

#include <QStringList>

#include <cstdint>

// What the container runtimes' disk images occupy; runtimeNames in the order they were found.
struct DockerSizeInfo {
    std::int64_t allocatedBytes = 0;
    std::int64_t logicalBytes = 0;
    bool hostOverrideActive = false;
    QStringList runtimeNames;

    friend bool operator==(const DockerSizeInfo&, const DockerSizeInfo&) = default;
};
