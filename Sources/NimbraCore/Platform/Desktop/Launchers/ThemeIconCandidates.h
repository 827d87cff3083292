#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

// What an icon theme lookup may open where the user can change it. A theme lookup (Qt's, made on
// the GUI thread) reads the index.theme and icon-theme.cache of each theme and opens the icon files
// it finds for a name (name.png and name.svg, and the same for every shorter name it falls back to
// at a dash: "org.app-beta" then "org.app") with a plain open, as it opens name.png, name.svg and
// name.xpm in its fallback folders: a FIFO named so holds the window for good, and a device node
// may act on being opened. Before asking for an icon, the caller checks that each such entry in a
// place the user can change is a regular file or absent. Stateless; any thread.
namespace ThemeIconCandidates {

// Whether the user can change what a folder holds: they may write to it or to a folder above it
// (one of them can be renamed and replaced then).
[[nodiscard]] bool isUserChangeable(const FileURL& folder);

// Whether a lookup of `iconName` comes only upon regular files (links followed) or nothing in the
// folders the user can change among `themeRoots` (the theme search paths; a ":/" resource path is
// not on disk) and `fallbackFolders`: below a theme root, each theme folder's index.theme and
// icon-theme.cache and the icon's files in the theme folder and in every folder up to two levels
// below it (where themes keep their sizes and contexts: "48x48/apps", "apps/48", "48x48@2/apps";
// a theme whose index names a folder deeper down is not followed there); in a fallback folder, the
// icon's files in it. False for a name holding a "/", and when the roots hold more folders than are
// checked.
[[nodiscard]] bool onlyRegularFiles(const QString& iconName, const QStringList& themeRoots,
                                    const QStringList& fallbackFolders);

} // namespace ThemeIconCandidates
