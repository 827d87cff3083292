#pragma once

#include <QString>

// The search fields of the uninstaller's tabs: a query is trimmed of spaces and tabs (never of line
// breaks) and matches by case-insensitive containment.
namespace SearchQuery {

// The text without its leading and trailing tabs and Unicode space separators.
[[nodiscard]] QString trimmed(const QString& text);
// True when the query is empty or the text contains it, ignoring case.
[[nodiscard]] bool matches(const QString& text, const QString& query);

} // namespace SearchQuery
