#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <vector>

// Whether a base folder of the places table (caches, settings, data, state) may stand for its
// place, however it was reached: named by its XDG_* variable, its default, or a link on the way
// (~/.cache kept on another disk, ~/.config in a dotfiles folder). The folder it leads to is where
// the cleaners, an application's leftovers and the orphan search look and under which the safety
// policy admits removals. So it must not be, hold or lie in a folder the policy protects (the
// system's folders, the home folder or a folder above it, the protected folders of the home such
// as ~/.ssh, and the user's personal folders: those of user-dirs.dirs wherever they lie, else the
// defaults in English and in the user's language), nor overlap another base folder. A folder named
// by a variable or reached through a link must moreover be a folder of the user's own (owned by
// the effective user) where it exists. Judged afresh each time the table is made, so a variable or
// link changed after a scan is judged again before anything below it is removed. Pure apart from
// lstat and realpath on the folders judged; any thread.
namespace BasePlaceRule {

enum class Refusal {
    notFolder,      // it is something that is no folder
    otherOwner,     // another user's folder
    protectedPlace, // a folder the safety policy protects, or one holding or lying in it
    otherPlace,     // another base folder, a folder in one or one holding one
};

// The folders around a place, as canonical path keys (SafetyBlocklistRules::canonicalPathKey) of
// exact paths without links (a folder named with and without its links may be given twice).
struct Surroundings {
    std::vector<QString> homes;          // the home folder as named, and without links when that differs
    std::vector<QString> protectedPlaces; // the protected folders of each home and the personal folders
    std::vector<QString> otherPlaces;
};

// The surroundings of a table's places: its home and personal folders (ownFolders), each as named
// and without links; no other places.
[[nodiscard]] Surroundings surroundingsOf(const PlatformLocations& table);

// Why the folder `path` (as named or without links) may not stand for its place; none when it may.
// `ownedFolder` asks for the folder and owner checks too (a place named by a variable or reached
// through a link); a path that does not exist passes them.
[[nodiscard]] std::optional<Refusal> judge(const FileURL& path, const Surroundings& surroundings, bool ownedFolder);

// The warning the categories that look in the place show: "Skipped <named>: it leads to <reached>,
// <why>." for a place reached through a link, "Skipped <named>: <VARIABLE> names this folder,
// <why>." for one its variable names, "Skipped <named>, <why>." for a default.
[[nodiscard]] QString warning(const PlatformLocations::BasePlace& place, Refusal refusal);

// The places table of a home for an environment, and for this process's environment, each base
// folder judged by this rule.
[[nodiscard]] PlatformLocations places(const FileURL& home, const QProcessEnvironment& environment);
[[nodiscard]] PlatformLocations livePlaces(const FileURL& home);

} // namespace BasePlaceRule
