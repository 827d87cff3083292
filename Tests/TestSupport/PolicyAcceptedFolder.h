#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Trees that scans and removals must accept (the safety policy refuses everything below /tmp and
// the other system folders) are made in a folder this picks. Shared by the test fixtures and the
// benchmarks; needs no test framework.
namespace PolicyAcceptedFolder {

// The real path (no symbolic link in it) of the first candidate that exists or can be made and
// lies outside the system folders; none when no candidate does.
[[nodiscard]] std::optional<QString> first(const QStringList& candidates);

// Whether the folder (a path without symbolic links) lies at or below one of the system folders,
// where the safety policy accepts nothing: a test whose fixture lies there skips.
[[nodiscard]] bool liesInSystemFolder(const QString& canonicalPath);

} // namespace PolicyAcceptedFolder
