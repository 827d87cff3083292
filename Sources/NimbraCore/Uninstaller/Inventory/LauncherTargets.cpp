/*
 * Collects the files that launchers of the user's and the system's application folders name as
 * programs, then answers whether a given file, or something below a given folder, is among them.
 * Reading takes the program names from a launcher's entry, turns them into files and adds those by
 * cleaned path, link-free path and device and inode numbers. The questions compare the same three
 * forms, so a file reached through a link or a second hard link still matches.
 */
#include "NimbraCore/Uninstaller/Inventory/LauncherTargets.h"

#include "NimbraCore/Platform/Desktop/DesktopLaunchers.h"
#include "NimbraCore/Uninstaller/Inventory/AppRecordBuilder.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using Source = PlatformLocations::ApplicationSource;

namespace {

bool runsHostPrograms(Source source)
{
    return source == Source::user || source == Source::localSystem || source == Source::system;
}

// The path with "." and ".." parts and repeated slashes taken out, as the kernel would walk it
// when no part is a link.
QString cleanedPath(const FileURL& file)
{
    return QDir::cleanPath(file.path());
}

std::optional<QString> linkFreePath(const FileURL& file)
{
    // realpath needs the whole path to exist, so a missing file gives none and is known by its
    // cleaned path alone. It allocates its result with malloc, hence the free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return FileURL::fromNative(resolved.get()).path();
}

// Where a shell would find a program written without a folder: the first program folder that has
// a file of that name.
std::optional<FileURL> searchedProgram(const QString& name, const std::vector<FileURL>& folders)
{
    for (const FileURL& folder : folders) {
        const FileURL candidate = folder.appending(name);
        struct stat st {};
        // stat follows links, so a link to a regular file counts, while a dangling link or a
        // folder of that name is passed over and the search goes on.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
    }
    return std::nullopt;
}

std::optional<FileURL> programFile(const QString& program, const std::vector<FileURL>& folders)
{
    if (program.startsWith(QLatin1Char('/')))
        return FileURL::fromPath(program);
    // As in a shell, a name with a slash in it is not searched for in the program folders, and a
    // relative one has no known folder to start from.
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        return std::nullopt;
    return searchedProgram(program, folders);
}

} // namespace

QStringList LauncherTargets::namedPrograms(const DesktopEntry& entry)
{
    QStringList programs;
    const QStringList arguments = entry.execArguments().value_or(QStringList());
    const QString program = AppRecordBuilder::programOf(arguments);
    if (!program.isEmpty())
        programs.append(program);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& argument : arguments) {
        QStringList words = argument.split(blanks, Qt::SkipEmptyParts);
        // An argument may be a command line of its own or a path with blanks, so both readings are
        // tried: "/opt/My App/run" gives itself, "/opt/My" and "App/run", of which the first two
        // are kept for their leading slash.
        if (words.size() > 1)
            words.prepend(argument);
        for (const QString& word : words) {
            if (word.startsWith(QLatin1Char('/')) && !programs.contains(word))
                programs.append(word);
        }
    }
    const QString tryExec = entry.value(QStringLiteral("TryExec")).value_or(QString()).trimmed();
    if (!tryExec.isEmpty() && !programs.contains(tryExec))
        programs.append(tryExec);
    return programs;
}

LauncherTargets LauncherTargets::read(const PlatformLocations& locations, const FileURL& systemRoot,
                                      const std::vector<FileURL>& leftOut)
{
    LauncherTargets targets;
    QStringList ignored; // a folder that cannot be read runs nothing that could be told
    const std::vector<FileURL> folders = locations.programFolders(systemRoot);
    QSet<QString> leftOutPaths;
    for (const FileURL& launcher : leftOut)
        leftOutPaths.insert(cleanedPath(launcher));
    for (const DesktopLaunchers::Launcher& launcher : DesktopLaunchers(locations, systemRoot).read(ignored)) {
        if (!runsHostPrograms(launcher.location.source) || !launcher.entry
            || leftOutPaths.contains(cleanedPath(launcher.location.url)))
            continue;
        for (const QString& program : namedPrograms(*launcher.entry)) {
            if (const auto file = programFile(program, folders))
                targets.add(*file);
        }
    }
    return targets;
}

void LauncherTargets::add(const FileURL& file)
{
    paths_.insert(cleanedPath(file));
    if (const auto resolved = linkFreePath(file))
        paths_.insert(*resolved);
    // A file that does not exist yet has no inode to note; its path, added above, still stands for
    // it.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        files_.emplace(st.st_dev, st.st_ino);
}

bool LauncherTargets::runs(const FileURL& file) const
{
    if (paths_.contains(cleanedPath(file)))
        return true;
    if (const auto resolved = linkFreePath(file); resolved && paths_.contains(*resolved))
        return true;
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) > 0;
}

bool LauncherTargets::runsAtOrBelow(const FileURL& fileOrFolder) const
{
    if (runs(fileOrFolder))
        return true;
    // Inode numbers do not tell what lies below a folder, so paths decide here. The closing slash
    // makes "/opt/app" cover "/opt/app/bin/run" but not "/opt/app2/run".
    std::vector<QString> prefixes{cleanedPath(fileOrFolder) + QLatin1Char('/')};
    if (const auto resolved = linkFreePath(fileOrFolder))
        prefixes.push_back(*resolved + QLatin1Char('/'));
    return std::any_of(paths_.begin(), paths_.end(), [&](const QString& path) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) { return path.startsWith(prefix); });
    });
}
