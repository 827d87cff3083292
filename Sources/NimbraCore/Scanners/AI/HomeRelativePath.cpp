/*
 * Cuts the home folder's canonical key off the front of a path's key and splits the remainder into
 * parts.
 */
#include "NimbraCore/Scanners/AI/HomeRelativePath.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

namespace HomeRelativePath {

std::optional<QStringList> foldedParts(const FileURL& url, const FileURL& homeDirectory)
{
    if (PackageManagerCacheSpecs::hasDotComponent(url))
        return std::nullopt;
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    const QString homeKey = SafetyBlocklistRules::canonicalPathKey(homeDirectory);
    // The closing slash keeps /home/u2 from counting as inside /home/u; a home of "/" already ends
    // in one.
    const QString prefix = homeKey == QLatin1String("/") ? homeKey : homeKey + QLatin1Char('/');
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return std::nullopt;
    return SafetyBlocklistRules::segments(QStringView(key).mid(prefix.size()));
}

} // namespace HomeRelativePath
