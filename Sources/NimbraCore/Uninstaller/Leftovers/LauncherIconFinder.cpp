#include "NimbraCore/Uninstaller/Leftovers/LauncherIconFinder.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"

#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace LauncherIconFinder {

namespace {

constexpr qint64 iconEntrySizeLimit = 64 * 1024;

// The visible folders directly inside a folder; links are not followed.
std::vector<FileURL> visibleSubfolders(const FileURL& folder)
{
    std::vector<std::string> names;
    std::vector<FileURL> folders;
    if (FolderNames::listSorted(folder, names) != 0)
        return folders;
    for (const std::string& name : names) {
        const FileURL url = folder.appendingNative(name);
        struct stat st {};
        if (!FolderNames::isHidden(name) && ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders.push_back(url);
    }
    return folders;
}

// Where a theme lookup of the name could find a file in the user's icon folders.
std::vector<FileURL> placesOfName(const QString& name, const PlatformLocations& locations)
{
    std::vector<FileURL> folders;
    for (const FileURL& iconFolder : locations.userIconFolders()) {
        folders.push_back(iconFolder);
        for (const FileURL& theme : visibleSubfolders(iconFolder)) {
            for (const FileURL& size : visibleSubfolders(theme))
                folders.push_back(size.appendingNative("apps"));
        }
    }
    std::vector<FileURL> files;
    for (const FileURL& folder : folders) {
        for (const QString& extension : SafetyBlocklistRules::iconFileExtensions())
            files.push_back(folder.appending(name + QLatin1Char('.') + extension));
    }
    return files;
}

bool isRealFolder(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file of the user's whose folders, from the icon folder down, are folders and not
// links (~/.icons is often a link to ~/.local/share/icons: the file is found there once).
bool isOwnRegularFile(const FileURL& url, const PlatformLocations& locations)
{
    const auto parts = SafetyBlocklistRules::nativeComponents(url);
    const auto inFolders = [&](const FileURL& iconFolder) {
        const auto base = SafetyBlocklistRules::nativeComponents(iconFolder);
        if (parts.size() <= base.size() || !std::equal(base.begin(), base.end(), parts.begin()) || !isRealFolder(iconFolder))
            return false;
        FileURL folder = iconFolder;
        for (std::size_t i = base.size(); i + 1 < parts.size(); ++i) {
            folder = folder.appendingNative(parts[i]);
            if (!isRealFolder(folder))
                return false;
        }
        return true;
    };
    const std::vector<FileURL> iconFolders = locations.userIconFolders();
    struct stat st {};
    return std::any_of(iconFolders.begin(), iconFolders.end(), inFolders) && ::lstat(url.c_str(), &st) == 0
        && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

QString stemOf(const FileURL& file)
{
    return file.lastComponent().section(QLatin1Char('.'), 0, -2);
}

// The icons the other desktop entries name: names, and the keys of absolute paths.
struct IconUses {
    QSet<QString> names;
    QSet<QString> pathKeys;
};

// None when a folder of desktop entries or an entry in it cannot be read.
std::optional<IconUses> iconsOfOtherEntries(const InstalledAppRecord& app, const PlatformLocations& locations,
                                            const FileURL& systemRoot)
{
    QStringList problems;
    const auto entries = InstalledAppScanner(locations, systemRoot, {}, QStringLiteral("C")).collectEntries(problems);
    if (!problems.isEmpty())
        return std::nullopt;
    IconUses uses;
    for (const FoundDesktopEntry& found : entries) {
        if (SafetyBlocklistRules::canonicalPathKey(found.url) == app.pathKey)
            continue;
        const auto text = BoundedFileReader::read(found.file, iconEntrySizeLimit);
        if (!text)
            return std::nullopt;
        const auto entry = DesktopEntry::parse(*text);
        const QString icon = entry ? entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed() : QString();
        if (icon.startsWith(QLatin1Char('/')))
            uses.pathKeys.insert(SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(icon)));
        else if (const auto name = SafetyBlocklistRules::launcherIconName(icon))
            uses.names.insert(*name);
    }
    return uses;
}

} // namespace

std::vector<FileURL> iconFiles(const InstalledAppRecord& app, const PlatformLocations& locations,
                               const FileURL& systemRoot, const InstalledOwnerTable& owners,
                               const SafetyBlocklistRules& rules)
{
    const QString& icon = app.launcherIcon;
    std::vector<FileURL> candidates;
    if (icon.startsWith(QLatin1Char('/')))
        candidates.push_back(FileURL::fromPath(icon));
    else if (const auto name = SafetyBlocklistRules::launcherIconName(icon))
        candidates = placesOfName(*name, locations);
    // An icon a package ships, or named like an installed owner, is that owner's: a user's copy of
    // it only restyles the owner's launchers.
    std::erase_if(candidates, [&](const FileURL& file) {
        const QString stem = stemOf(file);
        return !rules.isLauncherIcon(file, icon) || !isOwnRegularFile(file, locations) || owners.isPackagedIcon(stem)
            || owners.isAnswered(stem.toLower());
    });
    if (candidates.empty())
        return candidates;
    const auto uses = iconsOfOtherEntries(app, locations, systemRoot);
    if (!uses)
        return {};
    std::erase_if(candidates, [&](const FileURL& file) {
        return uses->names.contains(stemOf(file)) || uses->pathKeys.contains(SafetyBlocklistRules::canonicalPathKey(file));
    });
    return candidates;
}

} // namespace LauncherIconFinder
