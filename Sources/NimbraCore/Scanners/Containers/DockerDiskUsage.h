#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The disk usage a Docker daemon reports for itself (DockerCommands::diskUsageArguments): one JSON
// object per line with its "Type", "Size" and "Reclaimable" as human-readable sizes ("1.2GB",
// "800MB (66%)"). Pure; any thread.
struct DockerDiskUsage {
    // Images, containers, volumes and build cache together.
    std::int64_t totalBytes = 0;
    // What a prune without volumes may free: the reclaimable part of everything but the volumes.
    std::int64_t reclaimableBytes = 0;

    // None when the output holds no line, or a line that is not such an object with a readable
    // "Size" (a missing or unreadable "Reclaimable" counts 0).
    [[nodiscard]] static std::optional<DockerDiskUsage> parse(const QString& output);
    // "0B", "12.5kB", "1.241GB", "3MiB"; a trailing "(66%)" is ignored. Decimal units are powers of
    // 1000, those with "i" powers of 1024; none when unreadable or beyond 64 bits.
    [[nodiscard]] static std::optional<std::int64_t> parseSize(const QString& text);

    friend bool operator==(const DockerDiskUsage&, const DockerDiskUsage&) = default;
};
