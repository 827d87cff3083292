#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a Windows shortcut (a Shell Link file, "*.lnk", as Wine keeps them in a prefix's Start Menu)
// points to, read from its bytes as the Shell Link format lays them out: the 76-byte header, then
// the item list (passed over), the link information whose local base path and common path suffix
// make the target's path, then the counted strings (relative path, working folder, arguments ...).
// Pure but for read(); any thread.
namespace ShellLinkFile {

struct Link {
    // The target as a Windows path ("C:\Program Files\App\app.exe"); empty when the link keeps it
    // only as an item list, a network share or a variable.
    QString target;
    // The target relative to the link's own folder ("..\..\App\app.exe"); empty when none.
    QString relativePath;
    // The folder the target starts in; empty when none.
    QString workingFolder;
    QString arguments;

    friend bool operator==(const Link&, const Link&) = default;
};

// None for bytes that do not begin a Shell Link (its header size and class identifier), or whose
// parts run past their end. A string in the link's code page is read as Latin-1.
[[nodiscard]] std::optional<Link> parse(const QByteArray& bytes);
// The same for the regular file (a final link followed), read whole up to 1 MiB; none when it
// cannot be read.
[[nodiscard]] std::optional<Link> read(const FileURL& file);

} // namespace ShellLinkFile
