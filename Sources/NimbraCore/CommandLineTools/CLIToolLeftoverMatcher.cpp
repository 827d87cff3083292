#include "NimbraCore/CommandLineTools/CLIToolLeftoverMatcher.h"

#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"

#include <sys/stat.h>

namespace {

struct Place {
    QString label;
    FileURL url;
    AppComponentCategory category;
    bool folderOnly;
};

std::vector<Place> placesFor(const QString& candidate, const CLIToolLocations& locations)
{
    const QString homeLabel = QStringLiteral("Home");
    std::vector<Place> places{{homeLabel, locations.home.appending(QLatin1Char('.') + candidate),
                               AppLeftoverItem::inferredCategory(homeLabel, false), true}};
    for (const auto& root : locations.leftoverRoots)
        places.push_back({root.label, root.folder.appending(candidate), root.category, false});
    return places;
}

bool hasRequiredKind(const Place& place)
{
    struct stat info {};
    if (::lstat(place.url.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    return !place.folderOnly || S_ISDIR(info.st_mode);
}

bool passesGuard(const SafetyPolicyGuard& guard, const FileURL& url)
{
    try {
        return guard.resolve(url).has_value();
    } catch (const SafetyViolationError&) {
        return false;
    }
}

const CLIToolRecord* sharingRecord(const CLIToolRecord& record, const std::vector<CLIToolRecord>& allRecords,
                                   const QString& candidate)
{
    for (const CLIToolRecord& other : allRecords) {
        if (other.id != record.id
            && CLIToolListParsers::unscopedName(other.name).compare(candidate, Qt::CaseInsensitive) == 0)
            return &other;
    }
    return nullptr;
}

std::optional<QString> lockNote(const CLIToolRecord* sharing, bool listingComplete)
{
    if (sharing)
        return QStringLiteral("Also matches ") + displayName(sharing->manager) + QLatin1Char(' ') + sharing->name;
    if (!listingComplete)
        return QStringLiteral("A package list failed to load, so sharing could not be ruled out");
    return std::nullopt;
}

bool isMatchable(const CLIToolRecord& record, const QString& candidate)
{
    // Valid names are ASCII, so their length is the number of characters a reader sees.
    if (!CLIToolProtectionRules::isValidPackageName(record.name) || candidate.size() < 3)
        return false;
    return !record.name.startsWith(QLatin1Char('@')) || record.binaries.contains(candidate);
}

} // namespace

namespace CLIToolLeftoverMatcher {

QString candidateName(const QString& packageName)
{
    return CLIToolListParsers::unscopedName(packageName);
}

std::vector<AppLeftoverItem> leftovers(const CLIToolRecord& record, const std::vector<CLIToolRecord>& allRecords,
                                       const CLIToolLocations& locations, bool listingComplete, std::stop_token stop)
{
    const QString candidate = candidateName(record.name);
    if (!isMatchable(record, candidate))
        return {};
    const CLIToolRecord* sharing = sharingRecord(record, allRecords, candidate);
    const std::optional<QString> note = lockNote(sharing, listingComplete);
    const SafetyPolicyGuard guard(DeletionOperationContext::cliToolLeftover(candidate), locations.home,
                                  FileURL::fromPath(QStringLiteral("/")), {});
    std::vector<AppLeftoverItem> items;
    for (const Place& place : placesFor(candidate, locations)) {
        if (!hasRequiredKind(place) || !passesGuard(guard, place.url))
            continue;
        AppLeftoverItem item;
        item.id = QUuid::createUuid();
        item.url = place.url;
        item.displayName = place.url.lastComponent();
        item.folder = place.label;
        item.identity = ItemIdentityReading::ofEntry(place.url);
        item.allocatedBytes =
            ApfsSizeCalculator::measureAllocatedBytes(place.url, [&stop] { return stop.stop_requested(); });
        item.matchKind = LeftoverMatchKind::cliToolName;
        item.componentCategory = place.category;
        item.safety = SafetyLevel::caution;
        item.isSelectedByDefault = false;
        item.isSharedLocked = note.has_value();
        item.note = note;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace CLIToolLeftoverMatcher
