#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <optional>

// Finds the root-side helper program and decides whether it may be run with administrator rights.
// A program that any other user could change (a build folder in a home, a copy under /tmp) would
// run that user's code as root, so it is refused: the program and every folder from "/" down to it
// must belong to the administrator, be writable by nobody else, and no component may be a link.
// An installed copy (root-owned, mode 0755, in a root-owned folder) passes. Callable from any thread.
namespace PrivilegedHelperLocator {

struct Lookup {
    std::optional<FileURL> helper; // set when the helper may be run
    QString problem;               // why not, otherwise; a message for the user
};

// Why the program at this absolute path may not be run as root, or none when it may.
[[nodiscard]] std::optional<QString> untrustedReason(const FileURL& path, std::uint32_t administratorUID = 0);
// The helper in this folder.
[[nodiscard]] Lookup locate(const FileURL& folder);
// The helper beside the running program.
[[nodiscard]] Lookup live();

} // namespace PrivilegedHelperLocator
