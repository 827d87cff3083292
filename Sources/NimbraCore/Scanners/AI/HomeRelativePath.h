#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QStringList>

#include <optional>

// Where a path lies below the home folder, compared the way the safety rules compare paths.
namespace HomeRelativePath {

// The folded path components below the home folder (canonical keys, split); none when the path has a
// "." or ".." component, is the home folder itself or lies outside it.
[[nodiscard]] std::optional<QStringList> foldedParts(const FileURL& url, const FileURL& homeDirectory);

} // namespace HomeRelativePath
