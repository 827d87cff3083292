/*
 * Decides whether the folder a link leads to may serve as a place, and words the warning when it
 * may not. judge() examines the folder once on disk, then compares canonical path keys against the
 * system's, the home's, the personal and the other places, and returns the first refusal it meets.
 * warning() turns that refusal into a sentence through a table of endings.
 */
#include "NimbraCore/Infrastructure/Safety/LinkedPlaceRule.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace {

// One folder is the other, holds it or lies in it.
bool sharesTree(const QString& key, const QString& other)
{
    // Both directions are asked: /data and /data/cache share a tree whichever comes first, while
    // /data/a and /data/b do not.
    return SafetyBlocklistRules::isAtOrBelow(key, other) || SafetyBlocklistRules::isAtOrBelow(other, key);
}

bool sharesTreeWithAny(const QString& key, const std::vector<FileURL>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&key](const FileURL& folder) {
        return sharesTree(key, SafetyBlocklistRules::canonicalPathKey(folder));
    });
}

// The home folder itself or a folder above it, or a protected folder of the home (~/.ssh,
// ~/Documents ...): one the safety policy refuses whatever the context.
bool isProtectedHomePlace(const QString& key, const FileURL& home)
{
    const QString homeKey = SafetyBlocklistRules::canonicalPathKey(home);
    // Asks whether the home lies at or below the key: for /home/user this refuses /home/user and
    // /home, but not /home/user/disk.
    if (SafetyBlocklistRules::isAtOrBelow(homeKey, key))
        return true;
    const auto protectedBelow = [&](const QString& relative) {
        // An empty name is passed over, because it would stand for the home folder itself and not
        // for a folder in it.
        return !relative.isEmpty() && sharesTree(key, homeKey + QLatin1Char('/') + relative);
    };
    const QStringList& roots = SafetyBlocklistRules::protectedHomeRootNames();
    const QStringList& subpaths = SafetyBlocklistRules::protectedHomeSubpaths();
    return std::any_of(roots.begin(), roots.end(), protectedBelow)
        || std::any_of(subpaths.begin(), subpaths.end(), protectedBelow);
}

struct RefusalEnding {
    LinkedPlaceRule::Refusal refusal;
    const char* text;
};

// Each Refusal value needs its row here, as warning() uses the row it finds without testing for
// the end of the table.
constexpr RefusalEnding refusalEndings[] = {
    {LinkedPlaceRule::Refusal::notFolder, ", which is not a folder."},
    {LinkedPlaceRule::Refusal::otherOwner, ", which belongs to another user."},
    {LinkedPlaceRule::Refusal::protectedPlace, ", which the safety rules protect."},
    {LinkedPlaceRule::Refusal::otherPlace, ", which overlaps another place Korvane looks in."},
};

} // namespace

std::optional<LinkedPlaceRule::Refusal> LinkedPlaceRule::judge(const FileURL& reached, const Surroundings& surroundings)
{
    struct stat st {};
    // The path should have no links left, so a link found here is refused like a file. A folder
    // that is missing or cannot be examined is refused too.
    if (::lstat(reached.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Refusal::notFolder;
    const QString key = SafetyBlocklistRules::canonicalPathKey(reached);
    const QStringList& system = SafetyBlocklistRules::systemPrefixes();
    // The root is matched by equality alone, since every absolute path lies below it.
    const bool inSystem = key == QLatin1String("/") || std::any_of(system.begin(), system.end(), [&key](const QString& prefix) {
                              return SafetyBlocklistRules::isAtOrBelow(key, prefix);
                          });
    const bool inHome = std::any_of(surroundings.homes.begin(), surroundings.homes.end(),
                                    [&key](const FileURL& home) { return isProtectedHomePlace(key, home); });
    // Protection is tested before overlap and ownership, so "/" is reported as protected and not
    // as another user's folder.
    if (inSystem || inHome || sharesTreeWithAny(key, surroundings.personalFolders))
        return Refusal::protectedPlace;
    if (sharesTreeWithAny(key, surroundings.otherPlaces))
        return Refusal::otherPlace;
    // The effective user id is compared, the one the process creates files under.
    if (st.st_uid != ::geteuid())
        return Refusal::otherOwner;
    return std::nullopt;
}

QString LinkedPlaceRule::warning(const FileURL& named, const FileURL& reached, Refusal refusal)
{
    const auto ending = std::find_if(std::begin(refusalEndings), std::end(refusalEndings),
                                     [refusal](const RefusalEnding& row) { return row.refusal == refusal; });
    // Both paths go in through one arg() call, so a "%2" inside the first path is not taken for
    // the second placeholder.
    return QStringLiteral("Skipped %1: it leads to %2").arg(named.path(), reached.path()) + QLatin1String(ending->text);
}
