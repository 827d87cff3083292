#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

// One folder is the other, holds it or lies in it.
bool basePlaceSharesTree(const QString& key, const QString& other)
{
    return SafetyBlocklistRules::isAtOrBelow(key, other) || SafetyBlocklistRules::isAtOrBelow(other, key);
}

bool basePlaceSharesTreeWithAny(const QString& key, const std::vector<QString>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&key](const QString& folder) { return basePlaceSharesTree(key, folder); });
}

struct BasePlaceRefusalEnding {
    BasePlaceRule::Refusal refusal;
    const char* text;
};

constexpr BasePlaceRefusalEnding basePlaceRefusalEndings[] = {
    {BasePlaceRule::Refusal::notFolder, ", which is not a folder."},
    {BasePlaceRule::Refusal::otherOwner, ", which belongs to another user."},
    {BasePlaceRule::Refusal::protectedPlace, ", which the safety rules protect."},
    {BasePlaceRule::Refusal::otherPlace, ", which overlaps another place Korvane looks in."},
};

// The folder a path leads to with every link on its way resolved; none where it leads nowhere.
std::optional<FileURL> basePlaceWithoutLinks(const FileURL& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return FileURL::fromNative(resolved.get());
}

void appendBasePlaceKey(std::vector<QString>& keys, const FileURL& url)
{
    QString key = SafetyBlocklistRules::canonicalPathKey(url);
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
}

// The keys of the path and of the path without links, once each.
void appendBothBasePlaceKeys(std::vector<QString>& keys, const FileURL& url)
{
    appendBasePlaceKey(keys, url);
    if (const auto resolved = basePlaceWithoutLinks(url))
        appendBasePlaceKey(keys, *resolved);
}

// The same for a folder of the home, most of which lie directly in it: one that is no link there
// lies in the home's own folder without links, which saves resolving its path piece by piece.
void appendBothHomeFolderKeys(std::vector<QString>& keys, const FileURL& folder, const FileURL& home,
                              const std::optional<FileURL>& homeWithoutLinks)
{
    if (!homeWithoutLinks || folder.deletingLastComponent() != home) {
        appendBothBasePlaceKeys(keys, folder);
        return;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        appendBasePlaceKey(keys, folder);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        appendBothBasePlaceKeys(keys, folder);
        return;
    }
    appendBasePlaceKey(keys, folder);
    const std::string& path = folder.native();
    appendBasePlaceKey(keys, homeWithoutLinks->appendingNative(path.substr(path.rfind('/') + 1)));
}

} // namespace

std::optional<BasePlaceRule::Refusal> BasePlaceRule::judge(const FileURL& path, const Surroundings& surroundings,
                                                           bool ownedFolder)
{
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (ownedFolder && exists && !S_ISDIR(st.st_mode))
        return Refusal::notFolder;
    const QString key = SafetyBlocklistRules::canonicalPathKey(path);
    const QStringList& system = SafetyBlocklistRules::systemPrefixes();
    const bool inSystem = key == QLatin1String("/") || std::any_of(system.begin(), system.end(), [&key](const QString& prefix) {
                              return SafetyBlocklistRules::isAtOrBelow(key, prefix);
                          });
    // The home folder itself or a folder above it.
    const bool holdsHome = std::any_of(surroundings.homes.begin(), surroundings.homes.end(),
                                       [&key](const QString& home) { return SafetyBlocklistRules::isAtOrBelow(home, key); });
    if (inSystem || holdsHome || basePlaceSharesTreeWithAny(key, surroundings.protectedPlaces))
        return Refusal::protectedPlace;
    if (basePlaceSharesTreeWithAny(key, surroundings.otherPlaces))
        return Refusal::otherPlace;
    if (ownedFolder && exists && st.st_uid != ::geteuid())
        return Refusal::otherOwner;
    return std::nullopt;
}

BasePlaceRule::Surroundings BasePlaceRule::surroundingsOf(const PlatformLocations& table)
{
    Surroundings surroundings;
    const std::optional<FileURL> homeWithoutLinks = basePlaceWithoutLinks(table.home());
    appendBasePlaceKey(surroundings.homes, table.home());
    if (homeWithoutLinks)
        appendBasePlaceKey(surroundings.homes, *homeWithoutLinks);
    // The protected folders of the home (~/.ssh, ~/Documents ...): ones the safety policy refuses
    // whatever the context. The tables' names are keys already.
    const QStringList& roots = SafetyBlocklistRules::protectedHomeRootNames();
    const QStringList& subpaths = SafetyBlocklistRules::protectedHomeSubpaths();
    for (const QString& home : surroundings.homes) {
        for (const QStringList* relatives : {&roots, &subpaths}) {
            for (const QString& relative : *relatives) {
                if (!relative.isEmpty())
                    surroundings.protectedPlaces.push_back(home + QLatin1Char('/') + relative);
            }
        }
    }
    for (const FileURL& folder : table.ownFolders())
        appendBothHomeFolderKeys(surroundings.protectedPlaces, folder, table.home(), homeWithoutLinks);
    return surroundings;
}

QString BasePlaceRule::warning(const PlatformLocations::BasePlace& place, Refusal refusal)
{
    const auto ending = std::find_if(std::begin(basePlaceRefusalEndings), std::end(basePlaceRefusalEndings),
                                     [refusal](const BasePlaceRefusalEnding& row) { return row.refusal == refusal; });
    const QString skipped = QStringLiteral("Skipped ") + place.named.path();
    if (place.reached)
        return skipped + QStringLiteral(": it leads to ") + place.reached->path() + QLatin1String(ending->text);
    if (place.origin == PlatformLocations::BaseOrigin::variable)
        return skipped + QStringLiteral(": ") + QString::fromLatin1(place.variable) + QStringLiteral(" names this folder")
            + QLatin1String(ending->text);
    return skipped + QLatin1String(ending->text);
}

namespace {

// The judge a places table is made with. One judge serves one table: it works the home and the
// personal folders out once, for the four places.
class BasePlaceJudge final : public PlatformLocations::BaseJudge {
public:
    [[nodiscard]] std::optional<QString> refusal(const PlatformLocations& table,
                                                 const PlatformLocations::BasePlace& place) const override;

private:
    mutable std::optional<BasePlaceRule::Surroundings> shared_; // without other places
};

std::optional<QString> BasePlaceJudge::refusal(const PlatformLocations& table,
                                               const PlatformLocations::BasePlace& place) const
{
    if (place.unreachable != 0)
        return QStringLiteral("Cannot read %1: %2").arg(place.named.path(), SystemErrorText::describe(place.unreachable));
    if (!shared_)
        shared_ = BasePlaceRule::surroundingsOf(table);
    BasePlaceRule::Surroundings surroundings = *shared_;
    for (const PlatformLocations::BasePlace& other : table.basePlaces()) {
        if (std::string_view(other.variable) == std::string_view(place.variable))
            continue;
        for (const std::optional<FileURL>& form : {std::optional<FileURL>(other.named), other.reached}) {
            if (form)
                surroundings.otherPlaces.push_back(SafetyBlocklistRules::canonicalPathKey(*form));
        }
    }
    // The place is judged where it leads, and as named too: a link on its way may hide the
    // personal folder it lies in either way.
    const bool ownedFolder = place.reached || place.origin == PlatformLocations::BaseOrigin::variable;
    if (place.reached) {
        if (const auto refused = BasePlaceRule::judge(*place.reached, surroundings, true))
            return BasePlaceRule::warning(place, *refused);
    }
    if (const auto refused = BasePlaceRule::judge(place.named, surroundings, ownedFolder && !place.reached))
        return BasePlaceRule::warning(place, *refused);
    return std::nullopt;
}

} // namespace

PlatformLocations BasePlaceRule::places(const FileURL& home, const QProcessEnvironment& environment)
{
    return PlatformLocations(home, environment, BasePlaceJudge());
}

PlatformLocations BasePlaceRule::livePlaces(const FileURL& home)
{
    return places(home, QProcessEnvironment::systemEnvironment());
}
