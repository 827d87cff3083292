/*
 * Finds the disk image by building an ordered list of candidate paths and returning the first that
 * exists. customDataFolders() reads the settings files through dataFolderIn(), and locate() puts
 * those folders ahead of the fixed places. Nothing is cached, so each call sees the current
 * settings and files.
 */
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// The application's settings take a few kilobytes; a larger file is not its settings.
constexpr qint64 settingsSizeLimit = 1 << 20;

std::optional<FileURL> dataFolderIn(const FileURL& settingsFile)
{
    // An unreadable settings file is treated like one that names no folder, so the search moves on
    // to the next.
    const auto bytes = BoundedFileReader::read(settingsFile, settingsSizeLimit, nullptr, RegularFile::Links::followed);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue folder = document.object().value(QStringLiteral("DataFolder"));
    // A relative path would depend on the working directory of this process, so it is ignored.
    if (!folder.isString() || !folder.toString().startsWith(QLatin1Char('/')))
        return std::nullopt;
    return FileURL::fromPath(folder.toString());
}

bool rawPathExists(const FileURL& url)
{
    struct stat info{};
    // Any stat failure counts as absent, including a dangling link or a parent folder that may not
    // be searched.
    return ::stat(url.c_str(), &info) == 0;
}

} // namespace

std::vector<FileURL> DockerRawLocator::customDataFolders(const FileURL& home)
{
    const FileURL linuxFolder = BasePlaceRule::livePlaces(home).dockerDesktopFolder();
    std::vector<FileURL> settings;
    for (const char* relative : settingsFiles)
        settings.push_back(home.appendingNative(relative));
    for (const char* name : {"settings-store.json", "settings.json"})
        settings.push_back(linuxFolder.appendingNative(name));
    std::vector<FileURL> folders;
    for (const FileURL& file : settings)
        if (std::optional<FileURL> folder = dataFolderIn(file))
            folders.push_back(*folder);
    return folders;
}

std::optional<FileURL> DockerRawLocator::locate(const FileURL& home)
{
    std::vector<FileURL> candidates;
    // The setting may name different levels of the folder tree, so three layouts are tried: for
    // "/d" these are /d/Docker.raw, /d/data/Docker.raw and /d/vms/0/data/Docker.raw. All three
    // come before the next folder's.
    for (const FileURL& folder : customDataFolders(home))
        for (const char* relative : {"Docker.raw", "data/Docker.raw", "vms/0/data/Docker.raw"})
            candidates.push_back(folder.appendingNative(relative));
    for (const char* relative : homeRelativeImages)
        candidates.push_back(home.appendingNative(relative));
    candidates.push_back(BasePlaceRule::livePlaces(home).dockerDesktopFolder().appendingNative("vms/0/data/Docker.raw"));
    // Order decides when several images exist: an old image in a default place must not win over
    // the one in a configured folder.
    for (const FileURL& candidate : candidates)
        if (rawPathExists(candidate))
            return candidate;
    return std::nullopt;
}
