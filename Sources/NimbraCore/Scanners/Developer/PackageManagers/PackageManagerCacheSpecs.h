#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpec.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The package-manager caches of the home folder and the pure rules over them. Nothing here reads
// the file system or keeps state; every member may be called from any thread.
namespace PackageManagerCacheSpecs {
// The canonical comparison key of a path (see the safety policy's path key): "/" and the path's
// components without "." and ".." parts, Unicode-composed and case-folded.
using PathKeyFunction = std::function<QString(const FileURL&)>;

// The nineteen rows, in the order the scan starts them and isKnownTarget tries them, each where its
// tool keeps the cache on this system. Only the last row (".cache") is caution and not selected by
// default, and it is active only where ~/.cache is not the caches folder.
[[nodiscard]] const std::vector<PackageManagerCacheSpec>& all();
// The folders of the active rows, in table order.
[[nodiscard]] std::vector<FileURL> activeFolders(const PlatformLocations& places);
// Names of folder entries that are never offered, in lower case: "bin", "avd", "debug.keystore".
[[nodiscard]] const QSet<QString>& preservedNames();
// Entries directly inside ~/.cache that the ".cache" row never offers: "huggingface", "lm-studio", "uv".
[[nodiscard]] const QSet<QString>& excludedDotCacheNames();

// The display name of an entry of a children row, one a user knows: a name of its own for the
// entries whose tool names them after an inside word ("http" of pip is "pip HTTP cache"), else the
// row's title with the entry's name after it in parentheses ("Yarn cache (v6)"); the catch-all of
// ~/.cache puts the entry's name first ("fontconfig (.cache)").
[[nodiscard]] QString entryTitle(const PackageManagerCacheSpec& row, const QString& entryName);
// The names of their own that entryTitle gives, in table order.
[[nodiscard]] QStringList namedEntryTitles();

// Membership of the name, composed (NFC) and lower-cased, so any letter case and form match.
[[nodiscard]] bool isPreserved(const QString& name);
[[nodiscard]] bool isExcludedDotCache(const QString& name);

// True when some component of the raw path is exactly "." or "..".
[[nodiscard]] bool hasDotComponent(const FileURL& url);
// True when the path is exactly the pnpm store folder (by key) and has no dot component.
[[nodiscard]] bool isPnpmStore(const FileURL& url, const PlatformLocations& places, const PathKeyFunction& key);
// True when a scan of the package-manager cleaner could have offered the path for plain removal:
// the folder of a whole or pnpm row, an entry directly inside a children row's folder (never a
// preserved name; never an excluded name directly inside .cache), or the shape of an nvm Node
// version folder (~/.nvm/versions/node/v*). Only active rows count. Paths with a dot component
// never are.
[[nodiscard]] bool isKnownTarget(const FileURL& url, const PlatformLocations& places, const PathKeyFunction& key);
} // namespace PackageManagerCacheSpecs
