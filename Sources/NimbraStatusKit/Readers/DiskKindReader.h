#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/SystemRoots.h"
#include "NimbraStatusKit/Monitor/DiskKind.h"

// Tells a solid-state disk from any other by the kernel's queue/rotational flag of the block
// device: /sys/dev/block/<major>:<minor>, or the whole disk of a partition. Device-mapper devices
// report the flag of what lies beneath them. Stateless; any thread.
class DiskKindReader {
public:
    explicit DiskKindReader(SystemRoots roots = SystemRoots::live());

    // The disk of the file system that holds path.
    [[nodiscard]] DiskKind kindOf(const FileURL& path) const;
    [[nodiscard]] DiskKind kindOf(unsigned int major, unsigned int minor) const;

    // The disk of the home folder, read once per process.
    [[nodiscard]] static DiskKind home();

private:
    SystemRoots roots_;
};
