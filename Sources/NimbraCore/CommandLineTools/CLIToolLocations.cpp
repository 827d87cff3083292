#include "NimbraCore/CommandLineTools/CLIToolLocations.h"

#include <QDir>

namespace {

// The XDG base folder named by the variable, or home/fallback when it is unset or not absolute.
FileURL baseFolder(const FileURL& home, const ProcessEnvironment& environment, const char* variable,
                   const char* fallback)
{
    const auto found = environment.find(variable);
    if (found != environment.end() && !found->second.empty() && found->second.front() == '/')
        return FileURL::fromNative(found->second);
    return home.appending(QString::fromLatin1(fallback));
}

QString labelFor(const FileURL& home, const FileURL& folder)
{
    const std::string& base = home.native();
    const std::string& path = folder.native();
    if (path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
        return QString::fromUtf8(path.substr(base.size() + 1));
    return folder.path();
}

} // namespace

CLIToolLocations CLIToolLocations::forHome(const FileURL& home, const ProcessEnvironment& environment)
{
    const FileURL config = baseFolder(home, environment, "XDG_CONFIG_HOME", ".config");
    const FileURL cache = baseFolder(home, environment, "XDG_CACHE_HOME", ".cache");
    const FileURL data = baseFolder(home, environment, "XDG_DATA_HOME", ".local/share");
    CLIToolLocations locations;
    locations.home = home;
    locations.leftoverRoots = {
        {labelFor(home, config), config, AppComponentCategory::userConfig},
        {labelFor(home, cache), cache, AppComponentCategory::userConfig},
        {labelFor(home, data), data, AppComponentCategory::appSupport},
    };
    locations.pnpmHome = data.appending(QStringLiteral("pnpm"));
    locations.bunGlobalFolder = home.appending(QStringLiteral(".bun/install/global"));
    locations.homebrewPrefixes = {FileURL::fromPath(QStringLiteral("/home/linuxbrew/.linuxbrew")),
                                  home.appending(QStringLiteral(".linuxbrew"))};
    return locations;
}

CLIToolLocations CLIToolLocations::live()
{
    return forHome(FileURL::fromPath(QDir::homePath()), ProcessRunner::currentEnvironment());
}
