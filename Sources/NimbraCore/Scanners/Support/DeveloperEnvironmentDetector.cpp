/*
 * Decides, one yes or no per kind of tool, what developer tooling has left traces on this machine.
 * detect joins the answers of hasInstalledSimctl, detectDocker and detectProjectWorkspace with
 * plain existence checks on the folders in SignPaths and on those derived from the home folder and
 * environment in Locations. The helpers differ in how they treat links: stat-based ones judge the
 * target, lstatIs the link itself. The workspace search is the one part that lists many folders,
 * so it runs under a shared budget and stops at the first sign.
 */
#include "NimbraCore/Scanners/Support/DeveloperEnvironmentDetector.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Scanners/AI/AIAgentDataSpecs.h"
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"
#include "NimbraCore/Scanners/Containers/ContainerRuntimeLocator.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by all scan roots of one search, not granted to each. Listing a root itself does not
// count against it.
constexpr int subfolderListingBudget = 64;

// stat follows links, so a dangling link counts as absent, as does a path that fails for another
// reason such as a denied folder on the way.
bool pathExists(const FileURL& url)
{
    struct stat info{};
    return ::stat(url.c_str(), &info) == 0;
}

bool anyExistsUnder(const FileURL& home, const QStringList& relativePaths)
{
    return std::any_of(relativePaths.begin(), relativePaths.end(),
                       [&](const QString& relative) { return pathExists(home.appending(relative)); });
}

bool anyExists(const std::vector<FileURL>& folders)
{
    return std::any_of(folders.begin(), folders.end(), &pathExists);
}

// Judges the entry itself: a link to a folder is S_IFLNK here and so never matches S_IFDIR.
bool lstatIs(const FileURL& url, mode_t type)
{
    struct stat info{};
    return ::lstat(url.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// The regular-file test is needed beside access, because a searchable folder passes X_OK too.
bool isExecutableFile(const FileURL& url)
{
    struct stat info{};
    return ::stat(url.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(url.c_str(), X_OK) == 0;
}

// Entry names in byte order, so that the listing budget covers the same folders every time; a
// folder that cannot be listed gives none.
std::vector<std::string> listFolderNames(const FileURL& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Markers are compared in their exact case, unlike the names in isWalkable, which are lower-cased
// first.
bool holdsProjectMarker(const std::vector<std::string>& names)
{
    const QSet<QString>& markers = ProjectArtifactRules::projectMarkers();
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return markers.contains(FolderNames::decoded(name)); });
}

// Turns away hidden entries, app bundles and pruned names. The name is lower-cased before the
// lookup, so an entry of prunedNames matches only if it is itself lower case. The name must not be
// empty, as front is read.
bool isWalkable(const std::string& name)
{
    const QString lower = FolderNames::decoded(name).toLower();
    return name.front() != '.' && !lower.endsWith(QLatin1String(".app"))
        && !ProjectArtifactRules::prunedNames().contains(lower);
}

// The standardized path with links resolved; the standardized path alone when it does not exist.
QString folderKey(const FileURL& url)
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free after the
    // copy.
    if (char* resolved = ::realpath(url.c_str(), nullptr)) {
        const QString key = QFile::decodeName(resolved);
        std::free(resolved);
        return key;
    }
    return QDir::cleanPath(url.path());
}

} // namespace

DeveloperEnvironmentDetector::SignPaths DeveloperEnvironmentDetector::SignPaths::standard(const PlatformLocations& places)
{
    SignPaths signs;
    signs.packageManagerCaches = PackageManagerCacheSpecs::activeFolders(places);
    for (const QString& relative : AIAgentDataSpecs::detectionPaths())
        signs.aiAgentData.push_back(places.home().appending(relative));
    return signs;
}

DeveloperEnvironmentDetector::Locations DeveloperEnvironmentDetector::Locations::standard(FileURL home,
                                                                                          std::vector<FileURL> scanRoots)
{
    // The values are matched to fields by position, and the applications folder and the select
    // link have the same type: swapping them would compile and quietly probe the wrong paths.
    return Locations{std::move(home), std::move(scanRoots), FileURL::fromPath(QStringLiteral("/Applications")),
                     FileURL::fromPath(QStringLiteral("/var/db/xcode_select_link")),
                     QProcessEnvironment::systemEnvironment(), FileURL::fromPath(QStringLiteral("/"))};
}

DetectedDeveloperEnvironment DeveloperEnvironmentDetector::detect(const Locations& locations, const SignPaths& signs)
{
    const FileURL& home = locations.home;
    DetectedDeveloperEnvironment detected;
    // Leftover data folders count even when no simctl is found. The data folders are checked only
    // if the simctl search fails.
    detected.hasXcode =
        hasInstalledSimctl(locations.environment, locations.applicationsDirectory, locations.xcodeSelectLink)
        || pathExists(home.appendingNative("Library/Developer/Xcode"))
        || pathExists(home.appendingNative("Library/Developer/CoreSimulator/Devices"));
    detected.hasDocker = detectDocker(locations);
    // Built from the passed environment, not the process's own, so the caller's variables decide
    // which Homebrew and AI model folders are probed.
    const PlatformLocations places = BasePlaceRule::places(home, locations.environment);
    detected.hasPackageManagers = anyExists(signs.packageManagerCaches)
        || pathExists(home.appendingNative(".nvm/versions/node")) || pathExists(places.homebrewCache());
    detected.hasAIModels = anyExists(AIModelSpecs::detectionFolders(places));
    detected.hasAIAgentData = anyExists(signs.aiAgentData);
    detected.hasProjectWorkspace = detectProjectWorkspace(home, locations.scanRoots);
    return detected;
}

bool DeveloperEnvironmentDetector::hasInstalledSimctl(const QProcessEnvironment& environment,
                                                      const std::optional<FileURL>& applicationsDirectory,
                                                      const std::optional<FileURL>& xcodeSelectLink)
{
    // All candidates are gathered first and one hit is enough, so a DEVELOPER_DIR that leads
    // nowhere does not hide an Xcode found elsewhere.
    std::vector<FileURL> developerFolders;
    const QString developerDir = environment.value(QStringLiteral("DEVELOPER_DIR"));
    if (!developerDir.isEmpty())
        developerFolders.push_back(FileURL::fromPath(developerDir));
    if (xcodeSelectLink && pathExists(*xcodeSelectLink))
        developerFolders.push_back(FileURL::fromPath(folderKey(*xcodeSelectLink)));
    if (applicationsDirectory) {
        // Added without listing, so it is tried even when the applications folder cannot be read.
        // The loop below may add it a second time, which costs one more check at most.
        developerFolders.push_back(applicationsDirectory->appendingNative("Xcode.app/Contents/Developer"));
        // The name test is loose: "Xcode-beta.app" passes, and so does "Xcodes.app", which then
        // counts only if it holds simctl.
        for (const std::string& name : listFolderNames(*applicationsDirectory))
            if (name.front() != '.' && name.starts_with("Xcode") && name.ends_with(".app"))
                developerFolders.push_back(applicationsDirectory->appendingNative(name).appendingNative("Contents/Developer"));
    }
    return std::any_of(developerFolders.begin(), developerFolders.end(), [](const FileURL& folder) {
        return isExecutableFile(folder.appendingNative("usr/bin/simctl"));
    });
}

bool DeveloperEnvironmentDetector::detectDocker(const Locations& locations)
{
    const FileURL& home = locations.home;
    bool applicationFound = false;
    if (locations.applicationsDirectory)
        applicationFound = pathExists(locations.applicationsDirectory->appendingNative("Docker.app"));
    const bool imageFound = !ContainerRuntimeLocator::locateAll(home, locations.systemRoot).empty();
    return applicationFound || imageFound
        || pathExists(BasePlaceRule::places(home, locations.environment).dockerDesktopFolder())
        || anyExistsUnder(home, {QStringLiteral("Library/Group Containers/group.com.docker"),
                                 QStringLiteral(".colima")});
}

// Goes from cheap to costly: two lstat calls, then a comparison of the roots, then the search for
// project markers. With no scan roots the first step alone decides.
bool DeveloperEnvironmentDetector::detectProjectWorkspace(const FileURL& home, const std::vector<FileURL>& scanRoots)
{
    if (lstatIs(home.appendingNative("development"), S_IFDIR) || lstatIs(home.appendingNative(".gitconfig"), S_IFREG))
        return true;
    if (scanRoots.empty())
        return false;
    // Both sides are compared by folderKey, so a default root reached through a link or an untidy
    // path is not taken for the user's own choice. Past the loop below, every remaining root is a
    // default one.
    QSet<QString> defaultKeys;
    for (const FileURL& root : ProjectArtifactScanner::defaultRoots(home))
        defaultKeys.insert(folderKey(root));
    // A folder of the user's own choosing says they keep projects.
    for (const FileURL& root : scanRoots)
        if (!defaultKeys.contains(folderKey(root)))
            return true;

    int listings = 0;
    for (const FileURL& root : scanRoots) {
        // A root that is missing or is itself a link is passed over without ending the search.
        if (!lstatIs(root, S_IFDIR))
            continue;
        const std::vector<std::string> entries = listFolderNames(root);
        if (holdsProjectMarker(entries))
            return true;
        for (const std::string& name : entries) {
            // Leaves this root's loop only. If the first root has 100 walkable subfolders, 64 are
            // listed; the next root still has its own entries checked for markers, but none of its
            // subfolders.
            if (listings >= subfolderListingBudget)
                break;
            const FileURL child = root.appendingNative(name);
            // The name is tested first to spare an lstat, and entries rejected here use up none of
            // the budget.
            if (!isWalkable(name) || !lstatIs(child, S_IFDIR))
                continue;
            ++listings;
            if (holdsProjectMarker(listFolderNames(child)))
                return true;
        }
    }
    return false;
}
