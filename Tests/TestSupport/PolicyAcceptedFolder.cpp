/*
 * Tries the candidates in order, making each folder as needed, and tests its resolved path against
 * the blocklist's own system prefixes, so the choice follows the same list as the rules it reads.
 */
#include "TestSupport/PolicyAcceptedFolder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QDir>

std::optional<QString> PolicyAcceptedFolder::first(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (!QDir().mkpath(candidate))
            continue;
        const QString canonical = QDir(candidate).canonicalPath();
        // Empty when the path could not be resolved. A candidate turned down here stays on disk.
        if (!canonical.isEmpty() && !liesInSystemFolder(canonical))
            return canonical;
    }
    return std::nullopt;
}

bool PolicyAcceptedFolder::liesInSystemFolder(const QString& canonicalPath)
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(canonicalPath));
    for (const QString& prefix : SafetyBlocklistRules::systemPrefixes()) {
        if (SafetyBlocklistRules::isAtOrBelow(key, prefix))
            return true;
    }
    return false;
}
