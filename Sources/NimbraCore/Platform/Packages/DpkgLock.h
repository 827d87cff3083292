#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// dpkg's two locks: "lock-frontend", which apt and every other package manager take for a whole
// run, and "lock", the database's own, which dpkg takes while it works. Both are fcntl record
// locks on files of dpkg's database folder, held by the process that runs; nothing here takes
// them. Also apt's own words about a lock another process holds, and the texts a removal that met
// a busy package manager ends with. Pure but for the look at the locks; any thread.
namespace DpkgLock {

// The process that holds a lock.
struct Holder {
    // Its process id; 0 when the lock tells none that is seen from here (another process namespace).
    std::int64_t pid = 0;
    // Its program's name as the kernel keeps it (at most 15 bytes: "unattended-upgr"); empty when
    // unknown.
    std::string program{};

    friend bool operator==(const Holder&, const Holder&) = default;
};

inline constexpr const char* frontendLockName = "lock-frontend";
inline constexpr const char* databaseLockName = "lock";

// Who holds either lock of the database folder (PlatformLocations::dpkgDatabase) now, the frontend
// lock first; none when both are free, and when a lock file is missing or cannot be opened (a
// system without dpkg has nothing to wait for). The program's name comes from `processes`
// ("/proc" on a live system).
[[nodiscard]] std::optional<Holder> holder(const FileURL& dpkgDatabase, const FileURL& processes = FileURL::fromNative("/proc"));
// The holder apt names when it cannot get a lock, waiting or failing: "... Could not get lock
// /var/lib/dpkg/lock-frontend. It is held by process 1234 (apt-get)"; the last one in the text. A
// holder without a process when apt names none ("Could not get lock ... - open (11: Resource
// temporarily unavailable)"); none for a text that is not about a lock.
[[nodiscard]] std::optional<Holder> holderInAptText(std::string_view text);

// The answers of a package removal that did not start.
inline constexpr const char* cancelledMessage = "Cancelled before the package manager started; nothing was removed.";
inline constexpr const char* busyMessage = "Nothing was removed: another package manager is still busy. Try again once it has finished.";
// "Nothing was removed: <program> (process <pid>) is still busy. Try again once it has finished."
// when the holder is known, else busyMessage.
[[nodiscard]] std::string busyMessageFor(const Holder& holder);
// The holder for the user: "apt-get (process 1234)", "process 1234" or "" when nothing is known.
[[nodiscard]] QString describe(const Holder& holder);

} // namespace DpkgLock
