/*
 * Maps the folders of the leftover search between enumerator, label, item category and real
 * location. Labels and categories come from one table indexed by the enumerator's value, while
 * locations come from PlatformLocations, so a label is not a path to open.
 * liesInRefusedBaseFolder() uses both halves to test a path against the base folders whose
 * location is refused.
 */
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

namespace {

struct FolderRow {
    const char* label;
    AppComponentCategory category;
};

// Row n describes enumerator n of LeftoverFolder. Rows and enumerators must keep the same order
// and number, or labels and categories go to the wrong folder.
constexpr std::array<FolderRow, 9> folderRows = {{
    {"~/.local/share", AppComponentCategory::appSupport},
    {"~/.config", AppComponentCategory::preferences},
    {"~/.cache", AppComponentCategory::caches},
    {"~/.local/state", AppComponentCategory::appSupport},
    {"~/.var/app", AppComponentCategory::appSupport},
    {"~/snap", AppComponentCategory::appSupport},
    {"~/.config/autostart", AppComponentCategory::launchServices},
    {"~/.config/systemd/user", AppComponentCategory::launchServices},
    {"~/.local/share/applications", AppComponentCategory::launchServices},
}};

} // namespace

QString rawValue(LeftoverFolder folder)
{
    return QString::fromLatin1(folderRows[size_t(folder)].label);
}

std::optional<LeftoverFolder> leftoverFolderFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < folderRows.size(); ++i) {
        // The comparison is exact: "~/.config" gives config, while "~/.config/" or an expanded
        // path gives nothing.
        if (raw == QLatin1String(folderRows[i].label))
            return LeftoverFolder(i);
    }
    return std::nullopt;
}

AppComponentCategory componentCategory(LeftoverFolder folder)
{
    return folderRows[size_t(folder)].category;
}

bool isBaseFolder(LeftoverFolder folder)
{
    return folder == LeftoverFolder::data || folder == LeftoverFolder::config || folder == LeftoverFolder::cache
        || folder == LeftoverFolder::state;
}

FileURL leftoverFolderURL(LeftoverFolder folder, const PlatformLocations& locations)
{
    switch (folder) {
    case LeftoverFolder::data: return locations.dataHome();
    case LeftoverFolder::config: return locations.configHome();
    case LeftoverFolder::cache: return locations.cacheHome();
    case LeftoverFolder::state: return locations.stateHome();
    // Relies on the order of the list: the Flatpak folder first, the snap folder second.
    case LeftoverFolder::flatpakApps: return locations.containerFolders().at(0);
    case LeftoverFolder::snaps: return locations.containerFolders().at(1);
    case LeftoverFolder::autostart: return locations.userLaunchAgentFolders().at(0);
    case LeftoverFolder::userServices: return locations.userLaunchAgentFolders().at(1);
    case LeftoverFolder::launchers: return locations.userApplications();
    }
    return {};
}

bool liesInRefusedBaseFolder(const FileURL& url, const PlatformLocations& locations)
{
    const QString key = SafetyBlocklistRules::canonicalPathKey(url);
    for (size_t i = 0; i < folderRows.size(); ++i) {
        const auto folder = LeftoverFolder(i);
        if (!isBaseFolder(folder))
            continue;
        const FileURL base = leftoverFolderURL(folder, locations);
        const QString baseKey = SafetyBlocklistRules::canonicalPathKey(base);
        // The base folder itself counts as well as what lies below it. A base folder that does not
        // match leaves the rest to be tried, as each is refused or accepted on its own.
        if (locations.refusal(base) && (key == baseKey || SafetyBlocklistRules::isStrictlyBelow(key, baseKey)))
            return true;
    }
    return false;
}
