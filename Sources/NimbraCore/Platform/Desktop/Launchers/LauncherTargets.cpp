/*
 * Gathers the files launchers run into two sets, one of paths and one of device and inode pairs,
 * and answers questions against them. addLauncher() draws on the resolver's programs, on
 * namedPrograms() and on the Wine reading, and passes what they find to add(). The caller owns the
 * Seen cache and hands the same one in for launcher after launcher, so add() can reuse earlier
 * lookups. A single file is matched by path or inode, whereas what lies below a folder is matched
 * by path prefix alone, since an inode does not tell its folder.
 */
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargetTable.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/WineLauncher.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

// The path with "." and ".." parts and repeated slashes taken out, as the kernel would walk it
// when no part is a link.
QString cleanedPath(const FileURL& file)
{
    return QDir::cleanPath(file.path());
}

// realpath allocates the result itself when given a null buffer, hence the deleter calling free. A
// missing file or a dangling link gives none.
std::optional<QString> linkFreePath(const FileURL& file)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return FileURL::fromNative(resolved.get()).path();
}

} // namespace

QStringList LauncherTargets::namedPrograms(const DesktopEntry& entry)
{
    QStringList programs;
    QSet<QString> named; // each once, without a search of the list for every word
    const auto addOnce = [&](const QString& program) {
        if (!named.contains(program)) {
            named.insert(program);
            programs.append(program);
        }
    };
    const QStringList arguments = entry.execArguments().value_or(QStringList());
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& argument : arguments) {
        QStringList words = argument.split(blanks, Qt::SkipEmptyParts);
        // A blank may belong to a path or part two words, so both readings are kept: "/opt/My
        // App/run" yields itself and "/opt/My", while "App/run" is dropped for lacking the leading
        // slash.
        if (words.size() > 1)
            words.prepend(argument);
        for (const QString& word : words) {
            if (word.startsWith(QLatin1Char('/')))
                addOnce(word);
        }
    }
    // Unlike the words above, TryExec is taken even without a leading slash; locate() then looks
    // for a bare name in the search folders.
    const QString tryExec = entry.value(QStringLiteral("TryExec")).value_or(QString()).trimmed();
    if (!tryExec.isEmpty())
        addOnce(tryExec);
    return programs;
}

LauncherTargets LauncherTargets::read(const PlatformLocations& locations, const FileURL& systemRoot,
                                      const std::vector<FileURL>& leftOut)
{
    return LauncherTargetTable::read(locations, systemRoot).without(leftOut);
}

void LauncherTargets::addLauncher(const DesktopEntry& entry, const LauncherProgramResolver& resolver, const FileURL& home,
                                  Seen& seen)
{
    // A relative or empty Path gives no folder, and the home folder stands in for it when locate()
    // is called below.
    const QString path = entry.value(QStringLiteral("Path")).value_or(QString()).trimmed();
    const std::optional<FileURL> folder = path.startsWith(u'/') ? std::optional(FileURL::fromPath(path)) : std::nullopt;
    const QStringList arguments = entry.execArguments().value_or(QStringList());
    for (const LauncherProgramResolver::Program& program : resolver.programs(arguments, folder))
        addWithHanded(program, seen);
    for (const QString& program : namedPrograms(entry)) {
        if (const auto file = resolver.locate(program, folder.value_or(home)))
            add(*file, seen);
    }
    if (const auto wine = WineLauncher::read(entry, home)) {
        for (const auto& file : {wine->file, wine->shortcut}) {
            if (file)
                add(*file, seen);
        }
    }
}

// What a tool is handed may be the program it runs (systemd-run, firejail ...): it counts as run.
void LauncherTargets::addWithHanded(const LauncherProgramResolver::Program& program, Seen& seen)
{
    // A program found nowhere still has its handed words followed, and those may hand on words of
    // their own.
    if (program.file)
        add(*program.file, seen);
    for (const LauncherProgramResolver::Program& handed : program.handed)
        addWithHanded(handed, seen);
}

void LauncherTargets::add(const FileURL& file, Seen& seen)
{
    // A launcher may name one file many times: it is looked at once.
    const QString cleaned = cleanedPath(file);
    // Returning here loses no inode, even if the path came in as another file's resolved one: once
    // "/home/a/bin/x", a link to "/opt/x", is added, both paths are held, and so is the inode of
    // "/opt/x", because stat follows links.
    if (paths_.contains(cleaned))
        return;
    auto known = seen.constFind(cleaned);
    if (known == seen.constEnd()) {
        Target target{cleaned, linkFreePath(file), std::nullopt};
        struct stat st {};
        // If stat fails the target keeps no identity and counts by path only. It is cached all the
        // same, so later launchers naming it do not ask the disk again.
        if (::stat(file.c_str(), &st) == 0)
            target.identity = std::pair(st.st_dev, st.st_ino);
        known = seen.insert(cleaned, std::move(target));
    }
    paths_.insert(cleaned);
    if (known->resolved)
        paths_.insert(*known->resolved);
    if (known->identity)
        files_.insert(*known->identity);
}

void LauncherTargets::unite(const LauncherTargets& other)
{
    paths_.unite(other.paths_);
    files_.insert(other.files_.begin(), other.files_.end());
}

// The tests run from cheap to dear: the text of the path, then its links resolved, then the inode.
// Only the last one recognises a hard link, which has a different path even after resolving.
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
    // The closing slash keeps "/opt/app" from matching "/opt/app2/run". It also shuts out the
    // folder's own path, which runs() has already tested.
    std::vector<QString> prefixes{cleanedPath(fileOrFolder) + QLatin1Char('/')};
    if (const auto resolved = linkFreePath(fileOrFolder))
        prefixes.push_back(*resolved + QLatin1Char('/'));
    return std::any_of(paths_.begin(), paths_.end(), [&](const QString& path) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) { return path.startsWith(prefix); });
    });
}

// The folder is compared as given, without resolving it. A file whose named and resolved paths
// both lie inside is returned under both.
std::vector<std::string> LauncherTargets::pathsWithin(const std::string& linkFreeFolder) const
{
    const QString prefix = FileURL::fromNative(linkFreeFolder).path() + QLatin1Char('/');
    std::vector<std::string> within;
    for (const QString& path : paths_) {
        if (path.startsWith(prefix))
            within.push_back(FileURL::fromPath(path).native());
    }
    return within;
}
