/*
 * Locates container storage purely by looking at known places below the home folder and an
 * optional system root. Colima takes two steps: folder names are turned into profiles, then each
 * profile is turned back into the paths where its image may lie, with names checked before a path
 * is built from them. The search for everything and the search for one kind go through the same
 * locating functions, so they apply the same rules.
 */
#include "NimbraCore/Scanners/Containers/ContainerRuntimeLocator.h"

#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"

#include <QDir>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

const QString defaultProfile = QStringLiteral("default");

// Ranges are spelled out because QChar::isLetterOrNumber also accepts letters and digits of other
// scripts.
bool isASCIIAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Maps a profile to its folder name: "default" gives "colima" and "work" gives "colima-work".
QString instanceName(const QString& profile)
{
    return profile == defaultProfile ? QStringLiteral("colima") : QStringLiteral("colima-") + profile;
}

// Instance folder names below `folder` ("colima" or "colima-…", real folders only).
void collectInstances(const FileURL& folder, std::set<QString>& names)
{
    if (!CleanerSupport::isRealFolder(folder))
        return;
    const QStringList entries =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        if ((name == QLatin1String("colima") || name.startsWith(QLatin1String("colima-"))) && CleanerSupport::isRealFolder(folder.appending(name)))
            names.insert(name);
}

std::optional<QString> profileOf(const QString& instance)
{
    if (!ContainerRuntimeLocator::isValidContextName(instance))
        return std::nullopt;
    if (instance == QLatin1String("colima"))
        return defaultProfile;
    // Skips the 7 characters of "colima-"; collectInstances lets through no other form besides
    // plain "colima". The rest is checked again on its own: "colima-_x" is a valid instance name,
    // but "_x" does not begin with a letter or digit.
    const QString profile = instance.mid(7);
    if (profile.isEmpty() || !ContainerRuntimeLocator::isValidContextName(profile))
        return std::nullopt;
    return profile;
}

} // namespace

bool ContainerRuntimeLocator::isValidContextName(const QString& name)
{
    // The test for emptiness must come before front(), which needs at least one character.
    if (name.isEmpty() || name.size() > 64 || name.contains(QLatin1String("--")) || !isASCIIAlphanumeric(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return isASCIIAlphanumeric(c) || c == u'_' || c == u'-'; });
}

bool ContainerRuntimeLocator::isRegularNonSymlinkFile(const FileURL& url)
{
    struct stat info{};
    // lstat describes a link itself rather than its target, so a link fails the S_ISREG test. A
    // missing or unreadable path gives false.
    return ::lstat(url.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<FileURL> ContainerRuntimeLocator::locateColimaDisk(const QString& profile, const FileURL& home)
{
    // The whole instance name is checked, so the limit of 64 includes "colima-" and leaves a
    // profile 57 characters. The check also keeps slashes and dots out of the paths below when a
    // caller passes any other text.
    const QString instance = instanceName(profile);
    if (!isValidContextName(instance))
        return std::nullopt;
    const FileURL lima = home.appendingNative(".colima/_lima");
    // The order is the preference: the separate data disk wins over the images in the instance
    // folder, and the first regular file ends the search.
    for (const FileURL& disk : {lima.appending(QStringLiteral("_disks/") + instance + QStringLiteral("/datadisk")),
                                lima.appending(instance + QStringLiteral("/disk")),
                                lima.appending(instance + QStringLiteral("/diffdisk"))})
        if (isRegularNonSymlinkFile(disk))
            return disk;
    return std::nullopt;
}

std::vector<ContainerRuntimeLocator::ProfileDisk> ContainerRuntimeLocator::locateColimaProfiles(const FileURL& home)
{
    const FileURL lima = home.appendingNative(".colima/_lima");
    if (!CleanerSupport::isRealFolder(lima))
        return {};
    std::set<QString> instances;
    // A profile may show up in just one of the two folders, so both are read; the set merges a
    // name found in both.
    collectInstances(lima.appendingNative("_disks"), instances);
    collectInstances(lima, instances);

    std::set<QString> profiles;
    for (const QString& instance : instances)
        if (std::optional<QString> profile = profileOf(instance))
            profiles.insert(*profile);
    std::vector<QString> ordered(profiles.begin(), profiles.end()); // code-point order: profiles are ASCII
    // Moves "default" to the front and keeps the rest sorted: alpha, default, work becomes
    // default, alpha, work.
    std::stable_partition(ordered.begin(), ordered.end(), [](const QString& p) { return p == defaultProfile; });

    std::vector<ProfileDisk> located;
    // A profile whose folder exists without an image is dropped here.
    for (const QString& profile : ordered)
        if (std::optional<FileURL> disk = locateColimaDisk(profile, home))
            located.push_back({profile, *disk});
    return located;
}

std::optional<FileURL> ContainerRuntimeLocator::locateDockerEngine(const FileURL& systemRoot)
{
    for (const char* relative : dockerEngineSocketPaths) {
        // A link at the last component does not count as a socket, while links among the parent
        // folders are followed. One socket is enough, and the data root is returned without
        // checking that it exists.
        struct stat info{};
        if (::lstat(systemRoot.appendingNative(relative).c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return systemRoot.appendingNative(dockerEngineDataRoot);
    }
    return std::nullopt;
}

std::vector<ContainerRuntimeLocator::LocatedDisk> ContainerRuntimeLocator::locateAll(const FileURL& home,
                                                                                     const std::optional<FileURL>& systemRoot)
{
    std::vector<LocatedDisk> located;
    if (std::optional<FileURL> raw = DockerRawLocator::locate(home))
        located.push_back({ContainerRuntimeKind::dockerDesktop(), *raw});
    for (const ProfileDisk& colima : locateColimaProfiles(home))
        located.push_back({ContainerRuntimeKind::colima(colima.profile), colima.diskURL});
    if (systemRoot)
        if (std::optional<FileURL> engine = locateDockerEngine(*systemRoot))
            located.push_back({ContainerRuntimeKind::dockerEngine(), *engine});
    return located;
}

std::optional<FileURL> ContainerRuntimeLocator::diskImageURL(const ContainerRuntimeKind& kind, const FileURL& home,
                                                             const std::optional<FileURL>& systemRoot)
{
    switch (kind.kind()) {
    case ContainerRuntimeKind::Case::dockerDesktop: return DockerRawLocator::locate(home);
    case ContainerRuntimeKind::Case::colima: return locateColimaDisk(kind.profile(), home);
    case ContainerRuntimeKind::Case::dockerEngine: return systemRoot ? locateDockerEngine(*systemRoot) : std::nullopt;
    }
    // Reached only for a value outside the enumeration. Without a default label, compilers can
    // warn when a new kind is not handled above.
    return std::nullopt;
}
