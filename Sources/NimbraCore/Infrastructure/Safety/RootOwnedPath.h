#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What only the administrator can change on the system: a path below the system root reached from
// it without trusting anything another user could have put on the way. Each folder is opened
// without following a link; a link at the end of the path is followed (as the kernel would, "..",
// absolute targets and all) only where asked. Every folder and link on the way, and the entry
// itself, must belong to the trusted owner (root, for the administrator helper) and, unless it is a
// link, be writable by nobody else. Paths are named as the system names them ("/usr/bin/vlc"),
// without the system root. Only reads; any thread.
namespace RootOwnedPath {

// Where a path leads, followed as the kernel follows it.
struct Reached {
    // The path as given, then the path of each link met at its end, then the entry it leads to.
    std::vector<std::string> chain;
    // Every folder and link on the way, and the entry, are the trusted owner's and only it can change them.
    bool trusted = false;
    // The entry is a regular file, and one whose mode lets it run.
    bool regularFile = false;
    bool runnable = false;
};

// Whether an entry belongs to `owner` and, unless it is a link, nobody else may write to it.
[[nodiscard]] bool isTrusted(const struct stat& st, std::uint32_t owner);

// Where the path leads; none when nothing is there. Anything else in the way (a link loop, a
// folder that cannot be opened) leaves it untrusted.
[[nodiscard]] std::optional<Reached> reach(const FileURL& systemRoot, std::uint32_t owner, const std::string& systemPath);

// The text of the regular file at the path (a final link refused), no larger than `maxBytes`,
// where it and every folder on the way are trusted; none otherwise.
[[nodiscard]] std::optional<QByteArray> readText(const FileURL& systemRoot, std::uint32_t owner, const std::string& systemPath,
                                                 qint64 maxBytes);

} // namespace RootOwnedPath
