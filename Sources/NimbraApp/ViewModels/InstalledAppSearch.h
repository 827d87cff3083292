#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QString>

#include <optional>

// The installed-applications search: one row stands for every launcher its owner installs, so a
// query finds the row by any launcher's name (in the user's language or untranslated), its
// desktop-file id or the program it starts, and by the owner's package name. Queries are
// SearchQuery queries (already trimmed).
namespace InstalledAppSearch {

[[nodiscard]] bool matches(const InstalledAppRecord& app, const QString& query);

// The name of the other launcher that brought the row into a search its own names do not match
// ("UXTerm" for the XTerm row), so the row can say why it is there; none when the row's own names
// match or nothing does.
[[nodiscard]] std::optional<QString> matchedLauncherName(const InstalledAppRecord& app, const QString& query);

} // namespace InstalledAppSearch
