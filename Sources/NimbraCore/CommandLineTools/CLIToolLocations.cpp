/*
 * Works out, from a home folder and an environment, which folders the command-line tool engines
 * search. One table of platform places is built from the two, and apart from home every field is
 * taken from that table, so the fields agree with one another. Base folders the table refuses are
 * dropped before they can become leftover roots. The result holds no live state: a later change to
 * the environment calls for building a new value.
 */
#include "NimbraCore/CommandLineTools/CLIToolLocations.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QProcessEnvironment>

#include <utility>

namespace {

// With home "/home/ann", the folder "/home/ann/.config" becomes ".config". The test for "/" right
// after the base keeps "/home/anna/x" from counting as inside that home; home itself and folders
// elsewhere keep their full path.
QString labelFor(const FileURL& home, const FileURL& folder)
{
    const std::string& base = home.native();
    const std::string& path = folder.native();
    if (path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
        return QString::fromUtf8(path.substr(base.size() + 1));
    return folder.path();
}

QProcessEnvironment qtEnvironment(const ProcessEnvironment& environment)
{
    QProcessEnvironment converted;
    for (const auto& [key, value] : environment)
        converted.insert(QString::fromStdString(key), QString::fromStdString(value));
    return converted;
}

} // namespace

CLIToolLocations CLIToolLocations::forHome(const FileURL& home, const ProcessEnvironment& environment)
{
    const PlatformLocations places = BasePlaceRule::places(home, qtEnvironment(environment));
    CLIToolLocations locations;
    locations.home = home;
    // A base folder the safety rules refuse (a personal folder named as the caches folder ...) holds
    // no tool's leftovers.
    for (const auto& [base, category] : {std::pair{places.configHome(), AppComponentCategory::userConfig},
                                         std::pair{places.cacheHome(), AppComponentCategory::userConfig},
                                         std::pair{places.dataHome(), AppComponentCategory::appSupport}}) {
        // A refusal leaves fewer than three roots, so an index does not identify a root. The
        // category does not either, since configuration and cache share one.
        if (!places.refusal(base))
            locations.leftoverRoots.push_back({labelFor(home, base), base, category});
    }
    locations.pnpmHome = places.pnpmHome();
    locations.bunGlobalFolder = places.bunGlobalFolder();
    locations.homebrewPrefixes = places.homebrewPrefixes();
    return locations;
}

CLIToolLocations CLIToolLocations::live()
{
    return forHome(FileURL::fromPath(QDir::homePath()), ProcessRunner::currentEnvironment());
}
