#include "NimbraCore/CommandLineTools/CLIToolLocations.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QProcessEnvironment>

namespace {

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
    locations.leftoverRoots = {
        {labelFor(home, places.configHome()), places.configHome(), AppComponentCategory::userConfig},
        {labelFor(home, places.cacheHome()), places.cacheHome(), AppComponentCategory::userConfig},
        {labelFor(home, places.dataHome()), places.dataHome(), AppComponentCategory::appSupport},
    };
    locations.pnpmHome = places.pnpmHome();
    locations.bunGlobalFolder = places.bunGlobalFolder();
    locations.homebrewPrefixes = places.homebrewPrefixes();
    return locations;
}

CLIToolLocations CLIToolLocations::live()
{
    return forHome(FileURL::fromPath(QDir::homePath()), ProcessRunner::currentEnvironment());
}
