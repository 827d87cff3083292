#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>

// What one container cleanup run did, filled step by step by that run only.
struct DockerCleanupOutcome {
    // Allocated size of the disk image (for the native engine: the data it reports) before and after.
    std::int64_t beforeBytes = 0;
    std::int64_t afterBytes = 0;
    // The system prune exited with status 0.
    bool pruneSucceeded = false;
    // The trim command exited with status 0.
    bool fstrimRan = false;
    // The run started the desktop application itself.
    bool startedDocker = false;
    // The desktop application's back end was seen to exit after the run asked it to quit.
    bool quitDocker = false;
    // Every volume listed before the prune was listed again after it; none when the comparison did
    // not run (the prune did not get that far, or the second listing failed).
    std::optional<bool> volumesPreserved;
    // Problems that did not stop the run, in the order they occurred.
    QStringList warnings;
    // The description of the error that ended the run.
    std::optional<QString> failure;

    [[nodiscard]] std::int64_t reclaimedBytes() const noexcept { return std::max<std::int64_t>(beforeBytes - afterBytes, 0); }
    [[nodiscard]] bool isPartialSuccess() const noexcept { return pruneSucceeded && !fstrimRan && !failure; }

    friend bool operator==(const DockerCleanupOutcome&, const DockerCleanupOutcome&) = default;
};
