#pragma once

#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <cstdint>

// One located and measured container disk image.
struct LocatedContainerRuntime {
    ContainerRuntimeKind kind;
    FileURL diskImageURL;
    // Allocated on disk: the space a sparse image really takes.
    std::int64_t physicalBytes = 0;
    // The file length: the virtual size of a sparse image.
    std::int64_t logicalBytes = 0;

    friend bool operator==(const LocatedContainerRuntime&, const LocatedContainerRuntime&) = default;
};
