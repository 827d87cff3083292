#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class PlatformLocations;

// A place in the user's base folders that a program installed from a package writes, and what it
// keeps there.
struct PackagedDataWriter {
    enum class Kind {
        rebuiltIndex, // made again from the user's own files when removed
        usersRecord,  // the user's own record, made of what the user did (a clipboard history)
    };
    std::string place; // absolute, on the base folders without links (PlatformLocations)
    Kind kind = Kind::rebuiltIndex;
    QString program;   // "the clipboard manager Clipman (xfce4-clipman-plugin)": who, and the installed package
    friend bool operator==(const PackagedDataWriter&, const PackagedDataWriter&) = default;
};

// The known writers whose package dpkg's status says is installed: the desktop search's index in
// the caches folder, and the histories of the clipboard managers. A place is vouched for only by
// the package that writes it, never by its name alone. Any thread.
namespace PackagedDataWriters {

// Reads dpkg's status below systemRoot; none when it cannot be read.
[[nodiscard]] std::vector<PackagedDataWriter> installed(const PlatformLocations& locations, const FileURL& systemRoot);
// The same for a set of installed package names (pure).
[[nodiscard]] std::vector<PackagedDataWriter> installedAmong(const PlatformLocations& locations,
                                                             const QSet<QString>& installedPackages);
// Every package name the table asks after.
[[nodiscard]] QSet<QString> packageNames();
// The program of every row as it stands before the package is added ("the clipboard manager
// Clipman"): the texts a translation must cover.
[[nodiscard]] QStringList programs();

} // namespace PackagedDataWriters
