/*
 * Finds the launcher files in the application folders, resolves the links among them, and reads
 * and parses them on a few threads. locate walks the folders through collectFolder, which passes
 * links to linkedLauncher; read takes that list, fills in an entry or a read error for each
 * launcher and ends with markInEffect. The order of the list carries meaning, since the first
 * launcher of an id wins, so it must stay unchanged up to markInEffect. hiddenIDs relies on those
 * marks and has to come after them.
 */
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

using Source = PlatformLocations::ApplicationSource;

namespace {

// The folder itself is depth 1; the uninstall's rules allow launchers as deep (AdministratorPlaces).
constexpr int deepestLauncherDepth = 1 + AdministratorPlaces::deepestLauncherFolders;
constexpr qint64 launcherFileSizeLimit = 64 * 1024;
// A desktop has a hundred launchers and more, each read and parsed in a fraction of a
// millisecond: they are shared out to a few threads, each a few dozen, fewer cost more than they save.
constexpr size_t launchersPerThread = 32;
// The calling thread counts as one of these, so at most three more are started.
constexpr size_t launcherThreads = 4;

// These folders follow rules of their own below: their subfolders are not entered, regular files
// in them are passed over, and links are resolved by FlatpakInstallation.
bool isFlatpakExportFolder(Source source)
{
    return source == Source::userFlatpak || source == Source::systemFlatpak;
}

// The path of a file below the system root as the installed system (and dpkg) names it.
std::string systemPathOf(const FileURL& url, const FileURL& systemRoot)
{
    // With the root "/mnt/sys", "/mnt/sys/usr/share/a" gives "/usr/share/a". The slash added to
    // the root keeps "/mnt/sys2" from matching; the root "/" is handled apart because "//" would
    // match no normal path. A path outside the root gives an empty string.
    const std::string& root = systemRoot.native();
    const std::string& path = url.native();
    if (root == "/")
        return path;
    return path.starts_with(root + "/") ? path.substr(root.size()) : std::string();
}

bool isTrueValue(const DesktopEntry& entry, const char* key)
{
    return entry.value(QString::fromLatin1(key)).value_or(QString()).trimmed() == QLatin1String("true");
}

// An application folder opened as the menu opens it: a folder named by the environment may be a
// link (a home kept in a dotfiles folder), a subfolder never is.
OwnedDescriptor openedLauncherFolder(const FileURL& url, int depth)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (depth > 1 ? O_NOFOLLOW : 0);
    return OwnedDescriptor(::open(url.c_str(), flags));
}

} // namespace

DesktopLaunchers::DesktopLaunchers(PlatformLocations locations, FileURL systemRoot)
    : locations_(std::move(locations)), systemRoot_(std::move(systemRoot))
{
}

std::vector<LauncherLocation> DesktopLaunchers::locate(QStringList& warnings) const
{
    std::vector<LauncherLocation> found;
    // Device and inode identify a folder whatever path leads to it. A folder that stat fails on
    // still goes to collectFolder, where the error becomes a warning or, for a missing folder, is
    // ignored.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto& folder : locations_.applicationFolders(systemRoot_)) {
        struct stat st {};
        // Two paths of one folder (a link among the data folders) list its launchers once.
        if (::stat(folder.url.c_str(), &st) == 0 && !seen.emplace(st.st_dev, st.st_ino).second)
            continue;
        collectFolder(folder, folder.url, {}, 1, found, warnings);
    }
    return found;
}

void DesktopLaunchers::collectFolder(const PlatformLocations::ApplicationFolder& folder, const FileURL& url,
                                     const QString& idPrefix, int depth, std::vector<LauncherLocation>& found,
                                     QStringList& warnings) const
{
    const OwnedDescriptor fd = openedLauncherFolder(url, depth);
    std::vector<std::string> names;
    const int error = fd ? FolderNames::listSorted(fd.get(), names) : errno;
    if (error != 0) {
        // A missing application folder is normal and gives no warning, nor does a path that is no
        // folder. Other errors mean launchers may be missing from the result, so they are
        // reported.
        if (error != ENOENT && error != ENOTDIR)
            warnings.append(UnreadableText::cannotRead(url, error));
        return;
    }
    const bool system = folder.source == Source::system || folder.source == Source::localSystem;
    for (const std::string& name : names) {
        // Examined relative to the open folder, without following links, so that a link is seen as
        // a link and goes to linkedLauncher. A name that vanished since the listing is skipped.
        struct stat st {};
        if (FolderNames::isHidden(name) || ::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const FileURL entry = url.appendingNative(name);
        const QString decoded = entry.lastComponent();
        if (S_ISDIR(st.st_mode)) {
            // Each level adds its name and a dash to the prefix: "a/b/c.desktop" gets the id
            // "a-b-c".
            if (depth < deepestLauncherDepth && !isFlatpakExportFolder(folder.source))
                collectFolder(folder, entry, idPrefix + decoded + QLatin1Char('-'), depth + 1, found, warnings);
            continue;
        }
        // ".desktop" has 8 characters, so the id keeps at least one once chopped(8) has taken the
        // ending off.
        if (!decoded.endsWith(QLatin1String(".desktop")) || decoded.size() <= 8)
            continue;
        LauncherLocation launcher{entry, entry, idPrefix + decoded.chopped(8), folder.source, {}, {}, false};
        if (system)
            launcher.dpkgPath = systemPathOf(entry, systemRoot_);
        if (S_ISLNK(st.st_mode)) {
            if (auto linked = linkedLauncher(folder, std::move(launcher)))
                found.push_back(std::move(*linked));
        } else if (S_ISREG(st.st_mode) && !isFlatpakExportFolder(folder.source)) {
            found.push_back(std::move(launcher));
        }
    }
}

// Sets file to what the link leads to and leaves url on the link itself, so callers can still tell
// the two apart. None means that the link is no launcher, and collectFolder then drops it without
// a warning.
std::optional<LauncherLocation> DesktopLaunchers::linkedLauncher(const PlatformLocations::ApplicationFolder& folder,
                                                                 LauncherLocation launcher) const
{
    launcher.isLink = true;
    if (isFlatpakExportFolder(folder.source)) {
        const bool systemWide = folder.source == Source::systemFlatpak;
        const FlatpakInstallation installation(systemWide ? PlatformLocations::systemFlatpakInstallation(systemRoot_)
                                                          : locations_.userFlatpakInstallation(),
                                               systemWide);
        const auto exported = installation.resolveExport(launcher.url);
        if (!exported)
            return std::nullopt;
        launcher.file = exported->file;
        launcher.flatpakAppID = exported->appID;
        return launcher;
    }
    // Read where the link leads, as the menu does, but only a regular file: the reader then opens
    // that path without following a link, so a link swapped in meanwhile reads nothing.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(launcher.url.c_str(), nullptr), &std::free);
    // realpath gives null for a broken link or a loop of links. The stat that follows keeps out
    // folders, devices and pipes.
    struct stat st {};
    if (!resolved || ::stat(resolved.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    launcher.file = FileURL::fromNative(resolved.get());
    return launcher;
}

std::vector<DesktopLaunchers::Launcher> DesktopLaunchers::read(QStringList& warnings, DesktopEntry::Keys keys,
                                                               const QString& translatedInto) const
{
    std::vector<Launcher> launchers;
    for (LauncherLocation& location : locate(warnings))
        launchers.push_back({std::move(location), std::nullopt, 0, false});
    // Threads claim launchers one by one through this counter, so slow files do not hold up a
    // fixed share. The list has its full size before any thread starts and each index is claimed
    // once, so no two threads write the same launcher and no lock is needed.
    std::atomic<size_t> next{0};
    const auto readEach = [&] {
        for (size_t i = next++; i < launchers.size(); i = next++) {
            Launcher& launcher = launchers[i];
            // A file that was read but does not parse leaves entry empty with readError still 0,
            // which sets it apart from a failed read.
            if (const auto bytes = BoundedFileReader::read(launcher.location.file, launcherFileSizeLimit, &launcher.readError))
                launcher.entry = DesktopEntry::parse(*bytes, keys, translatedInto);
        }
    };
    {
        // 20 launchers start no extra thread, 100 start two (100 / 32 = 3, the caller included)
        // and 200 reach the limit with three. The block matters: the jthreads join at its end, so
        // everything is read before markInEffect and the return.
        std::vector<std::jthread> threads;
        for (size_t thread = 1; thread < std::clamp<size_t>(launchers.size() / launchersPerThread, 1, launcherThreads); ++thread)
            threads.emplace_back(readEach);
        readEach();
    }
    markInEffect(launchers);
    return launchers;
}

void DesktopLaunchers::markInEffect(std::vector<Launcher>& launchers)
{
    QSet<QString> ids;
    for (Launcher& launcher : launchers) {
        // An id is taken even by a launcher that could not be read or parsed, so a broken copy in
        // a preferred folder still shadows the later ones.
        launcher.inEffect = !ids.contains(launcher.location.id);
        ids.insert(launcher.location.id);
    }
}

QSet<QString> DesktopLaunchers::hiddenIDs(const std::vector<Launcher>& launchers)
{
    QSet<QString> hidden;
    for (const Launcher& launcher : launchers) {
        // Hidden=true in a shadowed launcher hides nothing, and neither does a launcher in effect
        // without a parsed entry.
        if (launcher.inEffect && launcher.entry && isHidden(*launcher.entry))
            hidden.insert(launcher.location.id);
    }
    return hidden;
}

bool DesktopLaunchers::isHidden(const DesktopEntry& entry)
{
    return isTrueValue(entry, "Hidden");
}

bool DesktopLaunchers::isNoDisplay(const DesktopEntry& entry)
{
    return isTrueValue(entry, "NoDisplay");
}
