#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/SystemErrorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

// One folder is the other, holds it or lies in it.
bool basePlaceSharesTree(const QString& key, const QString& other)
{
    return SafetyBlocklistRules::isAtOrBelow(key, other) || SafetyBlocklistRules::isAtOrBelow(other, key);
}

bool basePlaceSharesTreeWithAny(const QString& key, const std::vector<FileURL>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&key](const FileURL& folder) {
        return basePlaceSharesTree(key, SafetyBlocklistRules::canonicalPathKey(folder));
    });
}

// The home folder itself or a folder above it, or a protected folder of the home (~/.ssh,
// ~/Documents ...): one the safety policy refuses whatever the context.
bool isProtectedHomePlace(const QString& key, const FileURL& home)
{
    const QString homeKey = SafetyBlocklistRules::canonicalPathKey(home);
    if (SafetyBlocklistRules::isAtOrBelow(homeKey, key))
        return true;
    const auto protectedBelow = [&](const QString& relative) {
        return !relative.isEmpty() && basePlaceSharesTree(key, homeKey + QLatin1Char('/') + relative);
    };
    const QStringList& roots = SafetyBlocklistRules::protectedHomeRootNames();
    const QStringList& subpaths = SafetyBlocklistRules::protectedHomeSubpaths();
    return std::any_of(roots.begin(), roots.end(), protectedBelow)
        || std::any_of(subpaths.begin(), subpaths.end(), protectedBelow);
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

// The path and the path without links, once each.
void appendBothBasePlaceForms(std::vector<FileURL>& list, const FileURL& url)
{
    for (const std::optional<FileURL>& form : {std::optional<FileURL>(url), basePlaceWithoutLinks(url)}) {
        if (form && std::find(list.begin(), list.end(), *form) == list.end())
            list.push_back(*form);
    }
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
    const bool inHome = std::any_of(surroundings.homes.begin(), surroundings.homes.end(),
                                    [&key](const FileURL& home) { return isProtectedHomePlace(key, home); });
    if (inSystem || inHome || basePlaceSharesTreeWithAny(key, surroundings.personalFolders))
        return Refusal::protectedPlace;
    if (basePlaceSharesTreeWithAny(key, surroundings.otherPlaces))
        return Refusal::otherPlace;
    if (ownedFolder && exists && st.st_uid != ::geteuid())
        return Refusal::otherOwner;
    return std::nullopt;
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
    mutable std::optional<BasePlaceRule::Surroundings> shared_; // homes and personal folders only
};

std::optional<QString> BasePlaceJudge::refusal(const PlatformLocations& table,
                                               const PlatformLocations::BasePlace& place) const
{
    if (place.unreachable != 0)
        return QStringLiteral("Cannot read %1: %2").arg(place.named.path(), SystemErrorText::describe(place.unreachable));
    if (!shared_) {
        shared_.emplace();
        appendBothBasePlaceForms(shared_->homes, table.home());
        for (const FileURL& folder : table.ownFolders())
            appendBothBasePlaceForms(shared_->personalFolders, folder);
    }
    BasePlaceRule::Surroundings surroundings = *shared_;
    for (const PlatformLocations::BasePlace& other : table.basePlaces()) {
        if (std::string_view(other.variable) == std::string_view(place.variable))
            continue;
        for (const std::optional<FileURL>& form : {std::optional<FileURL>(other.named), other.reached}) {
            if (form && std::find(surroundings.otherPlaces.begin(), surroundings.otherPlaces.end(), *form)
                            == surroundings.otherPlaces.end())
                surroundings.otherPlaces.push_back(*form);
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
