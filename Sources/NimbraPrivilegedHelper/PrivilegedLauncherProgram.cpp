/*
 * Finds out which program a launcher starts and which files that program is handed. The launcher
 * is read under the ownership rules of RootOwnedPath, its Exec line is resolved to a file, and
 * that file is followed again under the same rules. Paths change form on the way: the resolver
 * works with real paths, while reach() takes paths as the system names them, so systemPathOf()
 * stands between the two. An instance holds only the root, its prefix and the trusted owner.
 */
#include "NimbraPrivilegedHelper/PrivilegedLauncherProgram.h"

#include "NimbraCore/Infrastructure/Safety/RootOwnedPath.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <functional>

namespace {

constexpr qint64 largestLauncherText = 64 * 1024;

} // namespace

PrivilegedLauncherProgram::PrivilegedLauncherProgram(FileURL systemRoot, std::uint32_t trustedOwner)
    : systemRoot_(std::move(systemRoot)), trustedOwner_(trustedOwner)
{
    // Building the prefix from pieces drops a final slash: "/srv/r/" becomes "/srv/r", and "/"
    // leaves it empty.
    for (const std::string& piece : SafetyBlocklistRules::pathPieces(systemRoot_))
        rootPrefix_ += '/' + piece;
}

// A result only says that something is there. Whether it was reached through trusted folders and
// links, and whether it is a regular file, are separate flags the caller has to test, as of()
// does.
std::optional<PrivilegedLauncherProgram::Reached> PrivilegedLauncherProgram::reach(const std::string& systemPath) const
{
    return RootOwnedPath::reach(systemRoot_, trustedOwner_, systemPath);
}

std::optional<QByteArray> PrivilegedLauncherProgram::launcherText(const std::string& launcher) const
{
    return RootOwnedPath::readText(systemRoot_, trustedOwner_, launcher, largestLauncherText);
}

std::optional<std::string> PrivilegedLauncherProgram::systemPathOf(const FileURL& file) const
{
    const std::string& path = file.native();
    // The slash after the prefix keeps "/srv/r2/x" from counting as below "/srv/r". substr()
    // leaves the slash in front, so "/srv/r/usr/bin/vlc" becomes "/usr/bin/vlc".
    if (!rootPrefix_.empty() && path.starts_with(rootPrefix_ + '/'))
        return path.substr(rootPrefix_.size());
    if (!path.starts_with('/'))
        return std::nullopt;
    return path;
}

std::optional<DesktopEntry> PrivilegedLauncherProgram::entryOf(const std::string& launcher) const
{
    const auto text = launcherText(launcher);
    return text ? DesktopEntry::parse(*text) : std::nullopt;
}

// Each step yields an optional that the next one tests, so the first failure leads to none without
// a reason given.
std::optional<PrivilegedLauncherProgram::Found> PrivilegedLauncherProgram::of(const std::string& launcher) const
{
    const auto entry = entryOf(launcher);
    const auto arguments = entry ? entry->execArguments() : std::nullopt;
    // Arguments exist only when the entry does, so the test on the left must stay first: it guards
    // the use of entry on the right.
    if (!arguments || entry->value(QStringLiteral("Type")) != QStringLiteral("Application"))
        return std::nullopt;
    // The launcher's own folder is the system's: it is taken below the system root, and whatever a
    // relative program found there leads to is judged like any other.
    const QString path = entry->value(QStringLiteral("Path")).value_or(QString()).trimmed();
    // A Path that is relative or absent gives no working folder.
    const std::optional<FileURL> workingFolder = path.startsWith(u'/') ? std::optional(FileURL::fromNative(rootPrefix_ + path.toStdString()))
                                                                       : std::nullopt;
    // The empty FileURL takes the place of a home folder, so nothing is looked up in a user's
    // home.
    const LauncherProgramResolver resolver(FileURL(), PlatformLocations::systemProgramFolders(systemRoot_));
    const auto program = resolver.mainProgram(*arguments, workingFolder);
    const auto programPath = program && program->file ? systemPathOf(*program->file) : std::nullopt;
    const auto reached = programPath ? reach(*programPath) : std::nullopt;
    // What an interpreter runs need not be executable itself.
    if (!reached || !reached->trusted || !reached->regularFile)
        return std::nullopt;
    Found found{reached->chain, {}};
    // A std::function is needed because the lambda calls itself by name, to walk programs handed
    // to programs at any depth.
    const std::function<void(const std::vector<LauncherProgramResolver::Program>&)> addHanded =
        [&](const std::vector<LauncherProgramResolver::Program>& handed) {
            for (const LauncherProgramResolver::Program& given : handed) {
                const auto givenPath = given.file ? systemPathOf(*given.file) : std::nullopt;
                // A handed file is listed even when its trusted flag is false: the flags travel
                // with it, and the reader of Found has to judge them.
                if (auto lying = givenPath ? reach(*givenPath) : std::nullopt)
                    found.handed.push_back(std::move(*lying));
                addHanded(given.handed);
            }
        };
    // reached could not have a value without program, so program may be dereferenced here.
    addHanded(program->handed);
    return found;
}
