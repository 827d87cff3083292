#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The few file reads of the package engines: manifests, link resolution and folder listings.
// Nothing here fails outward; any thread.
namespace CLIToolFiles {

// Manifests larger than this are not package manifests anyone wrote by hand; they are not read.
inline constexpr qint64 maximumManifestBytes = 16 * 1024 * 1024;

// The bytes of a regular file (links followed); none when it is missing, not a regular file,
// unreadable or larger than maximumManifestBytes.
[[nodiscard]] std::optional<QByteArray> readManifest(const FileURL& url);
// The path with every symbolic link resolved; none when some part of it does not exist.
[[nodiscard]] std::optional<FileURL> resolved(const FileURL& url);
// resolved(url), or url itself when it cannot be resolved.
[[nodiscard]] FileURL resolvedOrSelf(const FileURL& url);
// The exact names of the folder's entries in plain text order, hidden ones included; empty when
// the folder cannot be read. A link at the folder's own place is followed.
[[nodiscard]] std::vector<std::string> entryNames(const FileURL& folder);

} // namespace CLIToolFiles
