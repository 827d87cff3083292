#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverItem.h"

#include <cstdint>
#include <functional>
#include <stop_token>

// What looks on while AppUninstallExecutor removes an application's leftovers or orphaned ones
// with the user's own rights, one by one. A stop ends the leftover under way between two entries
// and skips those not begun (FdTreeRemover::cancelledText). Before each of them, on the removing
// thread, onLeftoverStarted is told the item, how many items of the call have their outcome by
// then and the bytes those freed; the removal itself reports to onRemovalProgress (RemovalWatch:
// the entries and bytes of that item, a few times a second). A default value stops nothing and
// reports nothing.
//
// Nothing reaches inside the administrator batch or a package manager's run: apt or dpkg ended in
// the middle of a transaction can leave packages half-configured, and a process running as root
// cannot be signalled from the user's side. Such a run goes on to its end; the stop then skips
// what follows. A plain value, copied to the worker that removes.
struct UninstallWatch {
    using LeftoverStarted = std::function<void(const AppLeftoverItem& item, int settledItems, std::int64_t settledBytes)>;

    std::stop_token stop;
    LeftoverStarted onLeftoverStarted;
    RemovalProgressHandler onRemovalProgress;

    // The watch of one leftover's removal: this stop, a tally of its own. It counts even when no one
    // listens, so that an outcome a failure or a stop ended part way says what went.
    [[nodiscard]] RemovalWatch removalWatch() const
    {
        return RemovalWatch(stop, onRemovalProgress ? onRemovalProgress : RemovalProgressHandler([](const RemovalProgress&) {}));
    }
};
