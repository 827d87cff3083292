#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <memory>
#include <mutex>

class InstalledOwnerTable;

// The owner table of the latest inventory, which the leftover, orphan and log searches ask; read
// on first use when no inventory has been listed yet, and kept until the next inventory replaces
// it or dpkg's status file changes (then read again on the next use). Any thread; a caller that comes while the table is read waits for that one reading.
class CurrentOwnerTable {
public:
    CurrentOwnerTable(PlatformLocations locations, FileURL root);

    void set(std::shared_ptr<const InstalledOwnerTable> table);
    [[nodiscard]] std::shared_ptr<const InstalledOwnerTable> get();
    // The table held now, stale or not; none before the first. Never reads one.
    [[nodiscard]] std::shared_ptr<const InstalledOwnerTable> held();

private:
    PlatformLocations locations_;
    FileURL root_;
    std::mutex mutex_;
    std::shared_ptr<const InstalledOwnerTable> table_;
};
