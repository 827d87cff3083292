#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

const QString bundledHelperRelativePath = QStringLiteral("Contents/Library/LoginItems/KorvaneMenuBar.app");

} // namespace

bool MenuBarHelperLocator::hasAppExtension(const FileURL& url)
{
    const std::string name = url.lastComponentNative();
    return name.size() > 4 && name.ends_with(".app");
}

std::optional<FileURL> MenuBarHelperLocator::helperAppURL(const FileURL& mainBundleURL,
                                                          const std::optional<FileURL>& mainExecutableURL)
{
    if (hasAppExtension(mainBundleURL))
        return mainBundleURL.appending(bundledHelperRelativePath);
    if (mainExecutableURL && !mainExecutableURL->isEmpty())
        return mainExecutableURL->deletingLastComponent().appending(helperExecutableName);
    return std::nullopt;
}

QString MenuBarHelperLocator::helperExecutablePath(const FileURL& mainBundleURL)
{
    return mainBundleURL.appending(bundledHelperRelativePath + QStringLiteral("/Contents/MacOS/") + helperExecutableName).path();
}

std::optional<FileURL> MenuBarHelperLocator::helperExecutableURL(const FileURL& mainBundleURL,
                                                                 const std::optional<FileURL>& mainExecutableURL)
{
    const auto helper = helperAppURL(mainBundleURL, mainExecutableURL);
    if (!helper || !hasAppExtension(*helper))
        return helper;
    return helper->appending(QStringLiteral("Contents/MacOS/") + helperExecutableName);
}

std::optional<FileURL> MenuBarHelperLocator::mainAppURL(const FileURL& helperBundleURL,
                                                        const std::optional<FileURL>& helperExecutableURL,
                                                        const QString& mainBundleID,
                                                        const ApplicationLookup& workspaceLookup,
                                                        const FileExists& fileExists)
{
    if (hasAppExtension(helperBundleURL)) {
        FileURL candidate = helperBundleURL;
        for (int i = 0; i < 4; ++i)
            candidate = candidate.deletingLastComponent();
        if (hasAppExtension(candidate) && fileExists(candidate))
            return candidate;
    }
    if (helperExecutableURL && !helperExecutableURL->isEmpty()) {
        const FileURL sibling = helperExecutableURL->deletingLastComponent().appending(mainExecutableName);
        if (fileExists(sibling))
            return sibling;
    }
    return workspaceLookup ? workspaceLookup(mainBundleID) : std::nullopt;
}

FileURL MenuBarHelperLocator::currentBundleURL()
{
    return FileURL::fromPath(QCoreApplication::applicationDirPath());
}

FileURL MenuBarHelperLocator::currentExecutableURL()
{
    return FileURL::fromPath(QCoreApplication::applicationFilePath());
}

std::optional<FileURL> MenuBarHelperLocator::liveLookup(const QString& bundleID)
{
    if (bundleID.isEmpty() || bundleID.contains(u'/'))
        return std::nullopt;
    const QString relative = QStringLiteral("applications/") + bundleID + QStringLiteral(".desktop");
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    if (file.isEmpty())
        return std::nullopt;
    const auto entry = DesktopEntry::read(FileURL::fromPath(file));
    const auto arguments = entry ? entry->execArguments() : std::nullopt;
    if (!arguments || arguments->isEmpty() || !QDir::isAbsolutePath(arguments->first()))
        return std::nullopt;
    return FileURL::fromPath(arguments->first());
}

bool MenuBarHelperLocator::liveFileExists(const FileURL& url)
{
    struct stat st {};
    return ::stat(url.c_str(), &st) == 0;
}
