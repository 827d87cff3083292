#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Containers/LocatedContainerRuntime.h"

#include <cstdint>
#include <optional>
#include <vector>

// What a container inspection found, beside its category summary.
struct DockerInspectionSnapshot {
    // The desktop application's disk image when it was located, otherwise the first located
    // runtime's; none when no runtime was located.
    std::optional<FileURL> rawURL;
    // Allocated bytes of all located runtimes together.
    std::int64_t physicalBytes = 0;
    // DOCKER_HOST is set to a non-empty value in the cleanup's environment.
    bool hostOverrideActive = false;
    // The located and measured runtimes, in the order they were located.
    std::vector<LocatedContainerRuntime> runtimes;

    friend bool operator==(const DockerInspectionSnapshot&, const DockerInspectionSnapshot&) = default;
};
