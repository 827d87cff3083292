#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The folders of the AI agents' data that may be offered, by name: what the AI-agent data category
// offers and what the safety rules of that context admit are one table. Pure; any thread.
namespace AgentDataFolders {

// Antigravity's flavors (its folders in ~/.gemini), then per agent the folders whose entries age
// out one by one, those offered whole, and the entries of a project that are never offered.
[[nodiscard]] const QSet<QString>& antigravityFlavors();
[[nodiscard]] const QSet<QString>& antigravityAgedFolders();
[[nodiscard]] const QStringList& antigravitySimpleFolders(); // in offering order
[[nodiscard]] const QSet<QString>& antigravitySimpleSet();
[[nodiscard]] const QSet<QString>& codexSimpleFolders();
[[nodiscard]] const QSet<QString>& claudeProtectedProjectEntries(); // compared lower-cased
[[nodiscard]] const QSet<QString>& claudeCleanableFolders();

} // namespace AgentDataFolders
