/*
 * Decides whether an installed application's row answers a query and, when only a launcher does,
 * which name explains it. Both public functions try the same groups in the same order: the row's
 * own names, the main launcher, then the others.
 */
#include "NimbraApp/ViewModels/InstalledAppSearch.h"

#include "NimbraApp/ViewModels/SearchQuery.h"

#include <initializer_list>

namespace {

bool anyContains(std::initializer_list<const QString*> names, const QString& query)
{
    for (const QString* name : names) {
        // Empty fields are passed over, so a record without an owner name cannot match through it.
        if (!name->isEmpty() && SearchQuery::matches(*name, query))
            return true;
    }
    return false;
}

bool ownNamesMatch(const InstalledAppRecord& app, const QString& query)
{
    return anyContains({&app.displayName, &app.bundleName, &app.id, &app.executableName, &app.owner.name}, query);
}

// A suite's row is named after the suite: its main launcher's own name is one of its launchers'.
bool mainLauncherMatches(const InstalledAppRecord& app, const QString& query)
{
    return app.entryName != app.displayName && anyContains({&app.entryName}, query);
}

bool launcherMatches(const AppLauncher& launcher, const QString& query)
{
    return anyContains({&launcher.displayName, &launcher.bundleName, &launcher.id, &launcher.executableName}, query);
}

} // namespace

namespace InstalledAppSearch {

bool matches(const InstalledAppRecord& app, const QString& query)
{
    if (query.isEmpty() || ownNamesMatch(app, query) || mainLauncherMatches(app, query))
        return true;
    return std::any_of(app.otherLaunchers.begin(), app.otherLaunchers.end(),
                       [&](const AppLauncher& launcher) { return launcherMatches(launcher, query); });
}

std::optional<QString> matchedLauncherName(const InstalledAppRecord& app, const QString& query)
{
    // An empty query matches every row in matches() but names no launcher here.
    if (query.isEmpty() || ownNamesMatch(app, query))
        return std::nullopt;
    if (mainLauncherMatches(app, query))
        return app.entryName;
    for (const AppLauncher& launcher : app.otherLaunchers) {
        // The first match in list order wins, and its display name is returned even when the query
        // hit its id or program.
        if (launcherMatches(launcher, query))
            return launcher.displayName;
    }
    return std::nullopt;
}

} // namespace InstalledAppSearch
