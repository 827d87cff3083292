#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <cstdint>
#include <functional>
#include <optional>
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
// what follows. Only while the batch waits for another package manager to let go of dpkg's lock,
// or before its own starts, does the stop keep the packages from going (PackageManagerWatch), and
// onPackageManagerWaiting hears who holds the lock meanwhile (none once the wait is over). A plain
// value, copied to the worker that removes.
struct UninstallWatch {
    using LeftoverStarted = std::function<void(const AppLeftoverItem& item, int settledItems, std::int64_t settledBytes)>;

    std::stop_token stop;
    LeftoverStarted onLeftoverStarted;
    RemovalProgressHandler onRemovalProgress;
    std::function<void(const std::optional<DpkgLock::Holder>&)> onPackageManagerWaiting{};
    // The stop of that wait alone, for a run whose stop must not reach the leftovers under way (a
    // batch stops after the application in hand); unset, `stop` ends the wait too.
    std::stop_token packageManagerStop{};

    // What ends a wait for another package manager.
    [[nodiscard]] std::stop_token waitStop() const { return packageManagerStop.stop_possible() ? packageManagerStop : stop; }

    // The watch of one leftover's removal: this stop, a tally of its own. It counts even when no one
    // listens, so that an outcome a failure or a stop ended part way says what went.
    [[nodiscard]] RemovalWatch removalWatch() const
    {
        return RemovalWatch(stop, onRemovalProgress ? onRemovalProgress : RemovalProgressHandler([](const RemovalProgress&) {}));
    }
};
