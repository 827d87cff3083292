#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <vector>

// Whether a place of the places table that is reached through a link (~/.cache kept on another
// disk, ~/.config in a dotfiles folder) may stand for that place. The folder the link leads to is
// then where the cleaners look and under which the safety policy admits removals, with every rule
// below it as for any other place; nothing below it is followed. So it must be a folder of the
// user's own (owned by the effective user) that is not, holds no and lies in no folder the policy
// protects (the system's folders, the home folder or a folder above it, the protected folders of the
// home such as ~/.ssh, and the user's folders of user-dirs.dirs, wherever they lie) and overlaps no
// other place of the table. Judged
// afresh each time the table is made, so a link changed after a scan is judged again before
// anything below it is removed. Pure apart from one lstat of the folder; any thread.
namespace LinkedPlaceRule {

enum class Refusal {
    notFolder,      // the link leads to something that is no folder
    otherOwner,     // to another user's folder
    protectedPlace, // to a folder the safety policy protects, or one holding it
    otherPlace,     // to another place of the table, a folder in one or one holding one
};

// The folders of the surroundings, exact paths without links (a folder named with and without its
// links may be given twice).
struct Surroundings {
    std::vector<FileURL> homes; // the home folder as named, and without links when that differs
    std::vector<FileURL> personalFolders; // PlatformLocations::ownFolders()
    std::vector<FileURL> otherPlaces;
};

// Why `reached` (a path without links) may not stand for its place; none when it may.
[[nodiscard]] std::optional<Refusal> judge(const FileURL& reached, const Surroundings& surroundings);

// The warning the categories that look in the place show: "Skipped <named>: it leads to <reached>,
// <why>."
[[nodiscard]] QString warning(const FileURL& named, const FileURL& reached, Refusal refusal);

} // namespace LinkedPlaceRule
