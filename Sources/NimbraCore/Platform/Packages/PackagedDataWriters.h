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
        // Completions a shell generates from the installed manual pages and makes again when they
        // are gone (fish's): only a file that begins as the generator writes it is the program's;
        // any other there is judged by what it holds.
        manPageCompletions,
    };
    std::string place; // absolute, on the base folders without links (PlatformLocations)
    Kind kind = Kind::rebuiltIndex;
    QString program;   // "the clipboard manager Clipman (xfce4-clipman-plugin)": who, and its package where installed
    friend bool operator==(const PackagedDataWriter&, const PackagedDataWriter&) = default;
};

// The known writers of the user's places: the desktop search's index in the caches folder, the
// completions fish generates from the manual pages, and the records of the clipboard managers and
// the activity log. A place the user's record is kept in adds a danger sign whether or not its
// package is installed (a program removed, or only unpacked, leaves its record); a place its writer
// rebuilds is vouched for only by the installed package that writes it, never by its name alone. One place, one writer, named with its package where that is
// installed ("the clipboard manager Clipman (xfce4-clipman-plugin)"), else without one. Any thread.
namespace PackagedDataWriters {

// Reads dpkg's status below systemRoot; where it cannot be read, no package counts as installed.
[[nodiscard]] std::vector<PackagedDataWriter> known(const PlatformLocations& locations, const FileURL& systemRoot);
// The same for a set of installed package names (pure).
[[nodiscard]] std::vector<PackagedDataWriter> knownAmong(const PlatformLocations& locations,
                                                         const QSet<QString>& installedPackages);
// Every package name the table asks after.
[[nodiscard]] QSet<QString> packageNames();
// The program of every row as it stands before the package is added ("the clipboard manager
// Clipman"): the texts a translation must cover.
[[nodiscard]] QStringList programs();

} // namespace PackagedDataWriters
